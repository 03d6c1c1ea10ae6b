// The road from a DO Rodive project file to a song playing in the engine: preparation (any
// thread), one plugin creation per step (message thread), and the installation with its report.
#include "engine/AudioEngine.h"
#include "app/Translation.h"
#include "engine/DoRodiveAccess.h"
#include "engine/rack/LoadTracker.h"
#include "engine/samples/SampleData.h"
#include "engine/samples/StretchedSampleCache.h"
#include "fx/EffectKind.h"
#include "fx/EffectDescriptors.h"
#include "instruments/InstrumentKind.h"
#include "io/SlotPluginName.h"
#include "plugins/PluginHost.h"
#include "services/DrpWrappedPlugins.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <thread>

namespace kelv
{
std::string insertDisplayName (const Song& song, int insert)
{
    if (insert >= 0 && insert < (int) song.mixer.size() && ! song.mixer[(size_t) insert].name.empty())
        return song.mixer[(size_t) insert].name;
    return insert == 0 ? std::string ("Master") : "Insert " + std::to_string (insert);
}

namespace
{
constexpr const char* missingOnChannel = "Built-in synth (a preset chosen by the channel name)";
constexpr const char* missingInSlot = "Nothing: the slot was left out of the mixer";
constexpr const char* substituteOutcome = "Tavlen substitute: {0} (the original plugin is used again once it is installed). "
                                          "DO Rodive plays a missing plugin's slot unprocessed: a substitute slot's menu "
                                          "\xe2\x80\xba Bypass all Tavlen substitutes of this project does the same";
constexpr const char* otherFormatOutcome = "Its default settings: the project saved them for the other format (VST2/VST3)";
constexpr const char* loadFailedOutcome = "Silence: the plugin is installed but did not load";

/** A project path as a file; relative paths are never resolved against the working folder. */
std::optional<juce::File> absoluteFile (const std::string& path)
{
    const auto text = juce::String::fromUTF8 (path.data(), (int) path.size());
    if (text.isEmpty() || ! juce::File::isAbsolutePath (text))
        return std::nullopt;
    return juce::File (text);
}

/** Runs `task(i)` for every index on the calling thread and at most five more. */
void runTasks (size_t count, const std::function<void (size_t)>& task)
{
    if (count == 0)
        return;
    const unsigned processors = (unsigned) allowedProcessorCount();
    const size_t limit = processors < 2 ? 1 : std::min<size_t> (processors - 1, 6);
    const size_t n = std::min (count, limit);
    std::atomic<size_t> next { 0 };
    auto work = [&]
    {
        for (size_t i = next++; i < count; i = next++)
            task (i);
    };
    std::vector<std::thread> extra;
    for (size_t t = 1; t < n; ++t)
        extra.emplace_back (work);
    work();
    for (auto& t : extra)
        t.join();
}

/** Tests a root folder on a thread of its own and waits at most about two seconds, so a
    disconnected network drive costs one wait per import instead of one per file. */
bool probeRoot (const std::string& root)
{
    const auto start = LoadTracker::nowTicks();
    auto answer = std::make_shared<std::atomic<int>> (-1);
    std::thread ([answer, root]
                 {
                     juce::Thread::setCurrentThreadName ("KELV root probe");
                     const auto dir = absoluteFile (root);
                     answer->store (dir.has_value() && dir->isDirectory() ? 1 : 0);
                 })
        .detach();
    while (answer->load() < 0 && LoadTracker::msSince (start) <= 1999.0)
        std::this_thread::sleep_for (std::chrono::milliseconds (2));
    LoadTracker::addPhaseTime ("probe_root", LoadTracker::msSince (start), 1);
    return answer->load() == 1;
}

void collectPatcherUses (const PatcherDoc& doc, const std::string& where, std::vector<AudioEngine::ForeignUse>& out)
{
    for (const auto& node : doc.nodes)
    {
        const bool isChannelNode = node.kind == PatchNode::channelNode;
        const auto& plugin = isChannelNode ? node.channel.plugin : node.effect.plugin;
        if (plugin.foreign.format != 0)
            out.push_back ({ plugin.foreign.name, where + " (Patcher)", isChannelNode });
        if (isChannelNode && node.channel.instrument == (std::uint8_t) InstrumentKind::patcher)
            collectPatcherUses (node.channel.patcher, where, out);
        else if (! isChannelNode && node.effect.kind == (std::uint8_t) EffectKind::patcher)
            collectPatcherUses (node.effect.patcher, where, out);
    }
}

std::vector<AudioEngine::ForeignUse> collectForeignUses (const Song& song)
{
    std::vector<AudioEngine::ForeignUse> uses;
    for (const auto& ch : song.channels)
        if (ch.plugin.foreign.format != 0)
            uses.push_back ({ ch.plugin.foreign.name, ch.name, true });
    for (size_t i = 0; i < song.mixer.size(); ++i)
        for (const auto& slot : song.mixer[i].effects)
            if (slot.kind == (std::uint8_t) EffectKind::plugin && slot.plugin.foreign.format != 0)
                uses.push_back ({ slot.plugin.foreign.name, insertDisplayName (song, (int) i), false });
    for (const auto& ch : song.channels)
        if (ch.instrument == (std::uint8_t) InstrumentKind::patcher)
            collectPatcherUses (ch.patcher, ch.name, uses);
    for (size_t i = 0; i < song.mixer.size(); ++i)
        for (const auto& slot : song.mixer[i].effects)
            if (slot.kind == (std::uint8_t) EffectKind::patcher)
                collectPatcherUses (slot.patcher, insertDisplayName (song, (int) i), uses);
    return uses;
}

bool channelOwnsSample (std::uint8_t kind)
{
    switch (kind)
    {
        case 5: case 6: case 34: case 35: case 39: case 49: return true;
        default: return false;
    }
}

std::vector<std::string> distinctSamplePaths (const Song& song)
{
    std::vector<std::string> paths;
    std::set<std::string> seen;
    auto add = [&] (const std::string& p)
    {
        if (! p.empty() && seen.insert (p).second)
            paths.push_back (p);
    };
    for (const auto& ch : song.channels)
        if (channelOwnsSample (ch.instrument))
            add (ch.sample);
    for (const auto& ch : song.channels)
        for (const auto& zone : ch.zones)
            add (zone.sample);
    for (const auto& ins : song.mixer)
        for (const auto& slot : ins.effects)
            add (slot.sample);
    return paths;
}

bool hasIdentity (const PluginRef& ref) { return ! ref.id.empty(); }

std::string fileNameOf (const std::string& path)
{
    const auto slash = path.find_last_of ("/\\");
    return slash == std::string::npos ? path : path.substr (slash + 1);
}
} // namespace

//==============================================================================
void AudioEngine::prepareDrpImport (const juce::File& file, const std::map<std::string, std::string>& pluginSubstitutes,
                                    juce::AudioFormatManager& samples, PreparedDrp& out)
{
    juce::MemoryBlock bytes;
    {
        LoadTracker::ScopedPhase phase ("read_project");
        if (! file.existsAsFile() || ! file.loadFileAsData (bytes))
        {
            out.error = tr ("could not read the file");
            return;
        }
    }

    std::mutex samplesLock;
    std::vector<SamplePtr> keptAlive;
    std::mutex keptLock;
    try
    {
        LoadTracker::setStage (0.2, 0.3, "Reading the project...", "");
        std::optional<drp::Project> project;
        {
            LoadTracker::ScopedPhase phase ("parse");
            project.emplace (drp::readProject (std::span<const std::uint8_t> ((const std::uint8_t*) bytes.getData(), bytes.getSize()), 0));
        }

        auto probe = std::make_shared<loadtrace::RootProbe> (probeRoot);
        const auto folders = natives::drFolders();
        out.report = DrpImportReport {};

        auto loadKept = [&samples, &keptAlive, &keptLock] (const std::string& path) -> SamplePtr
        {
            auto sample = loadSample (samples, juce::String::fromUTF8 (path.data(), (int) path.size()));
            if (sample != nullptr && sample->frames() > 0)
            {
                std::lock_guard<std::mutex> l (keptLock);
                keptAlive.push_back (sample);
            }
            return sample;
        };

        DrpImportOptions options;
        options.setDrFolders (folders);
        options.projectFolder = file.getParentDirectory().getFullPathName().toStdString();
        options.fileExists = [probe] (const std::string& path)
        {
            if (! probe->check (path))
                return false;
            const auto start = LoadTracker::nowTicks();
            const auto f = absoluteFile (path);
            const bool exists = f.has_value() && f->existsAsFile();
            LoadTracker::addPhaseTime ("probe_file", LoadTracker::msSince (start), 1);
            return exists;
        };
        options.readFile = [probe] (const std::string& path)
        {
            std::vector<std::uint8_t> data;
            if (! probe->check (path))
                return data;
            LoadTracker::ScopedPhase phase ("read_aux_file");
            juce::MemoryBlock block;
            if (const auto f = absoluteFile (path); f.has_value() && f->existsAsFile() && f->loadFileAsData (block))
                data.assign ((const std::uint8_t*) block.getData(), (const std::uint8_t*) block.getData() + block.getSize());
            return data;
        };
        options.sampleFrames = [loadKept] (const std::string& path) -> std::int64_t
        {
            const auto sample = loadKept (path);
            return sample != nullptr ? sample->frames() : 0;
        };
        options.sampleSeconds = [loadKept] (const std::string& path) -> double
        {
            const auto sample = loadKept (path);
            if (sample == nullptr || ! (sample->sampleRate > 0.0))
                return 0.0;
            return (double) sample->frames() / sample->sampleRate;
        };
        options.writeEmbeddedSample = [] (const std::vector<std::uint8_t>& data, const std::string& name)
        { return natives::writeEmbeddedSample (data, name); };
        options.report = &out.report;
        options.pluginSubstitutes = pluginSubstitutes;

        {
            LoadTracker::ScopedPhase phase ("import");
            out.song = importDrp (*project, options);
        }
        LoadTracker::addPhaseTime ("missing_roots", 0.0, (std::int32_t) probe->missingRoots().size());
        LoadTracker::addPhaseTime ("probe_skipped", 0.0, probe->skipped);

        out.foreignUses = collectForeignUses (out.song);

        const auto paths = distinctSamplePaths (out.song);
        LoadTracker::setStage (0.3, 0.55, "Reading the samples...", "Reading {0}... {1}/{2}");
        const auto samplesStart = LoadTracker::nowTicks();
        std::atomic<int> done { 0 };
        runTasks (paths.size(), [&] (size_t i)
                  {
                      const auto start = LoadTracker::nowTicks();
                      auto sample = loadSample (samples, juce::String::fromUTF8 (paths[i].data(), (int) paths[i].size()));
                      LoadTracker::addPhaseTime ("sample_decode", LoadTracker::msSince (start), 1);
                      if (sample != nullptr)
                      {
                          std::lock_guard<std::mutex> l (samplesLock);
                          out.samples.push_back (std::move (sample));
                      }
                      LoadTracker::setStepProgress (++done, (std::int32_t) paths.size(), fileNameOf (paths[i]));
                  });

        {
            std::lock_guard<std::mutex> l (keptLock);
            for (auto& s : keptAlive)
                out.samples.push_back (std::move (s));
            keptAlive.clear();
        }

        struct StretchJob
        {
            std::string path;
            double ratio;
            std::int32_t method;
        };
        std::vector<StretchJob> jobs;
        const double tempo = std::max (out.song.bpm, 1.0);
        for (const auto& ch : out.song.channels)
        {
            const auto& s = ch.samplerSettings;
            if ((ch.instrument != 5 && ch.instrument != 6) || ! ch.zones.empty() || ch.sample.empty()
                || ! s.keepPitch || ! (s.stretchBeats > 0.0f))
                continue;
            const auto sample = loadSample (samples, juce::String::fromUTF8 (ch.sample.data(), (int) ch.sample.size()));
            if (sample == nullptr || sample->frames() < 1 || ! (sample->sampleRate > 0.0))
                continue;
            const double ratio = (double) s.stretchBeats * 60.0 / tempo / ((double) sample->frames() / sample->sampleRate);
            const bool duplicate = std::any_of (jobs.begin(), jobs.end(), [&] (const StretchJob& j)
                                                { return j.path == ch.sample && j.ratio == ratio && j.method == s.stretchMethod; });
            if (! duplicate)
                jobs.push_back ({ ch.sample, ratio, s.stretchMethod });
        }
        if (! jobs.empty())
        {
            const auto stretchStart = LoadTracker::nowTicks();
            runTasks (jobs.size(), [&] (size_t i)
                      {
                          const auto& j = jobs[i];
                          auto sample = stretchedSample (samples, juce::String::fromUTF8 (j.path.data(), (int) j.path.size()), j.ratio, j.method);
                          if (sample != nullptr)
                          {
                              std::lock_guard<std::mutex> l (samplesLock);
                              out.samples.push_back (std::move (sample));
                          }
                      });
            LoadTracker::addPhaseTime ("stretch_wall", LoadTracker::msSince (stretchStart), (std::int32_t) jobs.size());
        }
        LoadTracker::addPhaseTime ("samples_wall", LoadTracker::msSince (samplesStart), (std::int32_t) paths.size());
        out.ok = true;
    }
    catch (const drp::Error& e)
    {
        out.error = juce::String::fromUTF8 (e.what());
        out.ok = false;
    }
}

//==============================================================================
void AudioEngine::collectPluginLoads (PreparedDrp& prepared)
{
    if (prepared.loadsCollected)
        return;
    prepared.loadsCollected = true;
    pluginHost->clearFileStatus();
    pluginHost->sampleRate = transport.sampleRate.load();
    {
        LoadTracker::ScopedPhase phase ("adopt_plugins");
        pluginHost->adoptDrPlugins (prepared.song, &prepared.missingPlugins, &prepared.foundPlugins,
                                    &prepared.otherFormatPlugins, &prepared.builtInReplacements);
    }
    for (const auto& ch : prepared.song.channels)
        if (ch.instrument == (std::uint8_t) InstrumentKind::plugin && hasIdentity (ch.plugin))
            prepared.pendingLoads.push_back (ch.plugin);
    for (const auto& ins : prepared.song.mixer)
    {
        // Only the slots the mixer plays are preloaded.
        const size_t slots = std::min<size_t> (ins.effects.size(), (size_t) Insert::maxEffects);
        for (size_t s = 0; s < slots; ++s)
            if (ins.effects[s].kind == (std::uint8_t) EffectKind::plugin && hasIdentity (ins.effects[s].plugin))
                prepared.pendingLoads.push_back (ins.effects[s].plugin);
    }
}

bool AudioEngine::stepDrpImport (PreparedDrp& prepared)
{
    collectPluginLoads (prepared);
    const auto total = prepared.pendingLoads.size();
    if (prepared.nextLoad >= total)
        return false;
    const auto i = (size_t) prepared.nextLoad;
    const auto& entry = prepared.pendingLoads[i];
    int occurrence = 0;
    for (size_t k = 0; k <= i; ++k)
        if (prepared.pendingLoads[k].id == entry.id && prepared.pendingLoads[k].state == entry.state)
            ++occurrence;
    pluginHost->requestPluginLoad (entry, occurrence);
    ++prepared.nextLoad;
    LoadTracker::setStepProgress ((std::int32_t) prepared.nextLoad, (std::int32_t) total, "");
    return prepared.nextLoad < total;
}

bool AudioEngine::finishDrpImport (PreparedDrp&& prepared, bool asEdit)
{
    if (! prepared.ok)
        return false;
    collectPluginLoads (prepared);

    drpImportReport = std::move (prepared.report);
    drMissingPlugins = prepared.missingPlugins;
    drFoundPlugins = prepared.foundPlugins;
    drOtherFormatPlugins = prepared.otherFormatPlugins;
    missingPluginRecords.clear();

    for (const auto& name : prepared.missingPlugins)
    {
        MissingPlugin record;
        record.name = name.toStdString();
        for (const auto& use : prepared.foreignUses)
        {
            if (use.plugin != record.name)
                continue;
            if (std::find (record.usedBy.begin(), record.usedBy.end(), use.where) == record.usedBy.end())
                record.usedBy.push_back (use.where);
            record.outcome = use.isChannel ? missingOnChannel : missingInSlot;
        }
        missingPluginRecords.push_back (std::move (record));
    }

    const auto& song = prepared.song;
    for (size_t i = 0; i < song.mixer.size(); ++i)
    {
        for (const auto& slot : song.mixer[i].effects)
        {
            if (! hasIdentity (slot.substituteFor) && slot.substituteFor.foreign.format == 0)
                continue;
            const auto name = slotPluginName (slot);
            auto it = std::find_if (missingPluginRecords.begin(), missingPluginRecords.end(), [&] (const MissingPlugin& r)
                                    { return r.name == name && ! r.replacement.empty(); });
            if (it == missingPluginRecords.end())
            {
                MissingPlugin record;
                record.name = name;
                record.outcome = substituteOutcome;
                record.replacement = describeNativeEffect ((EffectKind) slot.kind).name;
                missingPluginRecords.push_back (std::move (record));
                it = std::prev (missingPluginRecords.end());
            }
            const auto where = insertDisplayName (song, (int) i);
            if (std::find (it->usedBy.begin(), it->usedBy.end(), where) == it->usedBy.end())
                it->usedBy.push_back (where);
        }
    }

    for (const auto& name : prepared.otherFormatPlugins)
        missingPluginRecords.push_back ({ name.toStdString(), {}, otherFormatOutcome, {} });

    pluginHost->clearLoadFailures();
    LoadTracker::setStage (0.9, 0.99, "Building the mixer...", "");
    {
        LoadTracker::ScopedPhase phase ("set_song");
        if (asEdit)
        {
            edit ([&prepared] (Song& s) { s = std::move (prepared.song); }, true);
        }
        else
        {
            stop();
            returnToStart();
            setSong (std::move (prepared.song));
        }
    }
    pluginHost->clearFileStatus();
    prepared.samples.clear();

    for (const auto& message : pluginHost->loadFailures())
        missingPluginRecords.push_back ({ message.toStdString(), {}, loadFailedOutcome, {} });
    return true;
}

bool AudioEngine::loadDrpFile (const juce::File& file, juce::String& errorOut,
                               const std::map<std::string, std::string>& pluginSubstitutes, bool reimport)
{
    pruneModuleWarmUp();
    {
        // Start loading the modules of wrapped plugins while the samples decode.
        juce::MemoryBlock bytes;
        if (file.existsAsFile() && file.loadFileAsData (bytes))
        {
            try
            {
                const auto project = drp::readProject (std::span<const std::uint8_t> ((const std::uint8_t*) bytes.getData(), bytes.getSize()), 0);
                pluginHost->warmUpModules (drpWrappedPlugins (project));
            }
            catch (const drp::Error&)
            {
            }
        }
    }

    PreparedDrp prepared;
    prepareDrpImport (file, pluginSubstitutes, formats, prepared);
    if (! prepared.ok)
    {
        errorOut = prepared.error;
        return false;
    }

    if (reimport)
    {
        collectPluginLoads (prepared);
        std::vector<PluginRef> current;
        for (const auto& ch : song.channels)
            if (ch.instrument == (std::uint8_t) InstrumentKind::plugin && hasIdentity (ch.plugin))
                current.push_back (ch.plugin);
        for (const auto& ins : song.mixer)
            for (const auto& slot : ins.effects)
                if (slot.kind == (std::uint8_t) EffectKind::plugin && hasIdentity (slot.plugin))
                    current.push_back (slot.plugin);
        for (const auto& ref : current)
        {
            auto it = std::find (prepared.pendingLoads.begin(), prepared.pendingLoads.end(), ref);
            if (it != prepared.pendingLoads.end())
                prepared.pendingLoads.erase (it);
        }
    }

    LoadTracker::setStage (0.55, 0.9, "Loading plugins...", "Loading {0}... {1}/{2}");
    while (stepDrpImport (prepared))
    {
    }
    return finishDrpImport (std::move (prepared), reimport);
}
} // namespace kelv
