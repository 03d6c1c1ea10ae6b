#pragma once

#include "model/PatcherDoc.h"
#include "model/PluginRef.h"

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace kelv
{
/** One key/velocity zone of a multi-sample channel. */
struct SampleZone
{
    std::string sample;
    std::int32_t rootKey = 60;
    std::int32_t lowKey = 0;
    std::int32_t highKey = 127;
    std::int32_t lowVelocity = 0;
    std::int32_t highVelocity = 127;
    float tune = 0.0f;
    float gain = 1.0f;
    std::int64_t start = 0;
    std::int64_t end = 0;
    std::uint8_t loop = 0;

    bool operator== (const SampleZone&) const = default;
};

/** Cutoff or pitch modulation envelope. Times are limited to 0..50 with `unit`, else 0..20. */
struct ModEnvelope
{
    float amount = 0.0f;
    float time1 = 0.0f;
    float time2 = 0.0f;
    float time3 = 0.3f;
    float sustain = 0.0f;
    float release = 0.2f;
    bool unit = false;

    bool operator== (const ModEnvelope&) const = default;
};

struct ModLfo
{
    float amount = 0.0f;
    float period = 0.5f;
    bool option = false;
    std::int32_t shape = 0; // 0 sine, 1 triangle, 2 pulse
    float delay = 0.0f;
    float fadeIn = 0.0f;
    bool beats = false;
    bool global = false;

    bool operator== (const ModLfo&) const = default;
};

/** Effects applied once to a sampler channel's sample, in imported value scales. */
struct PrecomputeSettings
{
    bool removeDc = false;
    bool normalize = false;
    bool reversePolarity = false;
    bool fadeStereo = false;
    bool swapStereo = false;
    std::int32_t fadeIn = 0;
    std::int32_t fadeOut = 0;
    std::int32_t crossfade = 0;
    std::int32_t trim = 0;
    bool pingPong = false;
    std::int32_t boost = 0;
    std::int32_t eq = 128;
    std::int32_t ringMix = 0;
    std::int32_t ringFreq = 128;
    std::int32_t stereoDelay = 2048;
    std::int32_t cutoff = 1024;
    std::int32_t resonance = 0;
    std::int32_t reverb = 0;
    std::int32_t reverbType = 1;
    std::int32_t pogo = 256;
    bool clip = false;

    bool operator== (const PrecomputeSettings&) const = default;
};

struct SamplerSettings
{
    float pitch = 0.0f;
    float attack = 0.0f;
    float decay = 0.0f;
    float sustain = 1.0f;
    float release = 0.0f;
    bool reverse = false;
    bool cut = false;
    float stretchBeats = 0.0f;
    bool keepPitch = false;
    std::int32_t stretchMethod = 0;
    float regionStart = 0.0f;
    float regionEnd = 1.0f;
    float startOffset = 0.0f;
    std::vector<float> slices;
    bool porta = false;
    float portaTime = 0.125f;
    float cutoff = 20000.0f;
    float resonance = 0.0f;
    std::int32_t filterType = 0;
    float gainDb = 0.0f;
    ModEnvelope filterEnv;
    ModEnvelope pitchEnv;
    std::array<ModLfo, 4> lfos {}; // pan, volume, cutoff, pitch
    std::vector<std::int32_t> drVolumeEnvelope;
    std::vector<std::int32_t> drChannel;
    PrecomputeSettings precomputed;
    bool useLoopPoints = true;
    bool drVelocityLaw = false;
    std::int32_t declickMode = 0;

    bool operator== (const SamplerSettings&) const = default;

    /** Knob row 0..7 (attack .. region end) in 0..1 form; 0 for other rows. */
    float normalizedValue (int row) const noexcept;
    /** Writes knob row 0..7 from its 0..1 form and returns the value written (0 for other rows). */
    float setNormalizedValue (int row, float x);
};

struct SynthOsc
{
    std::uint8_t wave = 2; // 0 sine, 1 triangle, 2 saw, 3 square, 4 noise, 5 harmonics
    std::int32_t octave = 0;
    float cents = 0.0f;
    float level = 0.0f;
    std::int32_t semitones = 0;
    float pan = 0.0f;

    bool operator== (const SynthOsc&) const = default;
};

struct SynthSettings
{
    static constexpr int numHarmonics = 256;

    std::array<SynthOsc, 3> osc { SynthOsc { 2, 0, 0.0f, 1.0f, 0, 0.0f }, SynthOsc {}, SynthOsc {} };
    float attack = 0.005f;
    float decay = 0.3f;
    float sustain = 1.0f;
    float release = 0.25f;
    float cutoff = 2500.0f;
    float resonance = 0.0f;
    std::int32_t filterType = 0; // 0 low-pass, 1 band-pass, 2 high-pass, 3 notch
    bool ladder = false;
    std::int32_t chorus = 0;
    float stereoTremolo = 0.0f;
    float vibratoCents = 0.0f;
    float keyTrack = 0.0f;
    float sweep = 0.0f;
    float sweepTime = 0.1f;
    std::array<float, 3> bands { 1.0f, 1.0f, 1.0f };
    std::array<float, numHarmonics> spectrum {};
    std::array<float, numHarmonics> spectrumPhase {};
    std::array<float, numHarmonics> spectrumDecay {};
    std::array<float, numHarmonics> spectrumTarget {};
    ModEnvelope filterEnv;
    ModEnvelope pitchEnv;
    std::array<ModLfo, 4> lfos {};
    bool mono = false;
    bool porta = false;
    float portaTime = 0.125f;
    bool am = false;
    bool ring = false;
    float fmIndex = 0.0f;
    float fmDecay = 0.0f;
    float fmThird = 1.0f;

    bool operator== (const SynthSettings&) const = default;
};

struct ArpSettings
{
    std::int32_t direction = 0; // 0 off, 1 up, 2 down, 3 up and down, 4 random, 5 up and down (sticky)
    std::int32_t range = 1;
    float time = 0.25f;
    float gate = 0.5f;
    std::int32_t repeat = 1;
    std::int32_t octaveRepeat = 1;
    std::vector<std::int32_t> chord;
    bool chordSustain = true;
    bool slide = false;

    bool operator== (const ArpSettings&) const = default;
};

struct EchoSettings
{
    float feed = 0.0f;
    float pan = 0.0f;
    float pitch = 0.0f;
    float modX = 0.0f;
    float modY = 0.0f;
    std::int32_t echoes = 4;
    float time = 0.75f;
    bool pingPong = false;
    bool fatMode = false;

    bool operator== (const EchoSettings&) const = default;
};

struct TrackingSettings
{
    std::int32_t mid = 60;
    float pan = 0.0f;
    float modX = 0.0f;
    float modY = 0.0f;

    bool operator== (const TrackingSettings&) const = default;
};

struct MiscSettings
{
    float shift = 0.0f;
    float gate = 0.0f;
    bool fullPorta = true;
    bool mono = false;
    bool porta = false;
    float portaTime = 0.125f;
    EchoSettings echo;
    TrackingSettings velocityTracking { 100 };
    TrackingSettings keyTracking { 60 };
    std::int32_t pitchRange = 2;
    bool mainPitch = true;
    std::int32_t rootNote = 60;
    bool addToKey = false;
    float fineTune = 0.0f;

    bool operator== (const MiscSettings&) const = default;
};

struct LayerSettings
{
    std::vector<std::int32_t> children;
    bool random = false;
    bool crossfade = false;
    bool sequential = false;
    float fade = 0.0f;

    bool operator== (const LayerSettings&) const = default;
};

struct LoopSprouterLink
{
    std::int32_t pattern = -1;
    std::string label;
    std::string category;
    bool locked = false;

    bool operator== (const LoopSprouterLink&) const = default;
};

/** One channel of the channel deck. A plain value: default construction draws a new runtime
    `instanceId`, copies keep it. */
struct ChannelDef
{
    std::string name;
    std::uint8_t instrument = 4; // kelv::InstrumentKind, 4 = synth
    float volume = 0.78f;
    float pan = 0.0f;
    bool muted = false;
    std::string sample;
    std::vector<SampleZone> zones;
    std::int32_t mixer = 0;
    std::int32_t maxPolyphony = 0;
    PluginRef plugin;
    std::vector<std::uint8_t> controllerState;
    std::vector<float> modelParams;
    std::vector<std::uint8_t> pluginState;
    SamplerSettings samplerSettings;
    SynthSettings synthSettings;
    float swingMix = 1.0f;
    ArpSettings arp;
    std::int32_t cut = 0;
    std::int32_t cutBy = 0;
    std::uint32_t colour = 0;
    std::int32_t group = -1;
    PatcherDoc patcher;
    MiscSettings misc;
    std::map<std::int32_t, std::string> keyLabels;
    bool ghostHidden = false;
    bool soloLock = false;
    std::int32_t keyRegionLow = 0;
    std::int32_t keyRegionHigh = 127;
    LayerSettings layer;
    std::string receiveFrom;
    std::int32_t receiveChannel = 0;
    std::uint64_t uid = 0;
    std::vector<StandIn> standIns;
    std::int32_t icon = 0;
    LoopSprouterLink loopSprouter;
    DrOrigin drOrigin;
    std::uint64_t instanceId; // runtime id, never saved

    ChannelDef();

    /** Every member but instanceId, in declaration order; floats exactly (NaN never equal). */
    bool operator== (const ChannelDef& other) const;

    /** The volume at which an audio-clip channel plays a clip of gain 1 at the file's own level:
        the clip player raises gain-1 clips by 1 / powerCurve11 (0.78125), this volume lowers them back. */
    static constexpr float unityClipVolume = 0.78125f;

    /** Kinds without voice settings (audio clip, controller, vesp, rurodidance, MIDI out,
        layer .. videoplayer). */
    static bool kindHasVoiceSettings (int kind) noexcept;

    bool monoAvailable() const noexcept;
    bool portaAvailable() const noexcept;
    bool monoEnabled() const noexcept;
    void setMono (bool on) noexcept;
    bool portaEnabled() const noexcept;
    float portaTime() const noexcept;
    /** Sets portamento in every block; the time is clamped to 0..4 beats. */
    void setPorta (bool on, float time) noexcept;
    bool cutsItself() const noexcept;
    /** Puts the channel in its own cut group (channelIndex + 1000) or clears it; returns the group. */
    int setCutsItself (int channelIndex, bool on) noexcept;

    /** The channel volume as a gain (the power curve: 0.78 gives about 0.549). */
    float volumeGain() const noexcept;
    /** Cents a layer adds to the notes it passes on: the sampler pitch less the root-note shift. */
    float pitchOffsetCents() const noexcept;
    /** Moves the root note to a key: a sampler keeps its sound's pitch by moving its pitch (within
        two octaves) and returns the semitones moved; other kinds take the key and return it. */
    int moveRootNote (int key) noexcept;
};

/** "--" for no group, "self" for the channel's own group, else the number. */
std::string cutGroupLabel (int group, int channelIndex);
} // namespace kelv
