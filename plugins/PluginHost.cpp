// The plugin host: known plugins, instantiation with the preload cache, and the failures kept for
// the load report. Message thread unless noted.
#include "plugins/PluginHost.h"

#include "app/Translation.h"
#include "app/platform/Folders.h"
#include "engine/rack/LoadTracker.h"
#include "engine/rack/ModuleWarmUp.h"
#include "model/PluginRef.h"
#include "plugins/PluginEffect.h"
#include "plugins/PluginInstrument.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace kelv
{
namespace
{
std::atomic<int> hostBlockSize { 512 };
std::atomic<double> hostSampleRate { 44100.0 };

juce::File pluginListFile() { return dataFolder().getChildFile ("plugins.xml"); }

int fixedBlockOf (const PluginRef& ref)
{
    // Two milliseconds of audio rounded up to a multiple of 4, unless the host's block is asked for.
    int n = ref.maxSizeBuffers ? hostBlockSize.load() : (((int) (hostSampleRate.load() * 2.0 / 1000.0 + 0.5) + 3) & ~3);
    return std::clamp (n, 16, 4096);
}

/** Process-wide warm-up table of plugin modules. This build hosts no module format that needs
    loading ahead, so the loader reports failure and the entries only keep the bookkeeping. */
modulewarm::Registry& moduleWarmUp()
{
    static modulewarm::Registry registry ([] (const std::string&) { return false; }, {}, 0);
    return registry;
}
} // namespace

//==============================================================================
void setPluginBlockSettings (int blockSize, double rate)
{
    hostBlockSize.store (std::clamp (blockSize, 16, 4096));
    if (rate > 0.0)
        hostSampleRate.store (rate);
}

int pluginBlockSize() noexcept { return hostBlockSize.load(); }
double pluginSampleRate() noexcept { return hostSampleRate.load(); }

void pruneModuleWarmUp() { moduleWarmUp().prune(); }

void preparePlugin (juce::AudioPluginInstance& plugin, double rate, int blockSize)
{
    plugin.enableAllBuses();
    auto layout = plugin.getBusesLayout();
    if (! layout.outputBuses.isEmpty())
        layout.outputBuses.getReference (0) = juce::AudioChannelSet::stereo();
    if (! layout.inputBuses.isEmpty())
        layout.inputBuses.getReference (0) = juce::AudioChannelSet::stereo();
    if (plugin.checkBusesLayoutSupported (layout))
        plugin.setBusesLayout (layout);
    plugin.setRateAndBufferSizeDetails (rate, blockSize);
    plugin.prepareToPlay (rate, blockSize);
}

juce::String loadFailureText (const PluginRef& ref, const juce::String& error)
{
    const auto name = juce::String::fromUTF8 (ref.name.c_str());
    if (error.isEmpty())
        return name + ": " + tr ("the plugin could not start");
    if (error.startsWith (name))
        return error;
    return name + ": " + error;
}

//==============================================================================
PluginHost::PluginHost (bool isPersistent) : persistent (isPersistent)
{
    if (! persistent)
        return;
    if (auto xml = juce::parseXML (pluginListFile()))
        knownPlugins.recreateFromXml (*xml);
}

PluginHost::~PluginHost()
{
    clearFileStatus();
}

void PluginHost::savePluginList()
{
    if (! persistent)
        return;
    std::unique_ptr<juce::XmlElement> xml;
    {
        const std::lock_guard<std::mutex> l (listSaveLock);
        xml = knownPlugins.createXml();
    }
    if (xml != nullptr)
    {
        pluginListFile().getParentDirectory().createDirectory();
        xml->writeTo (pluginListFile());
    }
}

std::unique_ptr<juce::PluginDescription> PluginHost::typeForIdentifier (const juce::String& identifier) const
{
    return knownPlugins.getTypeForIdentifierString (identifier);
}

bool PluginHost::pluginFileExists (const juce::String& path)
{
    if (path.isEmpty())
        return true;
    const std::lock_guard<std::mutex> l (fileLock);
    if (const auto it = fileExists.find (path); it != fileExists.end())
        return it->second;
    // Identifiers that are not absolute paths (in-process formats) have no file to lose.
    const bool exists = ! juce::File::isAbsolutePath (path) || juce::File (path).exists();
    fileExists[path] = exists;
    return exists;
}

bool PluginHost::isPluginAvailable (const std::string& identifier)
{
    if (identifier.empty())
        return false;
    const auto type = typeForIdentifier (juce::String::fromUTF8 (identifier.c_str()));
    return type != nullptr && pluginFileExists (type->fileOrIdentifier);
}

bool PluginHost::isPluginAvailable (const PluginRef& ref) { return isPluginAvailable (ref.id); }

//==============================================================================
std::unique_ptr<juce::AudioPluginInstance> PluginHost::createInstance (juce::AudioPluginFormatManager& formatManager,
                                                                       const juce::PluginDescription& description,
                                                                       double rate, int blockSize, juce::String& error)
{
    auto instance = formatManager.createPluginInstance (description, rate, blockSize, error);
    if (instance == nullptr || instance->getName() == description.name)
        return instance;

    LoadTracker::addPhaseTime (("plugin_mismatch " + description.name + " -> " + instance->getName()).toStdString(), 0.0, 1);
    if (description.pluginFormatName != "VST3")
        return instance;

    // A VST3 module may hand out another plugin of its bundle first; ask again a few times, keeping
    // the wrong ones alive meanwhile so the module does not give the same one back.
    std::vector<std::unique_ptr<juce::AudioPluginInstance>> keepAlive;
    for (int attempt = 0; attempt < 3 && instance != nullptr && instance->getName() != description.name; ++attempt)
    {
        keepAlive.push_back (std::move (instance));
        instance = formatManager.createPluginInstance (description, rate, blockSize, error);
        if (instance != nullptr && instance->getName() != description.name)
            LoadTracker::addPhaseTime (("plugin_mismatch_again " + description.name + " -> " + instance->getName()).toStdString(), 0.0, 1);
    }
    if (instance != nullptr && instance->getName() != description.name)
    {
        error = description.name + ": "
                + trArgs ("the plugin file handed out another plugin ({0})", { instance->getName() });
        instance.reset();
    }
    return instance;
}

std::unique_ptr<juce::AudioPluginInstance> PluginHost::loadPlugin (const PluginRef& ref, double rate, juce::String* error)
{
    const auto name = juce::String::fromUTF8 (ref.name.c_str());
    if (progress)
        progress (name);
    LoadTracker::ScopedPhase total ("plugin_instantiate");
    LoadTracker::ScopedPhase own ("plugin " + ref.name);

    juce::String message;
    auto fail = [&] (const juce::String& text)
    {
        if (error != nullptr)
            *error = text;
        return std::unique_ptr<juce::AudioPluginInstance>();
    };

    const auto type = typeForIdentifier (juce::String::fromUTF8 (ref.id.c_str()));
    if (type == nullptr)
        return fail (name + ": " + tr ("plugin not installed or not scanned"));

    // A module still loading ahead of time is waited for, within reason.
    const auto waitStart = std::chrono::steady_clock::now();
    while (moduleWarmUp().state (type->fileOrIdentifier.toStdString()) == 1
           && std::chrono::steady_clock::now() - waitStart < std::chrono::seconds (180))
        std::this_thread::sleep_for (std::chrono::milliseconds (5));

    const int blockSize = ref.fixedBuffers && ! ref.hostMaxBuffer ? fixedBlockOf (ref) : 4096;
    std::unique_ptr<juce::AudioPluginInstance> instance;
    try
    {
        instance = createInstance (formats, *type, rate, 4096, message);
        if (instance == nullptr)
            return fail (message);
        preparePlugin (*instance, rate, blockSize);

        // A saved state that does not decode leaves the plugin at its defaults.
        juce::MemoryBlock state;
        if (! ref.state.empty() && state.fromBase64Encoding (juce::String::fromUTF8 (ref.state.c_str())))
            instance->setStateInformation (state.getData(), (int) state.getSize());
    }
    catch (...)
    {
        // A plugin that faults while it starts is recorded like any crash and never used.
        recordPluginCrash (type->name.toStdString(), pluginExceptionCode);
        parkCrashedPlugin (std::move (instance));
        return fail (name + ": " + tr ("the plugin could not start"));
    }
    return instance;
}

std::string PluginHost::preloadKey (const PluginRef& ref, double rate)
{
    auto key = ref.id + "|" + std::to_string (std::hash<std::string> {}(ref.state)) + "|" + std::to_string (ref.state.size())
               + "|" + std::to_string (std::llround (rate));
    if (ref.separateProcess)
        key += "|separate";
    return key;
}

void PluginHost::requestPluginLoad (const PluginRef& ref, int occurrence)
{
    if (ref.id.empty())
        return;
    const double rate = sampleRate;
    const auto key = preloadKey (ref, rate);
    {
        const std::lock_guard<std::mutex> l (preloadLock);
        if (const auto it = preloaded.find (key); it != preloaded.end() && (int) it->second.size() >= occurrence)
            return;
    }
    // Created outside the lock: a load may take seconds.
    Preloaded entry;
    entry.instance = loadPlugin (ref, rate, &entry.error);
    const std::lock_guard<std::mutex> l (preloadLock);
    preloaded[key].push_back (std::move (entry));
}

std::unique_ptr<juce::AudioPluginInstance> PluginHost::takePreloaded (const PluginRef& ref, double rate, juce::String* error)
{
    {
        const std::lock_guard<std::mutex> l (preloadLock);
        if (const auto it = preloaded.find (preloadKey (ref, rate)); it != preloaded.end() && ! it->second.empty())
        {
            auto entry = std::move (it->second.back());
            it->second.pop_back();
            if (it->second.empty())
                preloaded.erase (it);
            if (error != nullptr)
                *error = entry.error;
            return std::move (entry.instance);
        }
    }
    return loadPlugin (ref, rate, error);
}

void PluginHost::clearFileStatus()
{
    {
        const std::lock_guard<std::mutex> l (fileLock);
        fileExists.clear();
    }
    std::map<std::string, std::vector<Preloaded>> dropped;
    {
        const std::lock_guard<std::mutex> l (preloadLock);
        dropped.swap (preloaded);
    }
    // The instances nobody took are destroyed here, outside the lock.
}

void PluginHost::addLoadFailure (const juce::String& message)
{
    const std::lock_guard<std::mutex> l (failureLock);
    failures.addIfNotAlreadyThere (message);
}

std::unique_ptr<juce::AudioPluginInstance> PluginHost::instanceForRack (const PluginRef& ref, double rate, juce::String* error)
{
    juce::String message;
    auto instance = takePreloaded (ref, rate, &message);
    if (instance == nullptr)
    {
        addLoadFailure (loadFailureText (ref, message));
        if (error != nullptr)
            *error = message;
    }
    return instance;
}

std::shared_ptr<Instrument> PluginHost::makeInstrument (const PluginRef& ref, double rate, juce::String* error)
{
    auto instance = instanceForRack (ref, rate, error);
    if (instance == nullptr)
        return {};
    return std::make_shared<PluginInstrument> (std::move (instance), 4096, ref.fixedBuffers ? fixedBlockOf (ref) : 0,
                                               PluginMidiOptions::from (ref));
}

std::shared_ptr<Effect> PluginHost::makeEffect (const PluginRef& ref, double rate, juce::String* error)
{
    auto instance = instanceForRack (ref, rate, error);
    if (instance == nullptr)
        return {};
    return std::make_shared<PluginEffect> (std::move (instance), 4096, ref.fixedBuffers ? fixedBlockOf (ref) : 0,
                                           PluginMidiOptions::from (ref));
}

juce::StringArray PluginHost::loadFailures() const
{
    const std::lock_guard<std::mutex> l (failureLock);
    return failures;
}

void PluginHost::clearLoadFailures()
{
    const std::lock_guard<std::mutex> l (failureLock);
    failures.clear();
}

//==============================================================================
void PluginHost::warmUpModule (const juce::PluginDescription& description)
{
    if (std::getenv ("KELV_NO_MODULE_WARMUP") != nullptr)
        return;
    const auto file = description.fileOrIdentifier.toStdString();
    if (modulewarm::isWaveShellModule (description.pluginFormatName.toStdString(), file))
        moduleWarmUp().warmUp (file);
}

void PluginHost::warmUpModules (const std::vector<ForeignPlugin>& plugins)
{
    for (const auto& p : plugins)
    {
        auto match = findMatch (p, true, nullptr);
        if (! match)
            match = findMatch (p, false, nullptr);
        if (match)
            warmUpModule (*match);
    }
}
} // namespace kelv
