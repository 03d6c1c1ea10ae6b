#include "io/ProjectFile.h"
#include "io/ProjectJson.h"

namespace kelv::ProjectFile
{
using namespace pjson;

namespace
{
    bool isZero (float v) { return v == 0.0f; }

    void envelopeToJson (Object& o, const char* key, const ModEnvelope& e)
    {
        if (e.amount == 0.0f)
            return;
        auto a = newArray();
        for (float x : { e.amount, e.time1, e.time2, e.time3, e.sustain, e.release })
            push (a, asIs (x));
        if (e.unit)
            push (a, 1);
        o.setProperty (key, a);
    }

    void envelopeFromJson (const juce::var& value, float bound, ModEnvelope& e)
    {
        const int n = size (value);
        if (n != 6 && n != 7)
            return;
        e.unit = n == 7 && toInt64 (at (value, 6)) > 0;
        const float limit = e.unit ? 50.0f : 20.0f;
        e.amount = clampNarrow (toDouble (at (value, 0)), -bound, bound);
        e.time1 = clampNarrow (toDouble (at (value, 1)), 0.0f, limit);
        e.time2 = clampNarrow (toDouble (at (value, 2)), 0.0f, limit);
        e.time3 = clampNarrow (toDouble (at (value, 3)), 0.0f, limit);
        e.sustain = clampNarrow (toDouble (at (value, 4)), 0.0f, 1.0f);
        e.release = clampNarrow (toDouble (at (value, 5)), 0.0f, limit);
    }

    juce::var filterArray (float cutoff, float resonance, int type)
    {
        auto a = newArray();
        push (a, asIs (cutoff));
        push (a, asIs (resonance));
        push (a, type);
        return a;
    }

    bool readFilter (const juce::var& f, float& cutoff, float& resonance, std::int32_t& type)
    {
        if (size (f) < 2)
            return false;
        cutoff = clampNarrow (toDouble (at (f, 0)), 20.0f, 20000.0f);
        resonance = clampNarrow (toDouble (at (f, 1)), 0.0f, 1.0f);
        type = size (f) >= 3 ? (std::int32_t) clampI (toInt64 (at (f, 2)), 0, 3) : 0;
        return true;
    }

    juce::var intList (const std::vector<std::int32_t>& values)
    {
        auto a = newArray();
        for (auto v : values)
            push (a, v);
        return a;
    }

    bool anyNonZero (const std::array<float, SynthSettings::numHarmonics>& values)
    {
        return std::any_of (values.begin(), values.end(), [] (float v) { return ! isZero (v); });
    }

    void readSpectrum (const juce::var& o, const char* key, std::array<float, SynthSettings::numHarmonics>& out, float lo, float hi)
    {
        const auto pieces = splitFloats (textOr (o, key), out.size());
        for (size_t i = 0; i < pieces.size(); ++i)
            out[i] = clampNarrow (pieces[i], lo, hi);
    }

    std::string bandsText (const std::array<float, 3>& bands)
    {
        std::string out;
        char buffer[32];
        for (size_t i = 0; i < bands.size(); ++i)
        {
            std::snprintf (buffer, sizeof (buffer), "%g", std::isfinite (bands[i]) ? (double) bands[i] : 0.0);
            if (i > 0)
                out += ' ';
            out += buffer;
        }
        return out;
    }
} // namespace

void envelopesToJson (juce::DynamicObject& o, const ModEnvelope& cutoff, const ModEnvelope& pitch)
{
    envelopeToJson (o, "filterEnv", cutoff);
    envelopeToJson (o, "pitchEnv", pitch);
}

void envelopesFromJson (const juce::var& o, ModEnvelope& cutoff, ModEnvelope& pitch)
{
    envelopeFromJson (get (o, "filterEnv"), 10.0f, cutoff);
    envelopeFromJson (get (o, "pitchEnv"), 48.0f, pitch);
}

void lfosToJson (juce::DynamicObject& o, const std::array<ModLfo, 4>& lfos)
{
    auto list = newArray();
    for (int i = 0; i < 4; ++i)
    {
        const auto& l = lfos[(size_t) i];
        if (l.amount == 0.0f)
            continue;
        auto a = newArray();
        push (a, i);
        push (a, asIs (l.amount));
        push (a, asIs (l.period));
        push (a, l.beats);
        push (a, l.shape);
        push (a, asIs (l.delay));
        push (a, asIs (l.fadeIn));
        push (a, l.global);
        if (l.option)
            push (a, true);
        push (list, a);
    }
    if (size (list) > 0)
        o.setProperty ("lfo", list);
}

void lfosFromJson (const juce::var& o, std::array<ModLfo, 4>& lfos)
{
    const auto* entries = array (get (o, "lfo"));
    if (entries == nullptr)
        return;
    for (const auto& e : *entries)
    {
        const int n = size (e);
        if (n < 7)
            continue;
        const auto index = toInt64 (at (e, 0));
        if (index < 0 || index > 3)
            continue;
        auto& l = lfos[(size_t) index];
        l.amount = clampNarrow (toDouble (at (e, 1)), -48.0f, 48.0f);
        l.period = clampNarrow (toDouble (at (e, 2)), 0.005f, 64.0f);
        l.beats = toBool (at (e, 3));
        l.shape = (std::int32_t) clampI (toInt64 (at (e, 4)), 0, 2);
        l.delay = clampNarrow (toDouble (at (e, 5)), 0.0f, 64.0f);
        l.fadeIn = clampNarrow (toDouble (at (e, 6)), 0.0f, 64.0f);
        l.global = n >= 8 && toBool (at (e, 7));
        l.option = n >= 9 && toBool (at (e, 8));
    }
}

juce::var samplerSettingsToJson (const SamplerSettings& s)
{
    auto v = newObject();
    auto& o = obj (v);
    o.setProperty ("pitch", asIs (s.pitch));
    o.setProperty ("attack", asIs (s.attack));
    o.setProperty ("decay", asIs (s.decay));
    o.setProperty ("sustain", asIs (s.sustain));
    o.setProperty ("release", asIs (s.release));
    o.setProperty ("stretchBeats", asIs (s.stretchBeats));
    o.setProperty ("keepPitch", s.keepPitch);
    if (s.stretchMethod != 0)
        o.setProperty ("stretchMethod", s.stretchMethod);
    auto region = newArray();
    push (region, asIs (s.regionStart));
    push (region, asIs (s.regionEnd));
    o.setProperty ("region", region);
    if (s.startOffset > 0.0f)
        o.setProperty ("startOffset", asIs (s.startOffset));
    if (! s.slices.empty())
    {
        auto slices = newArray();
        for (float x : s.slices)
            push (slices, roundF (x, 5));
        o.setProperty ("slices", slices);
    }
    o.setProperty ("reverse", s.reverse);
    o.setProperty ("cut", s.cut);
    if (s.porta)
        o.setProperty ("porta", true);
    if (s.portaTime != 0.125f)
        o.setProperty ("portaTime", asIs (s.portaTime));
    o.setProperty ("filter", filterArray (s.cutoff, s.resonance, s.filterType));
    if (s.gainDb != 0.0f)
        o.setProperty ("gainDb", asIs (s.gainDb));

    const auto& p = s.precomputed;
    const bool writePrecomputed = p.removeDc || p.normalize || p.reversePolarity || p.fadeStereo || p.swapStereo
                                  || p.pingPong || p.fadeIn > 0 || p.fadeOut > 0 || p.crossfade > 0 || p.trim > 0
                                  || p.boost > 0 || p.eq != 128 || p.ringMix != 0 || p.stereoDelay != 2048
                                  || p.cutoff < 1024 || p.resonance > 0 || p.reverb != 0 || p.pogo != 256 || p.clip
                                  || p.ringFreq != 128 || p.reverbType != 1; // kept even while unused
    if (writePrecomputed)
    {
        auto pv = newObject();
        auto& po = obj (pv);
        auto flag = [&] (const char* key, bool on) { if (on) po.setProperty (key, true); };
        auto value = [&] (const char* key, std::int32_t x, std::int32_t d) { if (x != d) po.setProperty (key, x); };
        flag ("removeDc", p.removeDc);
        flag ("normalize", p.normalize);
        flag ("reversePolarity", p.reversePolarity);
        flag ("fadeStereo", p.fadeStereo);
        flag ("swapStereo", p.swapStereo);
        flag ("pingPong", p.pingPong);
        value ("fadeIn", p.fadeIn, 0);
        value ("fadeOut", p.fadeOut, 0);
        value ("crossfade", p.crossfade, 0);
        value ("trim", p.trim, 0);
        value ("boost", p.boost, 0);
        value ("eq", p.eq, 128);
        value ("ringMix", p.ringMix, 0);
        value ("ringFreq", p.ringFreq, 128);
        value ("stereoDelay", p.stereoDelay, 2048);
        value ("cutoff", p.cutoff, 1024);
        value ("resonance", p.resonance, 0);
        value ("reverb", p.reverb, 0);
        value ("reverbType", p.reverbType, 1);
        value ("pogo", p.pogo, 256);
        flag ("clip", p.clip);
        o.setProperty ("precomputed", pv);
    }
    if (! s.useLoopPoints)
        o.setProperty ("useLoopPoints", false);
    if (s.drVelocityLaw)
        o.setProperty ("drVelocityLaw", true);
    if (s.declickMode != 0)
        o.setProperty ("declickMode", s.declickMode);
    if (! s.drVolumeEnvelope.empty())
        o.setProperty ("drVolumeEnvelope", intList (s.drVolumeEnvelope));
    if (! s.drChannel.empty())
        o.setProperty ("drChannel", intList (s.drChannel));
    envelopesToJson (o, s.filterEnv, s.pitchEnv);
    lfosToJson (o, s.lfos);
    return v;
}

void samplerSettingsFromJson (const juce::var& o, SamplerSettings& s)
{
    auto f = [&] (const char* key, double absent, float lo, float hi) { return clampNarrow (doubleOr (o, key, absent), lo, hi); };
    s.pitch = f ("pitch", 0.0, -24.0f, 24.0f);
    s.attack = f ("attack", 0.0, 0.0f, 2.0f);
    s.release = f ("release", 0.0, 0.0f, 4.0f);
    s.decay = f ("decay", 0.0, 0.0f, 10.0f);
    s.sustain = f ("sustain", 1.0, 0.0f, 1.0f);
    const double stretch = doubleOr (o, "stretchBeats", 0.0);
    s.stretchBeats = stretch > 0.0 ? clampNarrow (stretch, 0.0f, 3.0e38f) : 0.0f;
    s.keepPitch = boolOr (o, "keepPitch", false);
    s.stretchMethod = (std::int32_t) clampI (int64Or (o, "stretchMethod", 0), 0, 2);
    if (const auto* slices = array (get (o, "slices")))
        for (const auto& x : *slices)
            s.slices.push_back (clampNarrow (toDouble (x), 0.0f, 1.0f));
    const auto region = get (o, "region");
    if (size (region) == 2)
    {
        s.regionStart = clampNarrow (toDouble (at (region, 0)), 0.0f, 1.0f);
        s.regionEnd = clampNarrow (toDouble (at (region, 1)), 0.0f, 1.0f);
    }
    s.startOffset = f ("startOffset", 0.0, 0.0f, 1.0f);
    s.reverse = boolOr (o, "reverse", false);
    s.cut = boolOr (o, "cut", false);
    s.porta = boolOr (o, "porta", false);
    s.portaTime = f ("portaTime", 0.125, 0.0f, 8.0f);
    s.gainDb = f ("gainDb", 0.0, -24.0f, 24.0f);

    const auto pv = get (o, "precomputed");
    if (pjson::isObj (pv))
    {
        auto& p = s.precomputed;
        auto i = [&] (const char* key, std::int64_t absent, std::int64_t lo, std::int64_t hi)
        { return (std::int32_t) clampI (int64Or (pv, key, absent), lo, hi); };
        p.removeDc = boolOr (pv, "removeDc", false);
        p.normalize = boolOr (pv, "normalize", false);
        p.reversePolarity = boolOr (pv, "reversePolarity", false);
        p.fadeStereo = boolOr (pv, "fadeStereo", false);
        p.swapStereo = boolOr (pv, "swapStereo", false);
        p.pingPong = boolOr (pv, "pingPong", false);
        p.fadeIn = i ("fadeIn", 0, 0, 1024);
        p.fadeOut = i ("fadeOut", 0, 0, 1024);
        p.crossfade = i ("crossfade", 0, 0, 2048);
        p.trim = i ("trim", 0, 0, 32768);
        p.boost = i ("boost", 0, 0, 256);
        p.eq = i ("eq", 128, 0, 256);
        p.ringMix = i ("ringMix", 0, 0, 256);
        p.ringFreq = i ("ringFreq", 128, 0, 256);
        p.stereoDelay = i ("stereoDelay", 2048, 0, 4096);
        p.cutoff = i ("cutoff", 1024, 16, 1024);
        p.resonance = i ("resonance", 0, 0, 640);
        p.reverb = i ("reverb", 0, 0, 256);
        p.reverbType = int64Or (pv, "reverbType", 1) == 0 ? 0 : 1;
        p.pogo = i ("pogo", 256, 0, 512);
        p.clip = boolOr (pv, "clip", false);
    }
    s.useLoopPoints = boolOr (o, "useLoopPoints", true);
    s.drVelocityLaw = boolOr (o, "drVelocityLaw", false);
    s.declickMode = (std::int32_t) clampI (int64Or (o, "declickMode", 0), 0, 5);

    const auto volumeEnvelope = get (o, "drVolumeEnvelope");
    if (size (volumeEnvelope) == 18)
        for (const auto& x : *volumeEnvelope.getArray())
            s.drVolumeEnvelope.push_back (toInt (x));
    const auto drChannel = get (o, "drChannel");
    if (size (drChannel) == 89 || size (drChannel) == 90)
        for (const auto& x : *drChannel.getArray())
            s.drChannel.push_back (toInt (x));

    readFilter (get (o, "filter"), s.cutoff, s.resonance, s.filterType);
    envelopesFromJson (o, s.filterEnv, s.pitchEnv);
    lfosFromJson (o, s.lfos);
}

juce::var synthSettingsToJson (const SynthSettings& s)
{
    auto v = newObject();
    auto& o = obj (v);
    auto osc = newArray();
    for (const auto& x : s.osc)
    {
        auto a = newArray();
        push (a, (int) x.wave);
        push (a, x.octave);
        push (a, asIs (x.cents));
        push (a, asIs (x.level));
        push (a, x.semitones);
        push (a, asIs (x.pan));
        push (osc, a);
    }
    o.setProperty ("osc", osc);
    if (anyNonZero (s.spectrum))
    {
        o.setProperty ("spectrum", text (joinFixed (s.spectrum.data(), s.spectrum.size(), 6)));
        o.setProperty ("spectrumPhase", text (joinFixed (s.spectrumPhase.data(), s.spectrumPhase.size(), 6)));
        if (anyNonZero (s.spectrumDecay))
        {
            o.setProperty ("spectrumDecay", text (joinFixed (s.spectrumDecay.data(), s.spectrumDecay.size(), 4)));
            if (anyNonZero (s.spectrumTarget))
                o.setProperty ("spectrumTarget", text (joinFixed (s.spectrumTarget.data(), s.spectrumTarget.size(), 6)));
        }
    }
    auto adsr = newArray();
    for (float x : { s.attack, s.decay, s.sustain, s.release })
        push (adsr, asIs (x));
    o.setProperty ("adsr", adsr);
    o.setProperty ("filter", filterArray (s.cutoff, s.resonance, s.filterType));
    if (s.ladder)
        o.setProperty ("ladder", true);
    if (s.chorus > 0)
        o.setProperty ("chorus", s.chorus);
    if (s.stereoTremolo > 0.0f)
        o.setProperty ("stereoTremolo", asIs (s.stereoTremolo));
    if (s.vibratoCents > 0.0f)
        o.setProperty ("vibratoCents", asIs (s.vibratoCents));
    if (s.mono)
        o.setProperty ("mono", true);
    if (s.porta)
        o.setProperty ("porta", true);
    if (s.portaTime != 0.125f)
        o.setProperty ("portaTime", asIs (s.portaTime));
    if (s.am)
        o.setProperty ("am", true);
    if (s.ring)
        o.setProperty ("ring", true);
    if (s.keyTrack != 0.0f)
        o.setProperty ("keyTrack", asIs (s.keyTrack));
    if (! (s.bands[0] == 1.0f && s.bands[1] == 1.0f && s.bands[2] == 1.0f))
        o.setProperty ("bands", text (bandsText (s.bands)));
    if (s.sweep > 0.0f)
    {
        o.setProperty ("sweep", asIs (s.sweep));
        o.setProperty ("sweepTime", asIs (s.sweepTime));
    }
    if (s.fmIndex > 0.0f)
    {
        auto fm = newArray();
        push (fm, asIs (s.fmIndex));
        push (fm, asIs (s.fmDecay));
        push (fm, asIs (s.fmThird));
        o.setProperty ("fm", fm);
    }
    envelopesToJson (o, s.filterEnv, s.pitchEnv);
    lfosToJson (o, s.lfos);
    return v;
}

void synthSettingsFromJson (const juce::var& o, SynthSettings& s)
{
    if (const auto* osc = array (get (o, "osc")))
    {
        for (int i = 0; i < 3 && i < osc->size(); ++i)
        {
            const auto& e = osc->getReference (i);
            const int n = size (e);
            if (n < 4)
                continue;
            auto& x = s.osc[(size_t) i];
            x.wave = (std::uint8_t) clampI (toInt64 (at (e, 0)), 0, 5);
            x.octave = (std::int32_t) clampI (toInt64 (at (e, 1)), -3, 3);
            x.cents = clampNarrow (toDouble (at (e, 2)), -100.0f, 100.0f);
            x.level = clampNarrow (toDouble (at (e, 3)), 0.0f, 4.0f);
            x.semitones = 0;
            x.pan = 0.0f;
            if (n >= 6)
            {
                x.semitones = (std::int32_t) clampI (toInt64 (at (e, 4)), -11, 11);
                x.pan = clampNarrow (toDouble (at (e, 5)), -1.0f, 1.0f);
            }
        }
    }
    const auto adsr = get (o, "adsr");
    if (size (adsr) == 4)
    {
        s.attack = clampNarrow (toDouble (at (adsr, 0)), 0.0f, 10.0f);
        s.decay = clampNarrow (toDouble (at (adsr, 1)), 0.0f, 10.0f);
        s.sustain = clampNarrow (toDouble (at (adsr, 2)), 0.0f, 1.0f);
        s.release = clampNarrow (toDouble (at (adsr, 3)), 0.0f, 10.0f);
    }
    if (readFilter (get (o, "filter"), s.cutoff, s.resonance, s.filterType))
    {
        s.ladder = boolOr (o, "ladder", false);
        s.chorus = (std::int32_t) clampI (int64Or (o, "chorus", 0), 0, 3);
        s.stereoTremolo = clampNarrow (doubleOr (o, "stereoTremolo", 0.0), 0.0f, 1.0f);
        s.vibratoCents = clampNarrow (doubleOr (o, "vibratoCents", 0.0), 0.0f, 100.0f);
    }
    s.mono = boolOr (o, "mono", false);
    s.porta = boolOr (o, "porta", false);
    s.portaTime = clampNarrow (doubleOr (o, "portaTime", 0.125), 0.0f, 8.0f);
    s.am = boolOr (o, "am", false);
    s.ring = boolOr (o, "ring", false);
    readSpectrum (o, "spectrum", s.spectrum, -16.0f, 16.0f);
    readSpectrum (o, "spectrumPhase", s.spectrumPhase, -16.0f, 16.0f);
    readSpectrum (o, "spectrumDecay", s.spectrumDecay, 0.0f, 60.0f);
    readSpectrum (o, "spectrumTarget", s.spectrumTarget, 0.0f, 16.0f);
    s.keyTrack = clampNarrow (doubleOr (o, "keyTrack", 0.0), -2.0f, 2.0f);
    const auto bands = splitFloats (textOr (o, "bands"), 4);
    if (bands.size() == 3)
        for (size_t i = 0; i < 3; ++i)
            s.bands[i] = clampNarrow (bands[i], 0.0f, 4.0f);
    s.sweep = clampNarrow (doubleOr (o, "sweep", 0.0), 0.0f, 200.0f);
    s.sweepTime = clampNarrow (doubleOr (o, "sweepTime", 0.1), 0.0005f, 30.0f);
    const auto fm = get (o, "fm");
    if (size (fm) >= 3)
    {
        s.fmIndex = clampNarrow (toDouble (at (fm, 0)), 0.0f, 16.0f);
        s.fmDecay = clampNarrow (toDouble (at (fm, 1)), 0.0f, 30.0f);
        s.fmThird = clampNarrow (toDouble (at (fm, 2)), 0.0f, 1.0f);
    }
    envelopesFromJson (o, s.filterEnv, s.pitchEnv);
    lfosFromJson (o, s.lfos);
}
} // namespace kelv::ProjectFile
