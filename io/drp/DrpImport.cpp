#include "io/drp/DrpImport.h"

#include "io/drp/DrEffectNotes.h"
#include "io/drp/DrMarkersAndSidechains.h"
#include "io/drp/DrPaths.h"
#include "io/drp/DrpExport.h"
#include "io/drp/DrpPluginState.h"
#include "io/drp/DrpImportContext.h"
#include "io/drp/DrpImportPhases.h"
#include "model/AutoCrossfades.h"

#include "engine/samples/SampleStretch.h"
#include "fx/EffectSlotRules.h"
#include "fx/classic5/ChorusInstances.h"
#include "fx/classic5/GozoBeatState.h"
#include "fx/drmap/DrEffectConversion.h"
#include "fx/emitora/EmitoraEffect.h"
#include "fx/formula/FormulaEffect.h"
#include "fx/classic1/Portavo.h"
#include "fx/pitch/TonovoDrState.h"
#include "fx/scratcher/ScratcherParams.h"
#include "fx/scratcher/Timecode.h"
#include "instruments/InstrumentKind.h"
#include "instruments/HarmovaDrState.h"
#include "instruments/RoReveIndex.h"
#include "instruments/redizivo/RedIzivoState.h"
#include "instruments/rezuvir/RezuvirState.h"
#include "instruments/rididod/RididodState.h"
#include "instruments/vozude/VozudeState.h"
#include "instruments/verowave/VeroWaveImport.h"
#include "instruments/drgen/zivero/ZiveroEngineFile.h"
#include "instruments/drgen/zivero/ZiveroState.h"
#include "instruments/drgen/zivero/ZiveroTables.h"
#include "instruments/surface/DrSurfaceImport.h"
#include "instruments/voltage/VoltageSettings.h"
#include "instruments/vayler/VaylerDllData.h"
#include "instruments/vayler/VaylerState.h"
#include "instruments/vendorfile/VendorFile.h"
#include "instruments/ziveda/ZivedaState.h"
#include "instruments/tranzirabass/TranziraBassState.h"
#include "instruments/drgen/dazovuv/DazOvuvState.h"
#include "instruments/rur/RurState.h"
#include "instruments/waverover/WaveRoverState.h"
#include "instruments/soundfont/SampleFont.h"
#include "instruments/soundfont/SoundFontParams.h"
#include "instruments/zizuzuroza/ZizuzurozaState.h"
#include "io/drp/DrGenImport.h"
#include "io/drp/DrPatcherImport.h"
#include "model/PatchNode.h"
#include "io/drp/DrVurAduvZiruRedidImport.h"
#include "model/PluginStateBlobs.h"
#include "services/SampleSafety.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <ctime>
#include <optional>

namespace kelv
{
namespace
{
    const std::string wrapperName = drp::wrapperPluginName;
    const std::string unreadableWrapper = "Rurodi Wrapper (plugin state not readable)";
    const std::string scratcherSilentTimecode = "Rurodi Scratcher (Vinyl code C / Timecode CD timecode not decoded: the platter stays silent)";

    constexpr int maxInsertIndex = 500;
    constexpr double minTempo = 10.0, maxTempo = 999.0; // the song model's tempo range
    constexpr float maxStretchBeats = 4096.0f;

    float stretchBeatsWithin (double beats) { return std::isfinite (beats) ? (float) std::clamp (beats, 0.0, (double) maxStretchBeats) : 0.0f; }

    int kindOf (InstrumentKind k) noexcept { return (int) k; }

    bool isPatcherPlugin (const std::string& name)
    {
        return name.size() == 7 && std::equal (name.begin(), name.end(), "patcher", [] (char a, char b) { return std::tolower ((unsigned char) a) == b; });
    }

    /** The last component of a stored path, whichever separator the project used. */
    std::string fileNameOf (const std::string& path)
    {
        const auto cut = path.find_last_of ("/\\");
        return cut == std::string::npos ? path : path.substr (cut + 1);
    }

    /** A POSIX or UNC path, or one with a drive letter. */
    bool isAbsolute (const std::string& path)
    {
        if (! path.empty() && (path[0] == '/' || path[0] == '\\'))
            return true;
        return path.size() >= 3 && std::isalpha ((unsigned char) path[0]) && path[1] == ':' && (path[2] == '\\' || path[2] == '/');
    }

    std::string childOf (const std::string& folder, const std::string& name)
    {
        if (folder.empty())
            return {};
        const char last = folder.back();
        if (last == '/' || last == '\\')
            return folder + name;
        const bool windowsStyle = folder.find ('\\') != std::string::npos && folder.find ('/') == std::string::npos;
        return folder + (windowsStyle ? '\\' : '/') + name;
    }

    /** The relinked path the user gave for a missing sample: by exact key, then by normalised key. */
    std::string findRelinked (const std::map<std::string, std::string>& relinked, const std::string& path)
    {
        if (path.empty() || relinked.empty())
            return {};
        if (const auto it = relinked.find (path); it != relinked.end())
            return it->second;
        const auto key = safety::normalisedPath (path);
        for (const auto& [from, to] : relinked)
            if (safety::normalisedPath (from) == key)
                return to;
        return {};
    }

    /** The sample path to use for a stored DR path: the path with DR's folder variables expanded
        when it is absolute and exists, else the file of that name next to the project (counted as
        found elsewhere), else the user's relinked file; empty when none exists. A relative path
        is never tried as it is, since it would name a file beside whatever folder the program runs
        in. With `record`, a missing sample is listed in the report under the user's label. */
    std::string resolveDrSamplePath (const DrpImportOptions& options, const std::string& label, const std::string& stored, bool record)
    {
        if (stored.empty() || ! options.fileExists)
            return {};
        const auto expanded = expandDrPathVariables (stored, options);
        const auto& path = expanded.empty() ? stored : expanded;
        if (! expanded.empty() && isAbsolute (expanded) && options.fileExists (expanded))
            return expanded;

        auto* report = options.report;
        // Only a plain file name may be joined to the project folder: "." and ".." would leave it.
        const auto name = fileNameOf (path);
        if (name != "." && name != "..")
        {
            const auto nextToProject = name.empty() ? std::string() : childOf (options.projectFolder, name);
            if (! nextToProject.empty() && options.fileExists (nextToProject))
            {
                if (report != nullptr)
                {
                    ++report->samplesFoundElsewhere;
                    auto& list = report->relocatedSampleList;
                    const bool listed = std::any_of (list.begin(), list.end(), [&] (const auto& r) { return r.storedPath == path; });
                    if (record && ! listed)
                        list.push_back ({ path, nextToProject });
                }
                return nextToProject;
            }
        }

        if (const auto relinked = findRelinked (options.relinkedSamples, path); ! relinked.empty() && options.fileExists (relinked))
            return relinked;

        if (record && report != nullptr)
        {
            const auto key = safety::normalisedPath (path);
            auto& list = report->missingSampleList;
            auto it = std::find_if (list.begin(), list.end(), [&] (const auto& m) { return safety::normalisedPath (m.path) == key; });
            if (it == list.end())
                it = list.insert (list.end(), DrpImportReport::MissingSample { path, {} });
            if (std::find (it->users.begin(), it->users.end(), label) == it->users.end())
                it->users.push_back (label);
        }
        return {};
    }

    /** A plugin DR's wrapper hosted: its name, hosting options and foreign description. */
    bool importWrappedPlugin (const std::vector<std::uint8_t>& state, PluginRef& ref)
    {
        ForeignPlugin decoded;
        if (! parseDrWrapperState (state, decoded))
            return false;
        ref.name = decoded.name;
        DrWrapperState::applyTo (decoded, ref);
        ref.midiInPort = decoded.midiInPort;
        ref.foreign = std::move (decoded);
        return true;
    }

    /** DR stores Windows paths; below a POSIX install folder their backslashes become slashes. */
    std::string underInstallFolder (const DrpImportOptions& options, std::string path)
    {
        if (! options.installFolder.empty() && options.installFolder[0] == '/')
            std::replace (path.begin(), path.end(), '\\', '/');
        return path;
    }

    /** An RO Reve channel with the sample set its state names, from the installation's wave
        tables; false (channel untouched) when the set cannot be found. */
    bool importRoReve (const drp::Channel& dr, ChannelDef& c, const DrpImportOptions& options)
    {
        if (! options.readFile || options.installFolder.empty())
            return false;
        const auto folder = options.installFolder + "\\Plugins\\Rurodi\\Generators\\RO Reve\\Wavtables";
        auto readFile = [&options] (const std::string& path) { return options.readFile (underInstallFolder (options, path)); };
        auto locate = [&options, &c] (const std::string& path)
        { return resolveDrSamplePath (options, c.name, underInstallFolder (options, path), false); };
        drkeys::SampleStore store;
        if (options.writeEmbeddedSample)
            store = options.writeEmbeddedSample;
        return drkeys::importChannel (c, dr.pluginState, folder, readFile, locate, store);
    }

    void applyTimeStretch (const drp::Channel& dr, ChannelDef& c, double tempo, const DrpImportOptions& options)
    {
        auto& s = c.samplerSettings;
        const float t = dr.stretchTime;
        const auto m = dr.stretchMultiplier;
        const auto mode = dr.stretchMode;
        const double multiplier = std::pow (2.0, m / 10000.0);

        if (t > 0.0f)
        {
            s.stretchBeats = stretchBeatsWithin (t / 192.0 * multiplier);
            s.keepPitch = mode != 0;
            s.stretchMethod = drTypeToMode (mode);
            if (c.instrument == kindOf (InstrumentKind::zizuzuroza))
            {
                s.stretchBeats = stretchBeatsWithin (t / 192.0);
                return;
            }
        }

        const bool plays = c.instrument == kindOf (InstrumentKind::sampler) || c.instrument == kindOf (InstrumentKind::audioClip);
        if ((dr.type != 0 && dr.type != 4) || ! plays)
            return;

        double seconds = 0.0;
        if (t <= 0.0f && m != 0 && ! c.sample.empty() && options.sampleSeconds)
            seconds = options.sampleSeconds (c.sample);
        if (mode != 0)
        {
            s.keepPitch = true;
            s.stretchMethod = drTypeToMode (mode);
            s.pitch = std::clamp (s.pitch + std::clamp (dr.stretchPitch, -4800, 4800) / 100.0f, -24.0f, 24.0f);
        }
        if (t <= 0.0f && m != 0 && std::isfinite (seconds) && seconds > 0.0 && tempo > 0.0)
            s.stretchBeats = stretchBeatsWithin (tempo * seconds * multiplier / 60.0);
    }

    /** A DR Zizuzuroza channel keeps its settings, converted to the built-in form, and plays the
        sample the DR channel names when that is found. */
    bool importZizuzuroza (const drp::Channel& dr, ChannelDef& c, const std::string& label, const DrpImportOptions& options)
    {
        if (drLowerAscii (dr.pluginName) != "rurodi zizuzuroza" || ! zizuzuroza::isDrState (dr.pluginState))
            return false;
        c.instrument = kindOf (InstrumentKind::zizuzuroza);
        c.pluginState = zizuzuroza::importDrState (dr.pluginState, {});
        c.sample = resolveDrSamplePath (options, label, dr.samplePath, true);
        return true;
    }

    /** A DR VeroWave channel keeps its state and plays its zones' samples: found on disk, or
        written out of the state into the embedded-sample folder. */
    bool importVeroWave (const drp::Channel& dr, ChannelDef& c, const std::string& label, const DrpImportOptions& options)
    {
        if (dr.pluginName != "VeroWave")
            return false;
        // Not listed as missing here: a zone without its file may still play the sample stored in the state.
        const auto resolve = [&options, &label] (const std::string& path) { return resolveDrSamplePath (options, label, path, false); };
        return dw::importVeroWaveChannel (c, dr.pluginState, resolve, options.readFile, options.writeEmbeddedSample);
    }

    /** A DR RUR channel plays on the built-in engine when its state reads and every wave it names
        is in DO Rodive's wave folder; the channel keeps the state and the folder. */
    bool importRur (const drp::Channel& dr, ChannelDef& c, const DrpImportOptions& options)
    {
        if (drLowerAscii (dr.pluginName) != "rur" || ! isRurState (dr.pluginState) || ! options.fileExists)
            return false;
        const auto folder = expandDrPathVariables ("%DoRodiveFactoryData%\\Plugins\\Rurodi\\Generators\\RUR\\Synth Waves", options);
        if (folder.empty())
            return false;
        for (const auto& name : rurWaveNames (dr.pluginState))
            if (! name.empty() && ! options.fileExists (folder + "/" + name + ".wav"))
                return false;
        c.instrument = kindOf (InstrumentKind::rur);
        c.pluginState = dr.pluginState;
        c.sample = folder;
        if (options.report != nullptr)
            DrpImportReport::count (options.report->converted, dr.pluginName);
        return true;
    }

    /** A DR Vora Zerezediv channel keeps its state unchanged and plays the sample the state names. */
    bool importWaveRover (const drp::Channel& dr, ChannelDef& c, const std::string& label, const DrpImportOptions& options)
    {
        waverov::State state;
        if (dr.pluginName != "Vora Zerezediv" || ! waverov::readState (dr.pluginState, state))
            return false;
        c.instrument = kindOf (InstrumentKind::waverover);
        c.pluginState = dr.pluginState;
        c.sample = resolveDrSamplePath (options, label, state.sample, true);
        if (options.report != nullptr)
            DrpImportReport::count (options.report->converted, dr.pluginName);
        return true;
    }

    /** A DR Ziveda channel plays on the built-in engine when its state reads as a patch. */
    bool readsAsZiveda (const std::string& lowerName, const std::vector<std::uint8_t>& state)
    {
        return lowerName == "ziveda" && ziveda::canParse (state);
    }

    /** A DR Vozude channel plays on the built-in engine when its state reads; an older state is
        kept in the current layout. */
    bool importVozude (const drp::Channel& dr, ChannelDef& c)
    {
        if (drLowerAscii (dr.pluginName) != "vozude" || ! vozude::canReadState (dr.pluginState))
            return false;
        c.instrument = kindOf (InstrumentKind::vozude);
        auto upgraded = vozude::vozudeUpgradedState (dr.pluginState);
        c.pluginState = upgraded ? std::move (*upgraded) : dr.pluginState;
        return true;
    }

    /** A DR Rididod state with readable parameters plays on the built-in drum: its 38 values
        become the channel's model parameters. */
    bool importRididodParams (const drp::Channel& dr, ChannelDef& c)
    {
        const auto params = readDrRididodParams (dr.pluginState);
        if (! params)
            return false;
        c.instrument = kindOf (InstrumentKind::rididod);
        c.modelParams.assign (params->begin(), params->end());
        return true;
    }

    /** A DR channel whose generator has a built-in twin keeps its state bytes unchanged in the
        new channel: RedIzivo, Rezuvir and Ziveda when their states read, Vida always (its state is kept
        unread); a Zadodezo state becomes the model parameters of a Zadodezo channel. */
    bool importBuiltInGenerator (const drp::Channel& dr, ChannelDef& c)
    {
        const auto lower = drLowerAscii (dr.pluginName);
        InstrumentKind kind;
        if (lower == "redizivo" && redizivo::readState (dr.pluginState))
            kind = InstrumentKind::redizivo;
        else if (lower == "rezuvir" && isRezuvirState (dr.pluginState))
            kind = InstrumentKind::rezuvir;
        else if (readsAsZiveda (lower, dr.pluginState))
            kind = InstrumentKind::ziveda;
        else if (lower == "vesp" || lower == "vesp xt")
            kind = InstrumentKind::vesp;
        else if (lower == "dazovuv" && isDazOvuvState (dr.pluginState))
            kind = InstrumentKind::dazovuv;
        else if (lower == "rididod")
            return importRididodParams (dr, c);
        else if (lower == "zadodezo")
        {
            auto params = readHarmovaDrState (dr.pluginState);
            if (! params)
                return false;
            c.instrument = kindOf (InstrumentKind::harmova);
            c.modelParams = std::move (*params);
            return true;
        }
        else
            return false;
        c.instrument = kindOf (kind);
        c.pluginState = dr.pluginState;
        return true;
    }

    /** A DR Zivero or Dareri Zor channel plays on the built-in engine when its state reads as its
        model and the installation's engine file of that model gives the tables. */
    bool importZivero (const drp::Channel& dr, ChannelDef& c, const DrpImportOptions& options)
    {
        const auto lower = drLowerAscii (dr.pluginName);
        const bool oxu = lower == "dareri zor";
        if (lower != "zivero" && ! oxu)
            return false;
        if (oxu ? ! isZiveroOxuState (dr.pluginState) : ! isZiveroState (dr.pluginState) || isZiveroOxuState (dr.pluginState))
            return false;
        const auto path = findZiveroEngineFile (oxu, options);
        if (path.empty() || ! ziveroTablesAvailable (path) || isZiveroOxuEngine (path) != oxu)
            return false;
        c.instrument = kindOf (oxu ? InstrumentKind::ziverooxu : InstrumentKind::zivero);
        c.pluginState = dr.pluginState;
        c.sample = path;
        return true;
    }

    /** A DR Dashboard becomes a Dashboard channel with its controls; its state bytes stay as they
        are, since their head is the Dashboard's own MIDI settings. */
    bool importDashboard (const drp::Channel& dr, ChannelDef& c)
    {
        if (dr.pluginName != "Dashboard")
            return false;
        auto imported = surface::importDrState (dr.pluginState);
        if (! imported)
            return false;
        c.instrument = kindOf (InstrumentKind::dashboard);
        c.patcher.surface = std::move (imported->controls);
        c.pluginState = dr.pluginState;
        return true;
    }

    /** A DR Voltage controller whose state reads keeps it as its own settings. */
    bool importVoltageController (const drp::Channel& dr, ChannelDef& c)
    {
        if (dr.pluginName != "Rurodi Voltage Controller" || ! voltage::decodeSettings (dr.pluginState))
            return false;
        c.instrument = kindOf (InstrumentKind::voltage);
        c.pluginState = dr.pluginState;
        return true;
    }

    /** A DR Darazadevo Zide channel plays on the built-in engine when its state reads and the
        installation's engine file gives its waves; the channel keeps the state and the file's path. */
    bool importTranziraBass (const drp::Channel& dr, ChannelDef& c, const DrpImportOptions& options)
    {
        if (drLowerAscii (dr.pluginName) != "darazadevo zide" || ! tranzirabass::isValidDrState (dr.pluginState))
            return false;
        const auto path = tranzirabass::engineFilePath (options);
        if (path.empty() || ! tranziraBassDataAvailable (path))
            return false;
        c.instrument = kindOf (InstrumentKind::tranzirabass);
        c.pluginState = dr.pluginState;
        c.sample = path;
        return true;
    }

    /** A DR DO Vidori channel plays on the Vayler when its state reads and the installation's
        engine file gives the tables; the key offset makes the DR root note sound as key 60. */
    bool importVayler (const drp::Channel& dr, ChannelDef& c, const DrpImportOptions& options)
    {
        if (drLowerAscii (dr.pluginName) != "do vidori" || ! vayler::isValidState (dr.pluginState))
            return false;
        const auto path = findVendorFile (vayler::engineFileDrPath(), options);
        if (path.empty() || ! vayler::engineFileAvailable (path))
            return false;
        c.instrument = kindOf (InstrumentKind::vayler);
        c.pluginState = dr.pluginState;
        c.sample = path;
        c.modelParams = { dr.rootNote >= 0 && dr.rootNote <= 127 ? (float) (60 - dr.rootNote) : 0.0f };
        return true;
    }

    /** A DR SoundFont player channel that is still a synth becomes a SoundFont channel on the font
        its state names, with the player's settings. A font found nowhere keeps its stored path (so
        it can be relinked later) and is listed as missing. */
    bool importSoundFontPlayer (const drp::Channel& dr, ChannelDef& c, const std::string& label, const DrpImportOptions& options)
    {
        const auto lower = drLowerAscii (dr.pluginName);
        if ((lower != "rurodi soundfont player" && lower != "soundfont player") || c.instrument != kindOf (InstrumentKind::synth))
            return false;
        const auto state = sf::parseDrState (dr.pluginState);
        if (! state)
            return false;
        auto font = resolveDrSamplePath (options, label, state->fontPath, true);
        std::vector<sf::PresetInfo> presets;
        if (! font.empty())
            presets = sf::readPresetList (font).presets;
        else if (! state->fontPath.empty())
        {
            const auto expanded = expandDrPathVariables (state->fontPath, options);
            font = expanded.empty() ? state->fontPath : expanded;
            if (options.report != nullptr)
                ++options.report->missingSamples;
        }
        c.instrument = kindOf (InstrumentKind::soundfont);
        c.sample = font;
        c.modelParams = sf::convertDrState (*state, presets);
        c.pluginState.clear();
        return true;
    }

    /** The note for a plugin without equivalent, when it needs more than its name. */
    std::string noEquivalentDescription (const std::string& name)
    {
        if (name == "ReWired")
            return "ReWired (ReWire is discontinued; the channel is left silent)";
        if (name == "Razer Chroma")
            return "Razer Chroma (keyboard / mouse lighting; not reproduced, the slot is left out)";
        if (name == "DO Rodive Pocket" || name == "DO Rodive Pocket Rack")
            return name + " (its instruments are not reproduced; played with a Tavlen synth preset)";
        if (name == "DO Rodive Pocket Rack FX")
            return "DO Rodive Pocket Rack FX (its modules are not reproduced; the slot is left out)";
        return {};
    }

    /** Counts a converted channel in the report. Plugins without a built-in twin stay a synth
        and are reported as played with a preset. */
    void classifyChannel (const drp::Channel& dr, const ChannelDef& c, bool wrapperRead, DrpImportReport& report)
    {
        const auto lower = drLowerAscii (dr.pluginName);
        if (lower.empty())
        {
            if (! dr.samplePath.empty() && c.sample.empty())
                ++report.missingSamples;
            return;
        }
        if (c.instrument == kindOf (InstrumentKind::soundfont))
        {
            DrpImportReport::count (report.converted, dr.pluginName);
            return;
        }
        if (c.instrument == kindOf (InstrumentKind::zivero) || c.instrument == kindOf (InstrumentKind::ziverooxu)
            || c.instrument == kindOf (InstrumentKind::tranzirabass))
        {
            DrpImportReport::count (report.converted, dr.pluginName);
            return;
        }
        if (c.instrument == kindOf (InstrumentKind::vesp))
            return; // kept with its settings, silent: neither converted nor played with a preset
        if ((lower == "ro reve" && ! c.zones.empty()) || c.instrument == kindOf (InstrumentKind::redizivo)
            || c.instrument == kindOf (InstrumentKind::rezuvir) || c.instrument == kindOf (InstrumentKind::ziveda)
            || c.instrument == kindOf (InstrumentKind::zizuzuroza) || c.instrument == kindOf (InstrumentKind::verowave)
            || c.instrument == kindOf (InstrumentKind::zurikick) || c.instrument == kindOf (InstrumentKind::ri10)
            || c.instrument == kindOf (InstrumentKind::vivurirer) || c.instrument == kindOf (InstrumentKind::dizavuzu)
            || c.instrument == kindOf (InstrumentKind::vozude) || c.instrument == kindOf (InstrumentKind::vuraduv)
            || c.instrument == kindOf (InstrumentKind::ziruredid) || c.instrument == kindOf (InstrumentKind::rididod))
        {
            DrpImportReport::count (report.converted, dr.pluginName);
            return;
        }
        if (lower == "rurodi wrapper")
        {
            if (! wrapperRead)
                DrpImportReport::count (report.playedWithPreset, unreadableWrapper);
            return;
        }
        if (c.instrument == kindOf (InstrumentKind::synth))
        {
            const auto description = noEquivalentDescription (dr.pluginName);
            DrpImportReport::count (report.playedWithPreset, description.empty() ? dr.pluginName : description);
        }
    }

    ChannelDef importChannel (const drp::Channel& dr, double tempo, const DrpImportOptions& options)
    {
        ChannelDef c;
        c.name = dr.name.empty() ? "Channel " + std::to_string ((std::int64_t) dr.number + 1) : dr.name;
        const auto label = dr.type == 4 ? "Audio clip: " + c.name : c.name;

        if ((dr.type == 0 || dr.type == 4) && ! dr.samplePath.empty() && options.fileExists)
        {
            auto path = resolveDrSamplePath (options, label, dr.samplePath, true);
            if (! path.empty())
            {
                c.sample = std::move (path);
                c.instrument = (std::uint8_t) (dr.type == 4 ? InstrumentKind::audioClip : InstrumentKind::sampler);
            }
        }
        if (dr.type == 4)
            c.instrument = (std::uint8_t) InstrumentKind::audioClip;

        c.mixer = std::clamp (dr.insert, 0, maxInsertIndex);
        c.muted = ! dr.enabled;

        bool wrapperRead = false;
        if (dr.pluginName == wrapperName)
        {
            // The channel stays a synth until the plugin host finds the plugin and makes it a
            // hosted-plugin channel, so a missing plugin still plays something.
            wrapperRead = importWrappedPlugin (dr.pluginState, c.plugin);
        }
        else if (dr.pluginName == "RO Reve")
            importRoReve (dr, c, options);
        else if (! importVeroWave (dr, c, label, options) && ! importZizuzuroza (dr, c, label, options)
                 && ! importZivero (dr, c, options) && ! importTranziraBass (dr, c, options) && ! importVayler (dr, c, options)
                 && ! importRur (dr, c, options) && ! importWaveRover (dr, c, label, options) && ! importDrGeneratorChannel (dr, c, options)
                 && ! importVozude (dr, c) && ! importBuiltInGenerator (dr, c) && ! importDashboard (dr, c) && ! importVoltageController (dr, c)
                 && ! importVurAduv (dr, c, options) && ! importZiruRedid (dr, c, options))
            importSoundFontPlayer (dr, c, label, options);
        else if (c.instrument == kindOf (InstrumentKind::harmova))
            appendHarmovaCompression (c, options);
        else if (c.instrument == kindOf (InstrumentKind::vozude))
            appendVozudeCompression (c, options);

        applyTimeStretch (dr, c, tempo, options);

        if (options.report != nullptr)
            classifyChannel (dr, c, wrapperRead, *options.report);
        // ReWire is gone: such a channel left as a synth would play something DR never did.
        if (c.instrument == kindOf (InstrumentKind::synth) && dr.pluginName == "ReWired")
            c.muted = true;

        if (dr.type == 2 && ! dr.pluginName.empty() && dr.pluginName != "ZPC" && dr.pluginName != wrapperName)
        {
            c.drOrigin.name = dr.pluginName;
            if (c.pluginState != dr.pluginState)
                c.drOrigin.state = dr.pluginState;
        }
        return c;
    }

    /** The slot of one DR effect: a hosted plugin for the wrapper, else DR's own effect converted;
        none when nothing reproduces it. */
    std::optional<EffectSlot> importSlot (const drp::Slot& r, double tempo)
    {
        if (r.pluginName == wrapperName)
        {
            auto slot = initEffectSlot (EffectKind::plugin);
            if (importWrappedPlugin (r.state, slot.plugin))
                return slot;
        }
        // The formula and its knobs come over as they are; the state keeps DR's layout.
        const auto decoded = r.pluginName == "Rurodi Formula Controller" ? formula::readState (r.state) : std::nullopt;
        if (decoded)
        {
            auto slot = initEffectSlot (EffectKind::formulaController);
            slot.params[0] = decoded->a;
            slot.params[1] = decoded->b;
            slot.params[2] = decoded->c;
            slot.state = r.state;
            return slot;
        }
        return nativeSlotFromDr (r.pluginName, r.state, tempo, {});
    }

    /** An insert a slot on insert `own` may send to: any but the master and its own; else 0. */
    std::int32_t drSendTarget (std::int32_t target, int own, int inserts) noexcept
    {
        return target >= 1 && target < inserts && target != own ? target : 0;
    }

    /** The sample a pitch-edit slot works on: the state's own source path first, then each
        track's file, the first that is found; a missing one is reported once under the first. */
    void linkPitchEditSample (const drp::Slot& r, EffectSlot& slot, const drp::Insert& dr, const DrpImportOptions& options)
    {
        const auto state = tonovofx::parseDrState (r.state);
        if (! state.ok)
            return;
        std::vector<std::string> candidates;
        if (! state.sourcePath.empty())
            candidates.push_back (state.sourcePath);
        for (const auto& track : state.tracks)
            if (! track.filePath.empty())
                candidates.push_back (track.filePath);
        const auto place = (dr.name.empty() ? "Insert " + std::to_string (dr.index) : dr.name) + ": " + r.pluginName;
        for (const auto& candidate : candidates)
            if (auto found = resolveDrSamplePath (options, place, candidate, false); ! found.empty())
            {
                slot.sample = std::move (found);
                return;
            }
        if (! candidates.empty())
        {
            resolveDrSamplePath (options, place, candidates.front(), true);
            if (options.report != nullptr)
                ++options.report->missingSamples;
        }
    }

    /** What a converted slot takes from its DR state beyond its parameters: the Emitora's sends
        and side-chain, the Portavo's side-chain, a pitch-edit slot's sample, the Scratcher's
        sample and a note when its timecode cannot be followed. */
    void linkDrSlot (const drp::Slot& r, EffectSlot& slot, const drp::Insert& dr, int inserts, const DrSidechainSources& sources,
                     const DrpImportOptions& options)
    {
        if (slot.kind == (std::uint8_t) EffectKind::emitora)
        {
            if (const auto state = emitora::parseDrState (r.state))
            {
                slot.sidechain = drSidechainSource (sources, inserts, dr.index, state->sidechain);
                slot.sendTransient = drSendTarget (state->transientSend, dr.index, inserts);
                slot.sendSustain = drSendTarget (state->sustainSend, dr.index, inserts);
            }
            return;
        }
        if (slot.kind == (std::uint8_t) EffectKind::drPortavo)
        {
            if (const auto state = portavo::parseState (r.state))
                slot.sidechain = drSidechainSource (sources, inserts, dr.index, state->sidechainInput);
            return;
        }
        if (slot.kind == (std::uint8_t) EffectKind::tonovo || slot.kind == (std::uint8_t) EffectKind::zizidar)
        {
            linkPitchEditSample (r, slot, dr, options);
            return;
        }
        if (slot.kind != (std::uint8_t) EffectKind::rurodiScratcher)
            return;
        const auto state = scratcher::parseDrState (r.state);
        if (! state.ok)
            return;
        const auto place = (dr.name.empty() ? "Insert " + std::to_string (dr.index) : dr.name) + ": " + r.pluginName;
        slot.sample = resolveDrSamplePath (options, place, state.samplePath, true);
        auto* report = options.report;
        if (report == nullptr)
            return;
        if (! state.samplePath.empty() && slot.sample.empty())
            ++report->missingSamples;
        if (state.timecodeType != -1 && ! scratcher::isTimecodeDecoded (state.timecodeType))
            DrpImportReport::count (report->effectsApproximated, scratcherSilentTimecode);
        else
            DrpImportReport::count (report->converted, r.pluginName);
    }

    bool isControllerPlugin (const std::string& name)
    {
        static const char* const names[] = { "Ezadon", "Rurodi DLV", "Control Surface", "Rurodi X-Y Controller",
                                             "Rurodi Notebook", "Rurodi Notebook 2", "Rurodi Peak Controller",
                                             "Rurodi Formula Controller" };
        return std::any_of (std::begin (names), std::end (names), [&] (const char* n) { return name == n; });
    }

    void importMixer (DrpImportContext& context)
    {
        const auto& project = context.project;
        auto& song = context.song;
        auto* report = context.report();
        int count = project.mixerTrackCount < 3 ? 16 : project.mixerTrackCount - 2;
        for (const auto& c : song.channels)
            count = std::max (count, (int) c.mixer);
        song.mixer = makeMixerInserts (std::min (count, maxInsertIndex));
        const auto inserts = (int) song.mixer.size();
        const auto sidechainSources = drSidechainSources (project.inserts);

        for (const auto& dr : project.inserts)
        {
            if (dr.index < 0 || dr.index >= inserts)
                continue;
            auto& insert = song.mixer[(size_t) dr.index];
            if (dr.index >= 1 && ! dr.name.empty())
                insert.name = dr.name;

            for (const auto& r : dr.slots)
            {
                if ((int) insert.effects.size() >= Insert::maxEffects)
                    break;
                std::optional<EffectSlot> slot;
                if (isPatcherPlugin (r.pluginName))
                {
                    // A Patcher that does not read falls back to the ordinary conversion.
                    context.patcherSidechain = -1;
                    if (auto doc = context.convertPatcher (r.state, nullptr))
                    {
                        slot = initEffectSlot (EffectKind::patcher);
                        slot->patcher = std::move (*doc);
                        slot->sidechain = context.patcherSidechain;
                    }
                }
                if (! slot)
                    slot = importSlot (r, song.bpm);
                if (! slot)
                {
                    if (report != nullptr && ! isControllerPlugin (r.pluginName))
                        DrpImportReport::count (report->effectsLeftOut, r.pluginName == wrapperName ? unreadableWrapper : r.pluginName);
                    continue;
                }
                if (r.wrapperFlags >= 0)
                    slot->idleBypass = ((r.wrapperFlags >> 5) & 1) != 0;
                if (r.index >= 0 && r.index <= 9)
                    slot->row = r.index;
                // The envelopes follow song positions in the project's own tick unit.
                if (slot->kind == (std::uint8_t) EffectKind::gozoBeat)
                    gozobeat::setStateValue (slot->state, project.ppq > 0 ? project.ppq : gozobeat::defaultTicksPerBeat);
                if (slot->kind != (std::uint8_t) EffectKind::plugin)
                {
                    slot->drOrigin.name = r.pluginName;
                    slot->drOrigin.state = r.state;
                    slot->drOrigin.print = 0;
                }
                noteDrEffectApproximation (report, r.pluginName, *slot);
                linkDrSlot (r, *slot, dr, inserts, sidechainSources, context.options);
                context.slotIndexByDrSlot[{ dr.index, r.index }] = { (std::int32_t) insert.effects.size(), r.pluginName };
                insert.effects.push_back (std::move (*slot));
            }
        }
    }

    void applySongSettings (const drp::Project& project, Song& song)
    {
        song.bpm = project.tempo > 0.0 ? std::clamp (project.tempo, minTempo, maxTempo) : 140.0;
        song.performanceMode = project.performanceMode;
        song.autoCrossfades = project.autoCrossfades;
        song.beatsPerBar = std::clamp (project.timeSigNumerator, 1, 32);
        song.swing = std::clamp (project.swing / 128.0f, 0.0f, 1.0f);
        song.playTruncatedNotes = project.playTruncatedNotes;
        song.fastDeclick = project.fastDeclick;
        song.panLaw = project.panLaw == 2 || project.panLaw == 3 ? 1 : 0;
        song.autoPdc = project.delayCompensation;
        song.compensateAutomations = project.compensateAutomations;
        song.timeSettings = project.signatureTimeSettings ? 1 : 0;
        if (project.hasScale)
        {
            song.scaleRoot = project.scaleRoot >= -3 && project.scaleRoot <= 255 ? project.scaleRoot : -2;
            song.scale = std::clamp (project.scale, 0, 11);
        }
        song.dataFolder = project.dataPath;
        song.masterPitch = (float) std::clamp (project.mainPitch, -1200, 1200);
        song.channelGroups = project.groupNames;

        auto& info = song.info;
        info.title = project.title;
        info.author = project.artists;
        info.genre = project.genre;
        info.url = project.url;
        info.comments = project.comments;
        std::replace (info.comments.begin(), info.comments.end(), '\r', '\n');
        info.showOnOpen = project.showInfo;
        info.created = drDateToUnix (project.createdAt);
        const double days = std::isfinite (project.workTime) ? std::clamp (project.workTime, 0.0, 36500.0) : 0.0;
        info.workSeconds = days * 86400.0;
    }
} // namespace

double drDateToUnix (double drDate)
{
    constexpr double unixEpoch = 25569.0, lastDay = 2958466.0;
    if (! (drDate > unixEpoch && drDate < lastDay))
        return 0.0;
    const double x = (drDate - unixEpoch) * 86400.0;
    const double whole = std::floor (x);
    const auto seconds = (std::time_t) whole;
    std::tm calendar {};
    if (gmtime_r (&seconds, &calendar) == nullptr)
        return x;
    calendar.tm_isdst = -1; // DR stores local time without saying whether summer time applied
    const std::time_t local = std::mktime (&calendar);
    if (local == (std::time_t) -1)
        return x;
    return x - whole + (double) local;
}

Song importDrp (const drp::Project& project, const DrpImportOptions& options)
{
    Song song;
    DrpImportContext context (project, options, song);
    applySongSettings (project, song);
    PatcherContext patchers;
    patchers.options = &options;
    patchers.project = &project;
    patchers.tempo = song.bpm;
    patchers.sidechainInsert = &context.patcherSidechain;
    context.convertPatcher = makePatcherConversion (patchers);
    patchers.self = &context.convertPatcher;
    if (options.report != nullptr)
        options.report->fileWarnings.insert (options.report->fileWarnings.end(), project.warnings.begin(), project.warnings.end());

    for (const auto& dr : project.channels)
    {
        if (dr.type == 5) // automation clips become automations, not channels
            continue;
        context.channelIndexByDrId.try_emplace (dr.number, (std::int32_t) song.channels.size());
        // A Patcher plays as a patcher channel when it holds something that takes notes; then
        // the report does not list it among the generators played otherwise.
        auto doc = isPatcherPlugin (dr.pluginName) ? context.convertPatcher (dr.pluginState, &dr) : std::nullopt;
        if (doc && std::none_of (doc->nodes.begin(), doc->nodes.end(), [] (const PatchNode& n) { return n.kind == PatchNode::channelNode; }))
            doc.reset();
        auto quiet = options;
        if (doc)
            quiet.report = nullptr;
        song.channels.push_back (importChannel (dr, song.bpm, doc ? quiet : options));
        if (doc)
        {
            song.channels.back().instrument = (std::uint8_t) InstrumentKind::patcher;
            song.channels.back().patcher = std::move (*doc);
        }
    }

    importMixer (context);
    numberChorusInstances (song); // copies of one chorus must not move or hiss in step
    drpimport::importPatterns (context);
    drpimport::importAutomationClips (context);
    drpimport::importControllerLinks (context);
    const auto* tracks = drpimport::importArrangements (context);
    drpimport::importPlaylistTracks (context, tracks);

    if (song.patterns.empty())
    {
        Pattern first;
        first.name = "Pattern 1";
        song.patterns.push_back (std::move (first));
    }
    drpimport::chooseCurrentPattern (context);
    song.forEachClipList ([&song] (std::vector<Clip>& clips) { updateAutoCrossfades (clips, song.autoCrossfades); });
    drpexport::stampDrOrigins (song); // an imported DR plugin left unchanged is exported as it came
    return song;
}
} // namespace kelv
