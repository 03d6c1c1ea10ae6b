// The spine of the DR export: the conversion order, the project-wide settings, the fingerprints
// of imported DR plugins and the names DO Rodive knows channels by.
#include "io/drp/DrpExportConverter.h"

#include "fx/EffectDescriptors.h"
#include "instruments/InstrumentKind.h"
#include "instruments/ThreeOscState.h"

#include <cstring>

namespace kelv::drpexport
{
namespace
{
    struct Fingerprint
    {
        std::uint64_t h = 0x14650fb0739d0383ull;

        void byte (std::uint8_t b) noexcept { h = (h ^ b) * 0x100000001b3ull; }
        void value (std::uint64_t v) noexcept
        {
            for (int i = 0; i < 8; ++i)
                byte ((std::uint8_t) (v >> (8 * i)));
        }
        void real (float x) noexcept
        {
            const double d = (double) x * 10000.0;
            value (std::isfinite (d) ? (std::uint64_t) std::llround (d) : 0);
        }
        template <typename Container>
        void bytes (const Container& data) noexcept
        {
            value ((std::uint64_t) data.size());
            for (auto b : data)
                byte ((std::uint8_t) b);
        }
    };

    /** DO Rodive's generator for a channel kind, and whether its channel carries the sample path. */
    struct NativeRow
    {
        InstrumentKind kind;
        const char* name;
    };

    constexpr NativeRow nativeRows[] = {
        { InstrumentKind::ziveda, "Ziveda" },
        { InstrumentKind::vozude, "Vozude" },
        { InstrumentKind::rur, "RUR" },
        { InstrumentKind::morvane, "Divuriru" },
        { InstrumentKind::zare, "Zare" },
        { InstrumentKind::vivurirer, "VivuRirer" },
        { InstrumentKind::ri10, "Rurodi RI10" },
        { InstrumentKind::zivero, "Zivero" },
        { InstrumentKind::dazovuv, "DazOvuv" },
        { InstrumentKind::zurikick, "Zevev Avez" },
        { InstrumentKind::dizavuzu, "DizaVuzu" },
        { InstrumentKind::vexic, "Diziz Edazevave" },
        { InstrumentKind::threeosc, "3d Oda" },
        { InstrumentKind::dodarar, "Dodarar" },
        { InstrumentKind::tranzirabass, "Darazadevo Zide" },
        { InstrumentKind::redizivo, "RedIzivo" },
        { InstrumentKind::vesp, "Vida" },
        { InstrumentKind::plucked, "Zavuvov!" },
        { InstrumentKind::zevadez, "ZevaDez" },
        { InstrumentKind::zezad, "Zezad" },
        { InstrumentKind::drkeys, "RO Reve" },
        { InstrumentKind::zizuzuroza, "Rurodi Zizuzuroza" },
        { InstrumentKind::rezuvir, "Rezuvir" },
        { InstrumentKind::vayler, "DO Vidori" },
        { InstrumentKind::rurodidance, "Rurodi Dance" },
        { InstrumentKind::verowave, "VeroWave" },
        { InstrumentKind::midiOut, "MIDI Out" },
        { InstrumentKind::dashboard, "Dashboard" },
        { InstrumentKind::voltage, "Rurodi Voltage Controller" },
        { InstrumentKind::videoplayer, "Rurodi Video Player" },
        { InstrumentKind::ziverooxu, "Dareri Zor" },
        { InstrumentKind::waverover, "Vora Zerezediv" },
    };

    const char* nativeName (std::uint8_t kind) noexcept
    {
        for (const auto& row : nativeRows)
            if ((std::uint8_t) row.kind == kind)
                return row.name;
        return nullptr;
    }

    /** Turns the pattern blocks of every arrangement into pattern clips; the number made. */
    int blocksToClipsAllArrangements (Song& song)
    {
        int made = 0;
        const int current = song.currentArrangement;
        for (int i = 0; i < (int) song.arrangements.size(); ++i)
        {
            song.switchArrangement (i);
            if (song.blocks.empty())
                continue;
            auto clips = song.patternBlockClips();
            for (auto& c : clips)
                c.track = std::max (c.track, 0);
            made += (int) clips.size();
            song.playlist.insert (song.playlist.end(), clips.begin(), clips.end());
            std::stable_sort (song.playlist.begin(), song.playlist.end(), [] (const Clip& a, const Clip& b) { return a.start < b.start; });
            song.blocks.clear();
        }
        song.switchArrangement (current);
        song.patternBlocks = false;
        return made;
    }
} // namespace

//==============================================================================
std::uint64_t channelPrint (const ChannelDef& c)
{
    Fingerprint f;
    f.value (c.instrument);
    f.bytes (c.pluginState);
    f.bytes (c.controllerState);
    f.value ((std::uint64_t) c.modelParams.size());
    for (auto p : c.modelParams)
        f.real (p);
    f.value ((std::uint64_t) c.zones.size());
    f.value ((std::uint64_t) c.samplerSettings.slices.size());
    f.bytes (c.plugin.id);
    return f.h;
}

std::uint64_t slotPrint (const EffectSlot& s)
{
    Fingerprint f;
    f.value (s.kind);
    if (s.kind != (std::uint8_t) EffectKind::plugin)
    {
        const auto n = std::min<size_t> (describeNativeEffect ((EffectKind) s.kind).params.size(), EffectSlot::numParams);
        for (size_t i = 0; i < n; ++i)
            f.real (s.params[i]);
    }
    f.bytes (s.state);
    f.value ((std::uint64_t) s.branches.size());
    f.value ((std::uint64_t) s.patcher.nodes.size());
    return f.h;
}

void stampDrOrigins (Song& song)
{
    for (auto& c : song.channels)
        if (! c.drOrigin.name.empty())
            c.drOrigin.print = channelPrint (c);
    for (auto& insert : song.mixer)
        for (auto& s : insert.effects)
            if (! s.drOrigin.name.empty())
                s.drOrigin.print = slotPrint (s);
}

std::string drPluginNameFor (const ChannelDef& channel)
{
    if (! channel.drOrigin.name.empty() && channel.drOrigin.print == channelPrint (channel))
        return channel.drOrigin.name;
    if (channel.instrument == (std::uint8_t) InstrumentKind::layer)
        return "Layer";
    if (const char* name = nativeName (channel.instrument))
        if (channel.instrument == (std::uint8_t) InstrumentKind::threeosc || ! channel.pluginState.empty())
            return name;
    return {};
}

bool slotHasDrEquivalent (const EffectSlot& slot, const Options& options)
{
    if (slot.substituteFor.foreign.format != 0)
        return true;
    if (slot.kind == (std::uint8_t) EffectKind::plugin)
    {
        if (slot.plugin.foreign.format != 0)
            return true;
        return options.foreignFor && options.foreignFor (slot.plugin).has_value();
    }
    if (! slot.drOrigin.name.empty() && slot.drOrigin.print == slotPrint (slot))
        return true;
    return options.kelvOnly == KelvOnly::nearestDrPlugin && slot.kind == (std::uint8_t) EffectKind::limiter;
}

std::string instrumentDisplayName (std::uint8_t kind)
{
    switch ((InstrumentKind) kind)
    {
        case InstrumentKind::kick: return "Tavlen Kick";
        case InstrumentKind::snare: return "Tavlen Snare";
        case InstrumentKind::hat: return "Tavlen Hat";
        case InstrumentKind::clap: return "Tavlen Clap";
        case InstrumentKind::synth: return "Tavlen Synth";
        case InstrumentKind::sampler: return "Sampler (multi-sample / slices)";
        case InstrumentKind::controller: return "Envelope Controller";
        case InstrumentKind::patcher: return "Patcher";
        case InstrumentKind::soundfont: return "Tavlen Soundfont";
        case InstrumentKind::nfx: return "NFX note processor";
        default: return "instrument";
    }
}

std::string channelLabel (const ChannelDef& channel, int index)
{
    return "Channel " + std::to_string (index + 1) + " '" + channel.name + "'";
}

std::vector<std::uint8_t> defaultThreeOscState()
{
    // A state that names version 14 and nothing else reads as the default settings; the
    // conversion then adds the default envelope block.
    const std::vector<std::uint8_t> versionOnly { (std::uint8_t) threeosc::stateVersion, 0, 0, 0 };
    return threeosc::fromDrState (versionOnly, {});
}

const std::vector<std::uint8_t>& defaultLimiterState()
{
    static const std::vector<std::uint8_t> state {
        0x07, 0x00, 0x00, 0x00, 0xe8, 0x03, 0x00, 0x00, 0xe8, 0x03, 0x00, 0x00, 0xe8, 0x03, 0x00, 0x00,
        0x5b, 0x04, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x88, 0x13, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00,
        0x42, 0x0b, 0x00, 0x00, 0xe8, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
        0x00, 0x00, 0x00, 0x00, 0x0a, 0x1a, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x8a, 0x02, 0x00, 0x00,
        0xe8, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x5b, 0x10, 0x00, 0x00, 0xe8, 0x03, 0x00, 0x00,
        0xe8, 0x03, 0x00, 0x00, 0xe8, 0x03, 0x00, 0x00, 0x5b, 0x04, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00,
        0x88, 0x13, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x42, 0x0b, 0x00, 0x00, 0xe8, 0x03, 0x00, 0x00,
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x0a, 0x1a, 0x00, 0x00,
        0x01, 0x00, 0x00, 0x00, 0x8a, 0x02, 0x00, 0x00, 0xe8, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
        0x5b, 0x10, 0x00, 0x00, 0x32, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x01, 0x01, 0x01,
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    };
    return state;
}

//==============================================================================
drp::Project buildProject (const Song& source, const Options& options, dorodive::Written& written)
{
    Song song = source;
    if (song.usesPatternBlocks())
    {
        if (const int n = blocksToClipsAllArrangements (song); n > 0)
            written.worthKnowing.push_back ("Pattern Blocks: " + std::to_string (n) + " block(s) written as pattern clips (DR 1026 has no blocks)");
    }
    detail::Converter converter (song, options, written);
    converter.run();
    return std::move (converter.project);
}

ByteVector exportDrpBytes (const Song& song, const Options& options, dorodive::Written& written)
{
    const auto project = buildProject (song, options, written);
    return encodeDrp (project, options.target);
}

//==============================================================================
namespace detail
{
    void Converter::run()
    {
        convertSettings();
        convertChannels();
        convertMixer();
        convertPatterns();
        convertAutomations();
        convertInitialValues();
        if (! song->midiLinks.empty())
            written->worthKnowing.push_back ("MIDI controller links stay in KELV (DR keeps them per machine)");
        convertArrangements();
    }

    void Converter::chooseFileTicks()
    {
        if (options->target.ppq > 0)
        {
            ppq = options->target.ppq;
            return;
        }
        bool coarse = true;
        auto check = [&coarse] (std::int64_t v)
        {
            if (v % 10 != 0)
                coarse = false;
        };
        for (const auto& p : song->patterns)
            for (const auto& n : p.notes)
            {
                check (n.position);
                check (n.length);
            }
        auto checkClips = [&] (const std::vector<Clip>& clips)
        {
            for (const auto& c : clips)
            {
                if (c.muted)
                    continue;
                check (c.start);
                if (c.kind == Clip::audioClip && c.speed > 0.0 && c.speed != 1.0)
                    check (std::llround ((double) c.length / c.speed));
                else
                    check (c.length);
            }
        };
        checkClips (song->playlist);
        for (int i = 0; i < (int) song->arrangements.size(); ++i)
            if (i != song->currentArrangement)
                checkClips (song->arrangements[(size_t) i].clips);
        ppq = coarse ? 96 : 960;
    }

    void Converter::convertSettings()
    {
        chooseFileTicks();
        project.ppq = (std::uint16_t) ppq;
        const auto& s = *song;
        project.tempo = s.bpm;
        project.timeSigNumerator = s.beatsPerBar;
        project.swing = roundClamped (s.swing * 128.0, 0, 128);
        project.mainPitch = (std::int32_t) roundAway (s.masterPitch);
        const int patterns = (int) s.patterns.size();
        project.selectedPattern = s.currentPattern < 0 || patterns < 2 ? 1 : 1 + std::clamp (s.currentPattern, 0, patterns - 1);
        project.loopActive = s.mode == 1 ? 1 : 0;
        project.showInfo = s.info.showOnOpen;
        project.currentArrangement = std::max (s.currentArrangement, 0);
        project.playTruncatedNotes = s.playTruncatedNotes;
        project.delayCompensation = s.autoPdc;
        project.compensateAutomations = s.compensateAutomations;
        project.signatureTimeSettings = s.timeSettings == 1;
        project.fastDeclick = s.fastDeclick;
        project.performanceMode = s.performanceMode;
        project.autoCrossfades = s.autoCrossfades;
        project.panLaw = s.panLaw * 2;
        project.dataPath = s.dataFolder;
        project.scaleRoot = s.scaleRoot;
        project.scale = s.scale;
        project.hasScale = true;
        project.title = s.info.title;
        project.artists = s.info.author;
        project.genre = s.info.genre;
        project.url = s.info.url;
        project.comments = s.info.comments;
        if (s.info.created > 0.0)
            project.createdAt = s.info.created / 86400.0 + 25569.0;
        project.workTime = s.info.workSeconds / 86400.0;
        project.groupNames = s.channelGroups;
        if (project.groupNames.empty())
            project.groupNames.push_back ("Unsorted");
        if (s.masterPitch != 0.0f)
            written->exact.push_back ("Main pitch");
        written->exact.push_back ("Tempo, time signature, swing, project info");
    }

    std::int32_t Converter::controlValue (std::uint8_t type, double v)
    {
        v = std::clamp (v, 0.0, 1.0);
        switch (type)
        {
            case AutomationTarget::channelVolume:
            case AutomationTarget::channelPan:
            case AutomationTarget::effectMix: return (std::int32_t) roundAway (v * 12800.0);
            case AutomationTarget::mixerVolume:
            case AutomationTarget::mixerSend: return (std::int32_t) roundAway (v * 16000.0);
            case AutomationTarget::mixerPan: return (std::int32_t) roundAway ((2.0 * v - 1.0) * 6400.0);
            default: return (std::int32_t) roundAway (v * 65536.0);
        }
    }
} // namespace detail
} // namespace kelv::drpexport
