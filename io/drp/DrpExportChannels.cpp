// The channel deck as DR channel records: what each channel becomes and its levels, pitch, time,
// arpeggiator, echo, filter, envelopes and LFOs in DR's integer scales.
#include "io/drp/DrWrapperState.h"
#include "io/drp/DrpExportConverter.h"

#include "instruments/InstrumentKind.h"

namespace kelv::drpexport::detail
{
namespace
{
    constexpr double pi = 3.14159265358979323846;

    bool isKind (const ChannelDef& c, InstrumentKind k) noexcept { return c.instrument == (std::uint8_t) k; }

    void setEnvelopeDefaults (drp::Envelope& e, int k)
    {
        e = drp::Envelope {};
        e.present = true;
        e.enabled = false;
        e.flags = k == 1 ? 4 : 0;
        e.predelay = 100;
        e.attack = 20000;
        e.hold = 20000;
        e.decay = 30000;
        e.sustain = 50;
        e.release = 20000;
    }

    void writeEnvelope (drp::Envelope& e, const ModEnvelope& env, std::int32_t amount)
    {
        if (env.amount == 0.0f)
            return;
        e.enabled = true;
        e.attack = envelopeTime (env.time1);
        e.hold = envelopeTime (env.time2);
        e.decay = envelopeTime (env.time3);
        e.sustain = roundClamped (env.sustain * 128.0, 0, 128);
        e.release = envelopeTime (env.release);
        e.amount = amount;
    }

    void writeLfo (drp::Envelope& e, const ModLfo& lfo, std::int32_t amount)
    {
        if (lfo.amount == 0.0f)
            return;
        const double d = lfo.beats ? 2.0 : 1.0;
        e.lfoAmount = amount;
        e.lfoSpeed = envelopeTime (lfo.period / d);
        e.lfoPredelay = envelopeTime (lfo.delay / d);
        e.lfoAttack = envelopeTime (lfo.fadeIn / d);
        e.lfoShape = std::clamp (lfo.shape, 0, 2);
        e.flags |= (lfo.beats ? 2 : 0) | (lfo.global ? 32 : 0);
    }

    void setRaw (drp::Envelope& e, const std::vector<std::int32_t>& values, size_t first)
    {
        e.present = true;
        for (size_t i = 0; i < 17; ++i)
        {
            const auto v = (std::uint32_t) values[first + i];
            for (size_t b = 0; b < 4; ++b)
                e.raw[i * 4 + b] = (std::uint8_t) (v >> (8 * b));
        }
        e.rawLength = 68;
    }
} // namespace

std::int32_t envelopeTime (double t) noexcept
{
    if (! (t > 0.0))
        return 100;
    return (std::int32_t) std::clamp<std::int64_t> (roundAway (std::log (t / 0.064 + 1.0) * 65536.0 / std::log (1000.0)), 101, 65536);
}

std::int32_t stepTime (double t) noexcept
{
    return (std::int32_t) roundAway (std::log (t * 192.0 * 26.0 / 48.0 + 1.0) * 1024.0 / std::log (27.0));
}

double filterFrequency (int k, double m) noexcept
{
    if (k >= 1 && k <= 5)
        return ((std::pow (51.0, m) - 1.0) * 0.0596 + 0.02) * 44100.0 / (2.0 * pi);
    if (k == 0)
        return m >= 1.0 ? 20000.0 : -7018.732990352584 * std::log (1.0 - std::min (0.999, (std::pow (601.0, m) - 1.0) / 600.0));
    return 20000.0;
}

double knobForFrequency (int k, double target) noexcept
{
    double low = 0.0, high = 1.0;
    for (int i = 0; i < 40; ++i)
    {
        const double mid = (low + high) * 0.5;
        if (target > filterFrequency (k, mid))
            low = mid;
        else
            high = mid;
    }
    return (low + high) * 0.5;
}

void Converter::applySamplerSettings (drp::Channel& r, const ChannelDef& channel)
{
    const auto& s = channel.samplerSettings;
    const auto& pre = s.precomputed;
    r.samplePath = options->samplePath && ! channel.sample.empty() ? options->samplePath (channel.sample) : channel.sample;
    r.fadeStereo = ((pre.fadeStereo ? 1 : 0) + (s.reverse ? 2 : 0) + (pre.clip ? 4 : 0)) | (pre.swapStereo ? 256 : 0);
    r.attack = pre.fadeIn;
    r.decay = pre.fadeOut;
    r.crossfade = pre.crossfade;
    r.trim = pre.trim;
    r.preamp = pre.boost;
    r.fx = pre.eq;
    r.stereoDelay = pre.stereoDelay;
    r.reverb = pre.reverb;
    r.reverbHigh = pre.reverbType;
    r.fx3 = pre.pogo;
    r.removeDc = pre.removeDc;
    r.normalize = pre.normalize;
    r.inverted = pre.reversePolarity;
    r.declickMode = s.declickMode;
    r.fxSine = pre.ringMix;
    r.fxSineHigh = pre.ringFreq;
    r.cutoff = pre.cutoff;
    r.resonance = pre.resonance;
    r.pingPongLoop = pre.pingPong;
    r.samplerFlags = 2 + (s.useLoopPoints ? 8 : 0);
    r.sampleStart = std::clamp ((double) s.regionStart, 0.0, 1.0);
    r.sampleLength = r.sampleStart < 1.0 ? (std::clamp ((double) s.regionEnd, r.sampleStart, 1.0) - r.sampleStart) / (1.0 - r.sampleStart) : 1.0;
    r.sampleOffset = std::clamp ((double) s.startOffset, 0.0, 1.0);
    if (s.stretchBeats > 0.0f)
    {
        r.stretchTime = s.stretchBeats * 192.0f;
        r.stretchMultiplier = 0;
        r.stretchMode = ! s.keepPitch ? 0 : s.stretchMethod == 2 ? 2 : s.stretchMethod == 1 ? 7 : -2;
    }
    if (s.cut && r.cutGroup == 0 && r.cutByGroup == 0)
    {
        r.cutGroup = r.cutByGroup = nextCutGroup++;
    }
}

void Converter::convertChannels()
{
    for (const auto& c : song->channels)
        nextCutGroup = std::max ({ nextCutGroup, c.cut + 1, c.cutBy + 1 });
    for (int i = 0; i < (int) song->channels.size(); ++i)
        convertChannel (i, song->channels[(size_t) i]);
}

void Converter::convertChannel (int i, const ChannelDef& ch)
{
    drp::Channel r;
    const auto label = channelLabel (ch, i);
    const auto& misc = ch.misc;
    const auto& s = ch.samplerSettings;

    // 1-3: identity, group and mixer track
    r.number = i;
    r.name = ch.name;
    r.colour = (std::int32_t) (ch.colour & 0xFFFFFFu);
    r.icon = ch.icon;
    r.enabled = ! ch.muted;
    r.locked = ch.soloLock;
    r.ghostVisible = ! ch.ghostHidden;
    r.groupIndex = ch.group >= 0 && ch.group < (int) project.groupNames.size() ? ch.group : 0;
    const int inserts = (int) song->mixer.size();
    r.insert = std::clamp (ch.mixer, 0, std::max (inserts - 1, 0));

    // 4: volume, with a sampler's gain folded in
    double x = ch.volume;
    const bool samplerLike = isKind (ch, InstrumentKind::sampler) || isKind (ch, InstrumentKind::audioClip);
    if (samplerLike && s.gainDb != 0.0f)
    {
        const float g = std::pow (10.0f, s.gainDb / 20.0f) * (std::pow (11.0f, (float) x) - 1.0f) / 10.0f;
        x = std::clamp (std::log (10.0 * g + 1.0) / std::log (11.0), 0.0, 1.0);
        if (g > 1.0f)
            written->worthKnowing.push_back (label + ": the Sampler's Gain is above DR's channel volume range (capped at 100%)");
    }
    r.hasLevels = true;
    r.volume = roundClamped (x * 12800.0, 0, 12800);
    r.pan = roundClamped (ch.pan * 6400.0 + 6400.0, 0, 12800);

    // 5: pitch and keyboard
    const int root = std::clamp (misc.rootNote, 0, 127);
    const auto cents = (std::int32_t) roundAway ((s.pitch - (60.0 - root)) * 100.0);
    r.pitchShift = cents;
    r.rootNote = root;
    r.fineTune = (std::int32_t) roundAway (misc.fineTune);
    r.paramsWord112 = std::min (std::max ((std::abs (cents) + 99) / 100, misc.pitchRange), 48);
    r.mainPitchEnabled = misc.mainPitch;
    r.addRoot = misc.addToKey;
    if (ch.keyRegionLow > 0 || ch.keyRegionHigh < 127)
    {
        r.keyRegionLow = ch.keyRegionLow;
        r.keyRegionHigh = ch.keyRegionHigh;
    }

    // 6: time, voices, echo, tracking and arpeggiator
    r.swingMix = roundClamped (ch.swingMix * 128.0, 0, 128);
    r.cutGroup = ch.cut;
    r.cutByGroup = ch.cutBy;
    r.maxVoices = std::clamp (ch.maxPolyphony, 0, 128);
    r.slideTime = std::clamp (stepTime (std::max ((double) misc.portaTime, 1.0 / 192.0)), 0, 1660);
    r.mono = misc.mono;
    r.porta = misc.porta;
    r.fullPorta = misc.fullPorta;
    r.shiftDelay = misc.shift > 0.0f ? stepTime (misc.shift) : 0;
    r.timeGate = misc.gate > 0.0f ? std::min (stepTime (misc.gate), 1445) : 1447;
    const auto& echo = misc.echo;
    r.delayFeedback = roundClamped (echo.feed * 12800.0, 0, 25600);
    r.delayPan = roundClamped (echo.pan * 6400.0 + 6400.0, 0, 12800);
    r.delayPitchShift = (std::int32_t) roundAway (echo.pitch);
    r.delayEchoes = echo.echoes;
    r.delayTime = (std::int32_t) roundAway (echo.time * 192.0);
    if (r.delayTime < 2)
        r.delayTime = 1;
    r.delayReso = roundClamped (echo.modX * 128.0 + 128.0, 0, 256);
    r.delayResoHigh = roundClamped (echo.modY * 128.0 + 128.0, 0, 256);
    r.delayFlags = 2 * (echo.pingPong ? 1 : 0) + 4 * (echo.fatMode ? 1 : 0);
    const TrackingSettings* tracks[2] = { &misc.velocityTracking, &misc.keyTracking };
    for (size_t t = 0; t < 2; ++t)
    {
        auto& out = r.tracking[t];
        out.present = true;
        out.middle = tracks[t]->mid;
        out.pan = (std::int32_t) roundAway (tracks[t]->pan * 64.0);
        out.modX = (std::int32_t) roundAway (tracks[t]->modX * 256.0);
        out.modY = (std::int32_t) roundAway (tracks[t]->modY * 256.0);
    }
    r.trackingCount = 2;
    static const std::int32_t directions[6] = { 0, 1, 2, 3, 5, 4 };
    const auto& arp = ch.arp;
    r.arpDirection = directions[std::clamp (arp.direction, 0, 5)];
    r.arpRange = std::clamp (arp.range, 1, 4);
    r.arpTime = arp.time > 0.0f ? stepTime (arp.time) : 0;
    r.arpGate = roundClamped (arp.gate * 48.0, 1, 128);
    r.arpSlide = arp.slide;
    r.arpRepeat = arp.octaveRepeat;
    const bool plainChord = arp.chord.size() == 1 && arp.chord[0] == 0;
    r.arpChord = arp.chordSustain ? (plainChord ? 0 : -1) : -2;
    if (arp.direction > 0 && ! arp.chord.empty() && ! plainChord)
        written->worthKnowing.push_back (label + ": the arpeggiator's chord is written as Auto");

    // 7: filter and envelopes
    if (s.drChannel.size() >= 88)
    {
        for (size_t k = 0; k < 5; ++k)
            setRaw (r.envelopes[k], s.drChannel, k * 17);
        r.filterModX = s.drChannel[85];
        r.filterModY = s.drChannel[86];
        r.filterType = s.drChannel[87];
    }
    else
    {
        if (s.filterType == 0 && s.cutoff >= 19999.0f && s.resonance <= 0.0f)
        {
            r.filterType = 0;
            r.filterModX = 256;
            r.filterModY = 0;
        }
        else
        {
            static const int types[4] = { 1, 2, 3, 4 };
            const int k = types[std::clamp (s.filterType, 0, 3)];
            r.filterType = k;
            r.filterModX = roundClamped (knobForFrequency (k, s.cutoff) * 256.0, 0, 256);
            const double q = 1.0 / std::max (2.0 - 1.9 * s.resonance, 0.05);
            r.filterModY = q <= 0.1 ? 0 : roundClamped (std::log ((q - 0.1) / 0.4 + 1.0) / std::log (51.0) / 0.625 * 256.0, 0, 256);
        }
        for (int k = 0; k < 5; ++k)
            setEnvelopeDefaults (r.envelopes[(size_t) k], k);
        auto& volume = r.envelopes[1];
        volume.enabled = s.attack > 0.0f || s.decay > 0.0f || s.sustain < 1.0f || s.release > 0.0f;
        volume.predelay = 100;
        volume.attack = envelopeTime (s.attack);
        volume.hold = 100;
        volume.decay = envelopeTime (s.decay);
        volume.sustain = roundClamped (s.sustain * 128.0, 0, 128);
        volume.release = envelopeTime (s.release);
        writeEnvelope (r.envelopes[4], s.pitchEnv, roundClamped (s.pitchEnv.amount * 100.0, -2400, 2400));
        if (s.filterEnv.amount != 0.0f)
        {
            const double u = std::clamp (r.filterModX / 256.0, 0.0, 1.0);
            const double target = std::clamp (filterFrequency (r.filterType, u) * std::pow (2.0, (double) s.filterEnv.amount), 20.0, 20000.0);
            const double m = knobForFrequency (r.filterType, target);
            writeEnvelope (r.envelopes[2], s.filterEnv, roundClamped ((m - u) * 128.0, -128, 128));
        }
        writeLfo (r.envelopes[0], s.lfos[0], roundClamped (s.lfos[0].amount * 64.0, -64, 64));
        writeLfo (r.envelopes[1], s.lfos[1], roundClamped (s.lfos[1].amount * 128.0, -128, 128));
        writeLfo (r.envelopes[4], s.lfos[3], roundClamped (s.lfos[3].amount * 100.0, -2400, 2400));
        if (s.drVolumeEnvelope.size() >= 17)
            setRaw (r.envelopes[1], s.drVolumeEnvelope, 0);
    }
    r.envelopeCount = 5;

    // 9: what the channel becomes
    const bool unchangedImport = ! ch.drOrigin.name.empty() && ch.drOrigin.print == channelPrint (ch);
    if (isKind (ch, InstrumentKind::layer))
    {
        r.type = 3;
        r.layerChildren = ch.layer.children;
        r.layerFlags = (ch.layer.random ? 1 : 0) + 2 * (ch.layer.crossfade ? 1 : 0) + 4 * (ch.layer.sequential ? 1 : 0);
        r.paramsWord76 = roundClamped (ch.layer.fade * 256.0, 0, 256);
        written->exact.push_back (label + ": Layer");
    }
    else if (samplerLike && ! unchangedImport)
    {
        const bool sampler = isKind (ch, InstrumentKind::sampler);
        r.type = sampler ? 0 : 4;
        applySamplerSettings (r, ch);
        written->exact.push_back (label + (sampler ? ": Sampler" : ": audio clip"));
    }
    else if (! isKind (ch, InstrumentKind::plugin) && ch.plugin.foreign.format == 0)
    {
        const auto name = drPluginNameFor (ch);
        if (! name.empty())
        {
            r.type = 2;
            r.pluginName = name;
            r.pluginState = unchangedImport && ! ch.drOrigin.state.empty() ? ch.drOrigin.state : ch.pluginState;
            if (r.pluginState.empty() && isKind (ch, InstrumentKind::threeosc))
                r.pluginState = defaultThreeOscState();
            const bool carriesSample = samplerLike || isKind (ch, InstrumentKind::threeosc) || isKind (ch, InstrumentKind::zizuzuroza)
                                       || isKind (ch, InstrumentKind::waverover);
            if (carriesSample)
                r.samplePath = options->samplePath && ! ch.sample.empty() ? options->samplePath (ch.sample) : ch.sample;
            if (samplerLike)
                applySamplerSettings (r, ch);
            written->exact.push_back (label + ": " + name);
        }
        else
        {
            r.type = 0;
            written->dropped.push_back (label + ": " + instrumentDisplayName (ch.instrument) + " (no DR equivalent)");
        }
    }
    else
    {
        r.type = 2;
        std::optional<ForeignPlugin> foreign;
        bool fromOptions = false;
        if (ch.plugin.foreign.format != 0)
            foreign = ch.plugin.foreign;
        else if (options->foreignFor)
        {
            foreign = options->foreignFor (ch.plugin);
            fromOptions = foreign.has_value();
        }
        if (! foreign)
        {
            written->dropped.push_back (label + ": plugin '" + ch.plugin.name + "' (not found)");
        }
        else
        {
            r.pluginName = drp::wrapperPluginName;
            r.pluginState = wrapperState (*foreign, true, fromOptions ? &ch.plugin : nullptr);
            written->exact.push_back (label + ": " + foreign->name + " (Rurodi Wrapper)");
        }
    }
    project.channels.push_back (std::move (r));
}
} // namespace kelv::drpexport::detail
