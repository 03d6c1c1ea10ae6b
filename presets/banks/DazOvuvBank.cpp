// The DazOvuv factory sounds: each patch edits a fresh default state through a small vocabulary
// of parameter writes with the state's own value curves.
#include "presets/banks/DazOvuvBank.h"

#include "presets/banks/PatchPreset.h"

#include "instruments/drgen/dazovuv/DazOvuvState.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kelv::banks
{
namespace
{
    /** Stored values of an envelope time in milliseconds, an LFO rate in hertz, a glide time in
        seconds, a -1..1 amount and a sustain level. */
    float envelopeTime (float ms) { return std::pow (std::clamp ((ms - 5.0f) / 49995.0f, 0.0f, 1.0f), 0.25f); }
    float lfoRate (float hz) { return std::pow (std::clamp (hz / 30.0f, 0.0f, 1.0f), 0.2f); }
    float glideTime (float seconds) { return std::cbrt (seconds); }
    float bipolar (float a) { return (a + 1.0f) * 0.5f; }
    float level (float x) { return std::sqrt (x); }

    /** Osc B tuned to A's pitch. */
    constexpr float unisonSemitones = 0.5052083f;

    enum Param
    {
        oscAShape = 0, oscAWidth = 1, sync = 2, ringMod = 3, oscBShape = 4, oscBWidth = 5, oscBSemitones = 6, oscBDetune = 7,
        balance = 8, noise = 9, modAmount = 10, modAttack = 11, modDecay = 12, modSustain = 13, modRelease = 14, gain = 15,
        cutoff = 18, resonance = 19, keyTracking = 20, velocityTracking = 21, ampAttack = 22, ampDecay = 23, ampSustain = 24,
        ampRelease = 25, lfoAmount = 26, lfoRetrigger = 27, lfoRateParam = 28, unisonDetune = 29, unisonPan = 30, delayOn = 31,
        delayTimeL = 32, delayTimeR = 33, delayFeedback = 34, delayHighCut = 37, delayWet = 38, chorusOn = 39, chorusRate = 40,
        chorusDepth = 41, chorusWet = 42, monoParam = 44, octaver = 45, glide = 46, gateMix = 47, gateSmooth = 48, gateStep1 = 49,
        modDestination = 65, filterMode = 66, lfoDestination = 67, lfoShape = 68, arpMode = 69, arpRange = 70, glideHeld = 72,
        unisonVoices = 75, arpSpeed = 77, gateSpeed = 79, lfoSync = 80
    };

    struct Dazu
    {
        std::vector<std::uint8_t> state = dazOvuvDefaultState();

        void set (int i, float v)
        {
            const auto at = dazOvuvParamOffset (state, i);
            if (at >= 0)
                std::memcpy (state.data() + at, &v, 4);
        }
        void mono (float glideSeconds)
        {
            set (monoParam, 1.0f);
            set (glide, glideTime (glideSeconds));
            set (glideHeld, 0.0f);
        }
        void filter (int mode, float frequency, float q, float keys, float velocity)
        {
            set (filterMode, (float) mode * 0.5f);
            set (cutoff, frequency);
            set (resonance, q);
            set (keyTracking, keys);
            set (velocityTracking, velocity);
        }
        void modEnvelope (int destination, float amount, float attack, float decay, float sustain, float release)
        {
            set (modDestination, (float) destination * 0.25f);
            set (modAmount, bipolar (amount));
            set (modAttack, envelopeTime (attack));
            set (modDecay, envelopeTime (decay));
            set (modSustain, sustain);
            set (modRelease, envelopeTime (release));
        }
        void lfo (int destination, int shape, float amount, float rate)
        {
            set (lfoDestination, (float) destination / 5.0f);
            set (lfoShape, (float) shape * 0.25f);
            set (lfoAmount, bipolar (amount));
            set (lfoRateParam, lfoRate (rate));
            set (lfoSync, 0.0f);
            set (lfoRetrigger, 0.0f);
        }
        void delay (float timeL, float timeR, float feedback, float wet)
        {
            set (delayOn, 1.0f);
            set (delayTimeL, timeL);
            set (delayTimeR, timeR);
            set (delayFeedback, feedback);
            set (delayWet, wet);
            set (delayHighCut, 0.6f);
        }
        void gate (const char (&pattern)[17], float speed, float mix, float smooth)
        {
            for (int k = 0; k < 16; ++k)
                set (gateStep1 + k, pattern[k] == 'x' ? 1.0f : 0.0f);
            set (gateSpeed, speed);
            set (gateMix, mix);
            set (gateSmooth, smooth);
        }

        // Groups written with plain sets, in the order the sound is described.
        void oscA (int shape, float width)
        {
            set (oscAShape, (float) shape);
            set (oscAWidth, shape == 0 ? 1.0f : width);
        }
        void oscB (int shape, float width, float semitones, float detune)
        {
            set (oscBShape, (float) shape);
            set (oscBWidth, shape == 0 ? 1.0f : width);
            set (oscBSemitones, semitones);
            set (oscBDetune, detune);
        }
        void oscillators (int shapeA, float widthA, int shapeB, float widthB, float detune, float mix)
        {
            oscA (shapeA, widthA);
            oscB (shapeB, widthB, unisonSemitones, detune);
            set (balance, mix);
        }
        void unison (float voices, float detune, float pan)
        {
            set (unisonVoices, voices);
            set (unisonDetune, detune);
            set (unisonPan, pan);
        }
        void amp (float attack, float decay, float sustain, float release)
        {
            set (ampAttack, attack);
            set (ampDecay, decay);
            set (ampSustain, sustain);
            set (ampRelease, release);
        }
        void chorus (float rate, float depth, float wet)
        {
            set (chorusOn, 1.0f);
            set (chorusRate, rate);
            set (chorusDepth, depth);
            set (chorusWet, wet);
        }
        void arpeggiator (float mode, float range, float speed)
        {
            set (arpMode, mode);
            set (arpRange, range);
            set (arpSpeed, speed);
        }
    };

    Preset make (const char* name, const char* category, std::vector<std::string> tags, void (*patch) (Dazu&))
    {
        return patchPreset (name, category, std::move (tags), patch);
    }

    void init (Dazu&) {}

    void acidLine (Dazu& d)
    {
        d.mono (0.03f);
        d.oscA (0, 1.0f);
        d.filter (0, 0.25f, 0.75f, 0.3f, 0.0f);
        d.modEnvelope (0, 0.55f, 5.0f, 220.0f, 0.0f, 120.0f);
        d.amp (0.0f, 0.374903f, 0.83666f, 0.2236907f);
        d.set (gain, 0.62f);
    }

    void fatSawBass (Dazu& d)
    {
        d.mono (0.015f);
        d.oscillators (0, 1.0f, 0, 1.0f, 0.08f, 0.45f);
        d.unison (1.0f, 0.12f, 0.5f);
        d.filter (0, 0.45f, 0.2f, 0.3f, 0.2f);
        d.modEnvelope (0, 0.35f, 5.0f, 300.0f, 0.2f, 150.0f);
        d.amp (0.0f, envelopeTime (600.0f), level (0.9f), envelopeTime (120.0f));
        d.set (gain, 0.55f);
    }

    void squareSub (Dazu& d)
    {
        d.mono (0.01f);
        d.oscillators (1, 0.5f, 0, 1.0f, 0.0f, 0.3f);
        d.filter (0, 0.3f, 0.1f, 0.2f, 0.0f);
        d.amp (0.0f, envelopeTime (800.0f), level (1.0f), envelopeTime (90.0f));
        d.set (gain, 0.6f);
    }

    void syncBass (Dazu& d)
    {
        d.mono (0.02f);
        d.oscillators (0, 1.0f, 0, 1.0f, 0.0f, 0.6f);
        d.set (sync, 1.0f);
        d.filter (0, 0.6f, 0.3f, 0.3f, 0.2f);
        d.modEnvelope (2, 0.5f, 5.0f, 250.0f, 0.1f, 150.0f);
        d.amp (0.0f, envelopeTime (700.0f), level (0.8f), envelopeTime (120.0f));
        d.set (gain, 0.55f);
    }

    void pluckBass (Dazu& d)
    {
        d.oscillators (1, 0.7f, 0, 1.0f, 0.04f, 0.5f);
        d.filter (0, 0.2f, 0.4f, 0.4f, 0.3f);
        d.modEnvelope (0, 0.5f, 5.0f, 180.0f, 0.0f, 100.0f);
        d.amp (0.0f, envelopeTime (450.0f), 0.0f, envelopeTime (150.0f));
        d.set (gain, 0.6f);
    }

    void dazzleLead (Dazu& d)
    {
        d.mono (0.04f);
        d.oscillators (0, 1.0f, 0, 1.0f, 0.12f, 0.5f);
        d.filter (0, 0.65f, 0.25f, 0.5f, 0.2f);
        d.modEnvelope (0, 0.3f, 5.0f, 400.0f, 0.3f, 200.0f);
        d.lfo (1, 3, 0.15f, 5.5f);
        d.amp (0.0f, envelopeTime (1000.0f), level (0.9f), envelopeTime (250.0f));
        d.delay (0.43f, 0.5f, 0.35f, 0.25f);
        d.set (gain, 0.5f);
    }

    void squareLead (Dazu& d)
    {
        d.mono (0.025f);
        d.oscillators (1, 0.5f, 1, 0.35f, 0.05f, 0.5f);
        d.filter (0, 0.7f, 0.2f, 0.5f, 0.1f);
        d.lfo (4, 0, 0.3f, 4.0f);
        d.amp (0.0f, envelopeTime (1000.0f), level (0.9f), envelopeTime (200.0f));
        d.chorus (0.4f, 0.4f, 0.3f);
        d.set (gain, 0.5f);
    }

    void supersaw (Dazu& d)
    {
        d.oscillators (0, 1.0f, 0, 1.0f, 0.1f, 0.5f);
        d.unison (4.0f, 0.25f, 0.9f);
        d.filter (0, 0.8f, 0.1f, 0.5f, 0.1f);
        d.amp (envelopeTime (10.0f), envelopeTime (1500.0f), level (0.85f), envelopeTime (350.0f));
        d.delay (0.43f, 0.5f, 0.4f, 0.2f);
        d.chorus (0.5f, 0.5f, 0.3f);
        d.set (gain, 0.45f);
    }

    void syncScream (Dazu& d)
    {
        d.mono (0.03f);
        d.oscillators (0, 1.0f, 0, 1.0f, 0.0f, 0.7f);
        d.set (sync, 1.0f);
        d.filter (0, 0.75f, 0.3f, 0.5f, 0.2f);
        d.lfo (2, 0, 0.4f, 0.8f);
        d.amp (0.0f, envelopeTime (1000.0f), level (0.9f), envelopeTime (200.0f));
        d.set (gain, 0.5f);
    }

    void octaveLead (Dazu& d)
    {
        d.mono (0.035f);
        d.oscA (1, 0.6f);
        d.set (balance, 0.0f);
        d.set (octaver, 1.0f);
        d.unison (1.0f, 0.1f, 0.6f);
        d.filter (0, 0.6f, 0.2f, 0.5f, 0.2f);
        d.amp (0.0f, envelopeTime (1000.0f), level (0.85f), envelopeTime (220.0f));
        d.delay (0.3f, 0.36f, 0.35f, 0.2f);
        d.set (gain, 0.5f);
    }

    void softPad (Dazu& d)
    {
        d.oscillators (0, 1.0f, 0, 1.0f, 0.1f, 0.5f);
        d.unison (2.0f, 0.18f, 0.8f);
        d.filter (0, 0.4f, 0.15f, 0.4f, 0.0f);
        d.modEnvelope (0, 0.3f, 1500.0f, 3000.0f, 0.5f, 2000.0f);
        d.amp (envelopeTime (800.0f), envelopeTime (3000.0f), level (0.9f), envelopeTime (1500.0f));
        d.chorus (0.3f, 0.6f, 0.4f);
        d.set (gain, 0.5f);
    }

    void pwmStrings (Dazu& d)
    {
        d.oscillators (1, 0.55f, 1, 0.45f, 0.08f, 0.5f);
        d.filter (0, 0.55f, 0.1f, 0.4f, 0.1f);
        d.lfo (4, 0, 0.35f, 1.2f);
        d.amp (envelopeTime (400.0f), envelopeTime (2000.0f), level (0.9f), envelopeTime (900.0f));
        d.chorus (0.4f, 0.5f, 0.45f);
        d.set (gain, 0.5f);
    }

    void sweepPad (Dazu& d)
    {
        d.oscillators (0, 1.0f, 0, 1.0f, 0.1f, 0.5f);
        d.unison (1.0f, 0.15f, 0.7f);
        d.filter (0, 0.35f, 0.45f, 0.4f, 0.0f);
        d.lfo (0, 0, 0.5f, 0.15f);
        d.amp (envelopeTime (600.0f), envelopeTime (3000.0f), level (0.9f), envelopeTime (1500.0f));
        d.delay (0.5f, 0.6f, 0.45f, 0.25f);
        d.set (gain, 0.5f);
    }

    void noiseWind (Dazu& d)
    {
        d.set (noise, 0.9f);
        d.set (balance, 0.0f);
        d.filter (1, 0.45f, 0.6f, 0.2f, 0.0f);
        d.lfo (0, 4, 0.5f, 0.3f);
        d.amp (envelopeTime (1200.0f), envelopeTime (3000.0f), level (0.9f), envelopeTime (2000.0f));
        d.chorus (0.3f, 0.7f, 0.5f);
        d.set (gain, 0.45f);
    }

    void polyPluck (Dazu& d)
    {
        d.oscillators (0, 1.0f, 0, 1.0f, 0.08f, 0.5f);
        d.filter (0, 0.3f, 0.3f, 0.5f, 0.3f);
        d.modEnvelope (0, 0.5f, 5.0f, 200.0f, 0.0f, 150.0f);
        d.amp (0.0f, envelopeTime (500.0f), 0.0f, envelopeTime (300.0f));
        d.delay (0.43f, 0.5f, 0.35f, 0.2f);
        d.set (gain, 0.55f);
    }

    void arpPluck (Dazu& d)
    {
        d.oscA (0, 1.0f);
        d.oscB (1, 0.5f, unisonSemitones, 0.08f);
        d.set (balance, 0.5f);
        d.filter (0, 0.35f, 0.35f, 0.5f, 0.0f);
        d.modEnvelope (0, 0.4f, 5.0f, 150.0f, 0.0f, 100.0f);
        d.amp (0.0f, 0.3327064f, 0.0f, 0.3202288f);
        d.arpeggiator (0.75f, 0.3333333f, 3.0f);
        d.delay (0.43f, 0.43f, 0.4f, 0.25f);
        d.set (gain, 0.58f);
    }

    void gatedChords (Dazu& d)
    {
        d.oscA (0, 1.0f);
        d.oscB (0, 1.0f, unisonSemitones, 0.12f);
        d.set (balance, 0.5f);
        d.unison (2.0f, 0.2f, 0.8f);
        d.filter (0, 0.55f, 0.15f, 0.5f, 0.0f);
        d.amp (0.1681877f, 0.4465411f, 1.0f, 0.3689401f);
        d.gate ("x.xx.x.xx.xx.x.x", 3.0f, 1.0f, 0.15f);
        d.set (gain, 0.52f);
    }

    void funkKey (Dazu& d)
    {
        d.oscillators (1, 0.3f, 1, 0.6f, 0.03f, 0.5f);
        d.filter (0, 0.35f, 0.35f, 0.5f, 0.5f);
        d.modEnvelope (0, 0.45f, 5.0f, 120.0f, 0.0f, 80.0f);
        d.amp (0.0f, envelopeTime (400.0f), level (0.3f), envelopeTime (100.0f));
        d.set (gain, 0.55f);
    }

    void ringBell (Dazu& d)
    {
        d.oscA (0, 1.0f);
        d.oscB (0, 1.0f, 0.6f, 0.0f);
        d.set (balance, 0.5f);
        d.set (ringMod, 1.0f);
        d.filter (0, 0.75f, 0.1f, 0.5f, 0.2f);
        d.amp (0.0f, envelopeTime (2500.0f), 0.0f, envelopeTime (1500.0f));
        d.delay (0.43f, 0.5f, 0.4f, 0.25f);
        d.set (gain, 0.5f);
    }

    void softKeys (Dazu& d)
    {
        d.oscA (1, 0.5f);
        d.set (balance, 0.0f);
        d.filter (0, 0.3f, 0.1f, 0.6f, 0.6f);
        d.modEnvelope (0, 0.3f, 5.0f, 600.0f, 0.2f, 300.0f);
        d.amp (0.0f, envelopeTime (1500.0f), level (0.5f), envelopeTime (400.0f));
        d.chorus (0.35f, 0.5f, 0.35f);
        d.set (gain, 0.55f);
    }

    void sciFiSiren (Dazu& d)
    {
        d.mono (0.0f);
        d.oscA (1, 0.5f);
        d.set (balance, 0.0f);
        d.filter (0, 0.7f, 0.2f, 0.5f, 0.0f);
        d.lfo (2, 1, 0.6f, 1.5f);
        d.amp (0.0f, envelopeTime (1000.0f), level (1.0f), envelopeTime (300.0f));
        d.delay (0.43f, 0.5f, 0.45f, 0.3f);
        d.set (gain, 0.45f);
    }

    void noiseRiser (Dazu& d)
    {
        d.set (noise, 1.0f);
        d.set (balance, 0.0f);
        d.filter (0, 0.1f, 0.4f, 0.0f, 0.0f);
        d.modEnvelope (0, 0.85f, 6000.0f, 10000.0f, 1.0f, 800.0f);
        d.amp (envelopeTime (3000.0f), envelopeTime (5000.0f), level (1.0f), envelopeTime (800.0f));
        d.set (gain, 0.45f);
    }

    void zap (Dazu& d)
    {
        d.oscA (1, 0.5f);
        d.set (balance, 0.0f);
        d.modEnvelope (1, -0.9f, 5.0f, 150.0f, 0.0f, 100.0f);
        d.amp (0.0f, envelopeTime (300.0f), 0.0f, envelopeTime (150.0f));
        d.delay (0.3f, 0.36f, 0.35f, 0.2f);
        d.set (gain, 0.5f);
    }
} // namespace

std::vector<Preset> dazOvuvBank()
{
    const Preset presets[] = {
        make ("Init", "Init", { "init", "saw" }, init),
        make ("Acid Line", "Bass", { "acid", "303", "resonant" }, acidLine),
        make ("Fat Saw Bass", "Bass", { "unison", "saw" }, fatSawBass),
        make ("Square Sub", "Bass", { "sub", "square" }, squareSub),
        make ("Sync Bass", "Bass", { "sync", "aggressive" }, syncBass),
        make ("Pluck Bass", "Bass", { "pluck", "short" }, pluckBass),
        make ("Dazzle Lead", "Lead", { "saw", "classic" }, dazzleLead),
        make ("Square Lead", "Lead", { "square", "pwm" }, squareLead),
        make ("Supersaw", "Lead", { "unison", "trance" }, supersaw),
        make ("Sync Scream", "Lead", { "sync", "sweep" }, syncScream),
        make ("Octave Lead", "Lead", { "octaver", "unison" }, octaveLead),
        make ("Soft Pad", "Pad", { "warm", "slow" }, softPad),
        make ("PWM Strings", "Pad", { "pwm", "strings" }, pwmStrings),
        make ("Sweep Pad", "Pad", { "sweep", "lfo" }, sweepPad),
        make ("Noise Wind", "Pad", { "noise", "atmosphere" }, noiseWind),
        make ("Poly Pluck", "Pluck", { "short", "bright" }, polyPluck),
        make ("Arp Pluck", "Pluck", { "arpeggio", "trance" }, arpPluck),
        make ("Gated Chords", "Pluck", { "gate", "trance" }, gatedChords),
        make ("Funk Key", "Keys", { "clav", "funk" }, funkKey),
        make ("Ring Bell", "Keys", { "ring", "bell" }, ringBell),
        make ("Soft Keys", "Keys", { "mellow" }, softKeys),
        make ("Sci-Fi Siren", "FX", { "siren", "lfo" }, sciFiSiren),
        make ("Noise Riser", "FX", { "riser", "noise", "sweep" }, noiseRiser),
        make ("Zap", "FX", { "zap", "laser" }, zap),
    };
    return { std::begin (presets), std::end (presets) };
}
} // namespace kelv::banks
