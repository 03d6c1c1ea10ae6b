#include "presets/files/PluginPresetFiles.h"

#include "app/Translation.h"
#include "app/platform/Folders.h"
#include "engine/AudioEngine.h"
#include "plugins/PluginHost.h"
#include "plugins/PluginInstrument.h"
#include "plugins/PluginWindows.h"
#include "plugins/Vst2Access.h"
#include "presets/files/Vst2Preset.h"

namespace kelv
{
namespace
{
constexpr const char* allPresetExtensions = "kelvpreset;fxp;fxb;vstpreset";
constexpr juce::int64 largestPresetText = 64 * 1024 * 1024;

const char* chunkMessage()
{
    return "Only a VST2 plugin running inside Tavlen can read this preset (it holds the plugin's own data). "
           "Turn off \"Make bridged\" / the separate process for it, or save a Tavlen preset instead.";
}

/** Calls back with the VST3 side of an instance, when it has one. */
struct Vst3Access final : juce::ExtensionsVisitor
{
    std::function<void (const VST3Client&)> callback;
    explicit Vst3Access (std::function<void (const VST3Client&)> c) : callback (std::move (c)) {}
    void visitVST3Client (const VST3Client& client) override
    {
        if (callback)
            callback (client);
    }
};

void setProgramValues (juce::AudioPluginInstance& instance, const Vst2Program& program, int parameterCount)
{
    const auto& parameters = instance.getParameters();
    const int n = std::min ((int) program.params.size(), parameterCount);
    for (int j = 0; j < n; ++j)
        parameters[j]->setValueNotifyingHost (juce::jlimit (0.0f, 1.0f, program.params[(size_t) j]));
}

bool loadFxp (juce::AudioPluginInstance& instance, const std::vector<std::uint8_t>& bytes, juce::String& error)
{
    const auto preset = readFxpPreset (bytes);
    if (! preset)
    {
        error = tr ("This file is not a VST2 preset (.fxp / .fxb) Tavlen can read.");
        return false;
    }
    const auto info = vst2PresetInfo (instance);
    const bool chunk = preset->type == Vst2Preset::programChunk || preset->type == Vst2Preset::bankChunk;
    if (info.inProcessVst2)
    {
        if (preset->fxId != 0 && preset->fxId != info.uniqueId)
        {
            error = tr ("This preset was saved by another plugin.");
            return false;
        }
        if (chunk)
        {
            if (! vst2SetChunk (instance, preset->chunk, preset->type == Vst2Preset::programChunk))
            {
                error = tr (chunkMessage());
                return false;
            }
            if (preset->type == Vst2Preset::bankChunk && preset->currentProgram > 0
                && preset->currentProgram < instance.getNumPrograms())
                instance.setCurrentProgram (preset->currentProgram);
            return true;
        }
    }
    else if (chunk)
    {
        error = tr (chunkMessage());
        return false;
    }

    const int n = instance.getParameters().size();
    const int fileCount = preset->programs.empty() ? 0 : (int) preset->programs.front().params.size();
    if (preset->programs.empty() || fileCount != n)
    {
        error = trArgs ("This preset has {0} parameters, the plugin {1}.", { juce::String (fileCount), juce::String (n) });
        return false;
    }
    const int programCount = instance.getNumPrograms();
    if (preset->type == Vst2Preset::bankParams && programCount >= 2)
    {
        for (int i = 0; i < programCount && i < (int) preset->programs.size(); ++i)
        {
            instance.setCurrentProgram (i);
            setProgramValues (instance, preset->programs[(size_t) i], n);
        }
        instance.setCurrentProgram (juce::jlimit (0, programCount - 1, preset->currentProgram));
    }
    else
        setProgramValues (instance, preset->programs.front(), n);
    return true;
}

bool fxpBytes (juce::AudioPluginInstance& instance, bool bank, const juce::String& name, std::vector<std::uint8_t>& bytes,
               juce::String& error)
{
    const auto info = vst2PresetInfo (instance);
    if (! info.inProcessVst2)
    {
        error = tr ("Only VST2 plugins running inside Tavlen save .fxp / .fxb files.");
        return false;
    }
    Vst2Preset preset;
    preset.fxId = info.uniqueId;
    preset.fxVersion = info.version;
    preset.currentProgram = std::max (0, instance.getCurrentProgram());
    if (info.programChunks)
    {
        preset.type = bank ? Vst2Preset::bankChunk : Vst2Preset::programChunk;
        preset.name = name.toStdString();
        preset.numPrograms = info.programCount;
        if (! vst2GetChunk (instance, preset.chunk, ! bank))
        {
            error = tr ("The plugin returned no data.");
            return false;
        }
    }
    else if (bank)
    {
        preset.type = Vst2Preset::bankParams;
        const int programs = instance.getNumPrograms();
        const int current = instance.getCurrentProgram();
        for (int i = 0; i < std::max (1, programs); ++i)
        {
            if (programs >= 2)
                instance.setCurrentProgram (i);
            preset.programs.push_back ({ instance.getProgramName (i).toStdString(), pluginpresetui::parameterValues (instance) });
        }
        if (programs >= 2)
            instance.setCurrentProgram (current);
    }
    else
    {
        preset.type = Vst2Preset::programParams;
        preset.programs.push_back ({ name.toStdString(), pluginpresetui::parameterValues (instance) });
    }
    bytes = writeFxpPreset (preset);
    return true;
}
} // namespace

bool isPresetFileExtension (const juce::File& file) { return file.hasFileExtension (allPresetExtensions); }

namespace pluginpresetui
{
juce::File presetsRoot() { return platform::settingsFile ("Presets").getChildFile ("Plugins"); }

juce::File presetFolder (const juce::String& pluginName)
{
    return presetsRoot().getChildFile (juce::String::fromUTF8 (safeFileName (pluginName.toStdString()).c_str()));
}

juce::Array<juce::File> userPresetFiles (const juce::String& pluginName)
{
    // Extensions are matched without regard to case, also where file names are case-sensitive.
    auto files = presetFolder (pluginName).findChildFiles (juce::File::findFiles, false);
    files.removeIf ([] (const juce::File& f) { return ! isPresetFileExtension (f); });
    std::sort (files.begin(), files.end(), [] (const juce::File& a, const juce::File& b) {
        return a.getFileName().compareNatural (b.getFileName(), false) < 0;
    });
    return files;
}

std::optional<PluginPreset> readKelvPreset (const juce::File& file)
{
    if (! file.hasFileExtension ("kelvpreset") || file.getSize() > largestPresetText)
        return std::nullopt;
    return readPluginPresetText (file.loadFileAsString().toStdString());
}

juce::String pluginIdentifier (juce::AudioPluginInstance& instance)
{
    return instance.getPluginDescription().createIdentifierString();
}

bool isVst3 (juce::AudioPluginInstance& instance)
{
    bool visited = false;
    Vst3Access access ([&visited] (const auto&) { visited = true; });
    instance.getExtensions (access);
    return visited;
}

juce::String presetWildcard (juce::AudioPluginInstance& instance)
{
    juce::String pattern ("*.kelvpreset");
    if (vst2PresetInfo (instance).inProcessVst2)
        pattern << ";*.fxp;*.fxb";
    if (isVst3 (instance))
        pattern << ";*.vstpreset";
    return pattern;
}

std::vector<float> parameterValues (juce::AudioPluginInstance& instance)
{
    std::vector<float> values;
    for (auto* p : instance.getParameters())
        values.push_back (p->getValue());
    return values;
}

bool load (juce::AudioPluginInstance& instance, const juce::File& file, juce::String& error)
{
    if (file.hasFileExtension ("kelvpreset"))
    {
        const auto preset = readKelvPreset (file);
        if (! preset)
        {
            error = tr ("This file is not a plugin preset.");
            return false;
        }
        if (! preset->id.empty() && preset->id != pluginIdentifier (instance).toStdString()
            && preset->plugin != instance.getName().toStdString())
        {
            error = trArgs ("This preset belongs to {0}.", { juce::String::fromUTF8 (preset->plugin.c_str()) });
            return false;
        }
        instance.setStateInformation (preset->state.data(), (int) preset->state.size());
        return true;
    }
    juce::MemoryBlock data;
    if (! file.loadFileAsData (data) || data.getSize() == 0)
    {
        error = tr ("The file could not be read.");
        return false;
    }
    if (file.hasFileExtension ("fxp;fxb"))
    {
        const auto* begin = static_cast<const std::uint8_t*> (data.getData());
        return loadFxp (instance, std::vector<std::uint8_t> (begin, begin + data.getSize()), error);
    }
    if (file.hasFileExtension ("vstpreset"))
    {
        bool visited = false, accepted = false;
        Vst3Access access ([&] (const auto& client) {
            visited = true;
            accepted = client.setPreset (data);
        });
        instance.getExtensions (access);
        if (accepted)
            return true;
        error = visited ? tr ("The plugin did not accept this preset (saved by another plugin?).")
                        : tr ("Only VST3 plugins running inside Tavlen read .vstpreset files.");
        return false;
    }
    error = tr ("Unknown preset format.");
    return false;
}

bool save (juce::AudioPluginInstance& instance, const juce::File& file, const juce::String& name, juce::String& error)
{
    juce::MemoryBlock bytes;
    if (file.hasFileExtension ("fxp;fxb"))
    {
        std::vector<std::uint8_t> fxp;
        if (! fxpBytes (instance, file.hasFileExtension ("fxb"), name, fxp, error))
            return false;
        bytes.append (fxp.data(), fxp.size());
    }
    else if (file.hasFileExtension ("vstpreset"))
    {
        bool visited = false;
        Vst3Access access ([&] (const auto& client) {
            visited = true;
            bytes = client.getPreset();
        });
        instance.getExtensions (access);
        if (! visited || bytes.isEmpty())
        {
            error = tr ("Only VST3 plugins running inside Tavlen save .vstpreset files.");
            return false;
        }
    }
    else
    {
        juce::MemoryBlock state;
        instance.getStateInformation (state);
        PluginPreset preset;
        preset.name = name.toStdString();
        preset.plugin = instance.getName().toStdString();
        preset.id = pluginIdentifier (instance).toStdString();
        preset.format = instance.getPluginDescription().pluginFormatName.toStdString();
        const auto* begin = static_cast<const std::uint8_t*> (state.getData());
        preset.state.assign (begin, begin + state.getSize());
        const auto text = writePluginPreset (preset);
        bytes.append (text.data(), text.size());
    }
    (void) file.getParentDirectory().createDirectory();
    if (! file.replaceWithData (bytes.getData(), bytes.getSize()))
    {
        error = tr ("The file could not be written.");
        return false;
    }
    return true;
}

bool applyFromBrowser (AudioEngine& engine, const juce::File& file, juce::String& error)
{
    const auto preset = readKelvPreset (file);
    const auto folderName = file.getParentDirectory().getFileName();

    std::vector<juce::AudioProcessor*> candidates = openPluginWindowProcessors();
    if (auto live = std::dynamic_pointer_cast<PluginInstrument> (engine.channelInstrument (engine.getFocusedChannel())))
        candidates.push_back (&live->instance());

    auto matches = [&] (juce::AudioPluginInstance& candidate) {
        if (preset)
            return pluginIdentifier (candidate).toStdString() == preset->id || candidate.getName().toStdString() == preset->plugin;
        return folderName == juce::String::fromUTF8 (safeFileName (candidate.getName().toStdString()).c_str());
    };
    auto loadInto = [&] (juce::AudioPluginInstance& target) {
        if (! load (target, file, error))
            return false;
        engine.songModified = true;
        engine.sendChangeMessage();
        return true;
    };

    for (auto* candidate : candidates)
        if (auto* instance = dynamic_cast<juce::AudioPluginInstance*> (candidate))
            if (matches (*instance))
                return loadInto (*instance);

    if (preset)
    {
        const auto type = engine.getPluginHost().typeForIdentifier (juce::String::fromUTF8 (preset->id.c_str()));
        if (type != nullptr && type->isInstrument)
        {
            PluginRef ref;
            ref.id = preset->id;
            ref.name = preset->plugin;
            ref.state = juce::MemoryBlock (preset->state.data(), preset->state.size()).toBase64Encoding().toStdString();
            engine.edit ([&preset, &ref] (Song& song) {
                ChannelDef channel;
                channel.name = preset->name.empty() ? preset->plugin : preset->name;
                channel.instrument = 7;
                channel.plugin = ref;
                channel.mixer = song.firstFreeInsert();
                song.channels.push_back (std::move (channel));
            }, true);
            engine.selectChannel ((int) engine.getSong().channels.size() - 1);
            return true;
        }
        error = trArgs ("Open {0} first (its plugin window), then double-click the preset.",
                        { juce::String::fromUTF8 (preset->plugin.c_str()) });
        return false;
    }
    if (! candidates.empty() && candidates.front() != nullptr && ! file.isAChildOf (presetsRoot()))
        if (auto* first = dynamic_cast<juce::AudioPluginInstance*> (candidates.front()))
            return loadInto (*first);
    error = tr ("Open the plugin first (its plugin window), then double-click the preset.");
    return false;
}
} // namespace pluginpresetui
} // namespace kelv
