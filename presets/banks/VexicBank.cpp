// The Diziz Edazevave factory sounds: each patch edits a fresh default state through a small
// vocabulary of parameter writes with the state's own value curves.
#include "presets/banks/VexicBank.h"

#include "presets/banks/PatchPreset.h"

#include "instruments/vexic/VexicState.h"

#include <cmath>
#include <cstring>

namespace kelv::banks
{
namespace
{
    float timeCurve (float seconds) { return std::pow (std::max (seconds, 0.0011f) / 50.0f, 0.25f); }
    float levelCurve (float x) { return std::sqrt (x); }
    float glideCurve (float seconds) { return std::cbrt (seconds); }
    float envelopeAmountCurve (float a) { return a >= 0.0f ? 0.5f + 0.5f * std::sqrt (std::abs (a)) : 0.5f - 0.5f * std::sqrt (std::abs (a)); }

    /** Parameter numbers of oscillator o (1..6) property p, FM s into d, LFO l into oscillator o,
        and effect slot n (1, 2) parameter k. */
    int osc (int o, int p) { return 25 + 6 * p + (o - 1); }
    int fm (int s, int d) { return 109 + 6 * (d - 1) + (s - 1); }
    int lfoToOsc (int l, int o) { return 145 + 6 * (l - 1) + (o - 1); }
    int fx (int n, int k) { return 238 + 2 * k + (n - 1); }
    enum OscProperty
    {
        on = 0,
        coarse = 1,
        fine = 2,
        freeRun = 4,
        phase = 5,
        mix = 13
    };

    /** Stored values of a pitch in semitones, an LFO amount (-0.99..1) and an FM depth. */
    float semitones (int s) { return ((float) s + 99.0f + (s < 0 ? -0.25f : 0.25f)) / 198.0f; }
    float lfoAmount (float a) { return (100.0f * a + 99.5f) / 199.0f; }

    struct Dizo
    {
        std::vector<std::uint8_t> state = vexic::defaultDrState();

        void set (int i, float v)
        {
            const auto at = vexicParamOffset (state, i);
            if (at != 0xFFFFFFFFu && (std::size_t) at + 4 <= state.size())
                std::memcpy (state.data() + at, &v, 4);
        }
        void mono (float glide)
        {
            set (301, 0.0f);
            set (10, glideCurve (glide));
            set (303, 0.0f);
        }
        void restartPhases (int count)
        {
            for (int o = 1; o <= count; ++o)
            {
                set (osc (o, freeRun), 0.0f);
                set (osc (o, phase), 0.0f);
            }
        }
        void harmonics (const std::function<float (int)>& level)
        {
            for (int n = 1; n <= 128; ++n)
            {
                const float value = level (n), zero = 0.0f;
                std::memcpy (state.data() + 76 + 4 * (n - 1), &value, 4);
                std::memcpy (state.data() + 588 + 4 * (n - 1), &zero, 4);
            }
            set (306, 0.0f);
        }
        void oscEnvelope (int index, float attack, float decay, float sustain, float release, float init)
        {
            const int o = index + 1;
            set (osc (o, 7), levelCurve (init));
            set (osc (o, 8), timeCurve (attack));
            set (osc (o, 9), timeCurve (decay));
            set (osc (o, 10), levelCurve (sustain));
            set (osc (o, 11), timeCurve (release));
        }
        void ampEnvelope (float attack, float decay, float sustain, float release)
        {
            set (3, timeCurve (attack));
            set (4, timeCurve (decay));
            set (5, levelCurve (sustain));
            set (6, timeCurve (std::max (0.0f, (release - 0.02f) / 0.35f)));
        }
        void filter (int mode, float cutoff, float resonance, float envAmount, float attack, float decay, float sustain, float release)
        {
            set (300, (float) mode);
            set (15, cutoff);
            set (16, resonance);
            set (17, 0.5f);
            set (23, envelopeAmountCurve (envAmount));
            set (19, timeCurve (attack));
            set (20, timeCurve (decay));
            set (21, levelCurve (sustain));
            set (22, timeCurve (release));
        }
        void unit (int slot, int type)
        {
            set (236 + slot, 1.0f);
            set (314 + slot, (float) type);
        }
        void chorus (int slot, float depth, float rate, float mixLevel)
        {
            unit (slot, 1);
            set (fx (slot + 1, 7), depth);
            set (fx (slot + 1, 8), rate);
            set (fx (slot + 1, 9), mixLevel);
        }
        void delay (int slot, float time, float feedback, float mixLevel, int sync)
        {
            unit (slot, 0);
            set (fx (slot + 1, 14), time);
            set (fx (slot + 1, 15), feedback);
            set (fx (slot + 1, 16), 0.2f);
            set (fx (slot + 1, 17), 0.1f);
            set (fx (slot + 1, 18), 0.3f);
            set (fx (slot + 1, 19), mixLevel);
            set (304 + slot, (float) sync);
        }
        void reverb (int slot, float mixLevel, float decay, float damping, float highCut)
        {
            unit (slot, 2);
            set (fx (slot + 1, 10), mixLevel);
            set (fx (slot + 1, 11), decay);
            set (fx (slot + 1, 12), damping);
            set (fx (slot + 1, 13), highCut);
        }
        /** A second oscillator (or more) switched on with its pitch and mix. */
        void addOsc (int o, int pitch, float mixLevel, int wave = 1)
        {
            set (osc (o, on), 1.0f);
            set (305 + o, (float) wave);
            set (osc (o, coarse), semitones (pitch));
            set (osc (o, mix), mixLevel);
        }
    };

    float sawLevels (int n) { return 1.0f / (float) n; }
    float squareLevels (int n) { return n % 2 == 1 ? 1.0f / (float) n : 0.0f; }
    float softLevels (int n) { return 1.0f / (float) (n * n); }
    float hollowLevels (int n) { return n % 2 == 0 ? 0.0f : (n == 3 ? 3.0f : 1.0f) / (float) (n * n); }
    float drawbarLevels (int n)
    {
        switch (n)
        {
            case 1: return 1.0f;
            case 2: return 0.8f;
            case 3: return 0.6f;
            case 4: return 0.5f;
            case 6: return 0.35f;
            case 8: return 0.3f;
            default: return 0.0f;
        }
    }
    float formantLevels (int n)
    {
        const float x = (float) n, a = (x - 5.5f) / 2.2f, b = (x - 9.5f) / 2.5f;
        return (0.25f / x + std::exp (-(a * a)) + 0.6f * std::exp (-(b * b))) / std::sqrt (x);
    }

    void initPatch (Dizo&) {}

    void fmSubBass (Dizo& d)
    {
        d.mono (0.03f);
        d.restartPhases (2);
        d.set (osc (2, on), 1.0f);
        d.set (osc (2, coarse), 0.5012626f);
        d.set (osc (2, mix), 0.0f);
        d.oscEnvelope (1, 0.001f, 0.25f, 0.15f, 0.1f, 0.6f);
        d.set (fm (2, 1), 0.225f);
        d.oscEnvelope (0, 0.002f, 1.0f, 1.0f, 0.08f, 0.0f);
        d.ampEnvelope (0.002f, 1.0f, 1.0f, 0.08f);
        d.set (0, 0.55f);
    }

    void growlBass (Dizo& d)
    {
        d.mono (0.05f);
        d.harmonics (sawLevels);
        d.addOsc (2, 0, 0.0f);
        d.set (osc (2, fine), 0.5366161f);
        d.set (fm (2, 1), 0.355f);
        d.set (fm (2, 2), 0.185f);
        d.set (1, 0.35f);
        d.filter (1, 0.45f, 0.45f, 0.3f, 0.001f, 0.4f, 0.6f, 0.2f);
        d.set (lfoToOsc (1, 2), lfoAmount (0.6f));
        d.set (13, 0.4f);
        d.set (296, 4.0f);
        d.ampEnvelope (0.002f, 1.0f, 1.0f, 0.1f);
        d.set (0, 0.5f);
    }

    void rubberBass (Dizo& d)
    {
        d.mono (0.0f);
        d.harmonics (squareLevels);
        d.filter (1, 0.3f, 0.55f, 0.6f, 0.001f, 0.18f, 0.1f, 0.1f);
        d.ampEnvelope (0.001f, 0.4f, 0.5f, 0.01f);
        d.set (0, 0.55f);
    }

    void sawReese (Dizo& d)
    {
        d.mono (0.06f);
        d.harmonics (sawLevels);
        d.set (302, 3.0f);
        d.set (8, 0.3f);
        d.set (9, 0.5f);
        d.filter (1, 0.5f, 0.2f, 0.0f, 0.001f, 0.5f, 1.0f, 0.3f);
        d.chorus (0, 0.5f, 0.15f, 0.35f);
        d.ampEnvelope (0.003f, 1.0f, 1.0f, 0.12f);
        d.set (0, 0.45f);
    }

    void wobbleBass (Dizo& d)
    {
        d.mono (0.04f);
        d.harmonics (sawLevels);
        d.set (osc (2, on), 1.0f);
        d.set (307, 1.0f);
        d.set (osc (2, coarse), 0.4381313f);
        d.set (osc (2, mix), 0.7071068f);
        d.filter (1, 0.35f, 0.5f, 0.0f, 0.001f, 0.5f, 1.0f, 0.3f);
        d.set (13, 0.4f);
        d.set (296, 4.0f);
        d.set (24, 0.75f);
        d.ampEnvelope (0.002f, 1.0f, 1.0f, 0.08f);
        d.set (0, 0.567f);
    }

    void deepPluckBass (Dizo& d)
    {
        d.mono (0.0f);
        d.restartPhases (2);
        d.addOsc (2, 12, 0.0f);
        d.oscEnvelope (1, 0.001f, 0.3f, 0.0f, 0.1f, 0.8f);
        d.set (fm (2, 1), 0.455f);
        d.ampEnvelope (0.001f, 0.9f, 0.2f, 0.15f);
        d.set (0, 0.55f);
    }

    void vexicLead (Dizo& d)
    {
        d.mono (0.06f);
        d.harmonics (sawLevels);
        d.addOsc (2, 12, 0.0f);
        d.set (fm (2, 1), 0.205f);
        d.filter (1, 0.7f, 0.25f, 0.2f, 0.001f, 0.6f, 0.7f, 0.3f);
        d.set (12, 0.12f);
        d.set (14, 0.35f);
        d.delay (0, 0.35f, 0.35f, 0.2f, 4);
        d.ampEnvelope (0.003f, 1.0f, 1.0f, 0.2f);
        d.set (0, 0.42f);
    }

    void squareLead (Dizo& d)
    {
        d.mono (0.03f);
        d.harmonics (squareLevels);
        d.set (12, 0.1f);
        d.set (14, 0.35f);
        d.delay (0, 0.3f, 0.3f, 0.2f, 2);
        d.ampEnvelope (0.002f, 1.0f, 1.0f, 0.12f);
        d.set (0, 0.42f);
    }

    void supersawLead (Dizo& d)
    {
        d.set (301, 6.0f);
        d.harmonics (sawLevels);
        d.set (302, 6.0f);
        d.set (8, 0.4f);
        d.set (9, 0.9f);
        d.filter (1, 0.85f, 0.1f, 0.0f, 0.001f, 0.5f, 1.0f, 0.3f);
        d.reverb (0, 0.25f, 0.5f, 0.4f, 0.3f);
        d.delay (1, 0.4f, 0.3f, 0.18f, 4);
        d.ampEnvelope (0.004f, 1.0f, 1.0f, 0.25f);
        d.set (0, 0.36f);
    }

    void vocalLead (Dizo& d)
    {
        d.mono (0.08f);
        d.harmonics (formantLevels);
        d.set (12, 0.15f);
        d.set (14, 0.3f);
        d.reverb (0, 0.3f, 0.5f, 0.5f, 0.4f);
        d.ampEnvelope (0.02f, 1.0f, 1.0f, 0.2f);
        d.set (0, 0.5f);
    }

    void screamer (Dizo& d)
    {
        d.mono (0.04f);
        d.addOsc (2, 0, 0.0f);
        d.set (fm (2, 1), 0.405f);
        d.set (fm (2, 2), 0.305f);
        d.set (1, 0.5f);
        d.filter (1, 0.75f, 0.35f, 0.0f, 0.001f, 0.5f, 1.0f, 0.2f);
        d.ampEnvelope (0.002f, 1.0f, 1.0f, 0.15f);
        d.set (0, 0.4f);
    }

    void warmPad (Dizo& d)
    {
        d.set (301, 16.0f);
        d.harmonics (softLevels);
        d.set (302, 2.0f);
        d.set (8, 0.25f);
        d.set (9, 0.7f);
        d.filter (1, 0.55f, 0.1f, 0.2f, 0.8f, 2.0f, 0.7f, 1.5f);
        d.reverb (0, 0.4f, 0.7f, 0.5f, 0.4f);
        d.ampEnvelope (0.6f, 2.0f, 0.8f, 1.5f);
        d.set (0, 0.45f);
    }

    void glassPad (Dizo& d)
    {
        d.set (301, 16.0f);
        d.addOsc (2, 19, 0.0f);
        d.set (fm (2, 1), 0.155f);
        d.addOsc (3, 12, 0.35f);
        d.set (lfoToOsc (1, 2), lfoAmount (0.4f));
        d.set (13, 0.3f);
        d.reverb (0, 0.45f, 0.75f, 0.3f, 0.6f);
        d.chorus (1, 0.5f, 0.2f, 0.35f);
        d.ampEnvelope (0.8f, 2.0f, 0.8f, 1.8f);
        d.set (0, 0.42f);
    }

    void organPad (Dizo& d)
    {
        d.set (301, 16.0f);
        d.harmonics (drawbarLevels);
        d.chorus (0, 0.6f, 0.25f, 0.4f);
        d.reverb (1, 0.35f, 0.6f, 0.5f, 0.4f);
        d.ampEnvelope (0.3f, 1.0f, 1.0f, 0.8f);
        d.set (0, 0.4f);
    }

    void darkChoir (Dizo& d)
    {
        d.set (301, 16.0f);
        d.harmonics (formantLevels);
        d.set (302, 3.0f);
        d.set (8, 0.2f);
        d.set (9, 0.8f);
        d.filter (1, 0.45f, 0.15f, 0.0f, 0.001f, 0.5f, 1.0f, 1.0f);
        d.reverb (0, 0.5f, 0.8f, 0.6f, 0.3f);
        d.ampEnvelope (0.9f, 2.0f, 0.9f, 2.0f);
        d.set (0, 0.42f);
    }

    void fmPluck (Dizo& d)
    {
        d.set (301, 12.0f);
        d.addOsc (2, 12, 0.0f);
        d.oscEnvelope (1, 0.001f, 0.2f, 0.0f, 0.1f, 1.0f);
        d.set (fm (2, 1), 0.355f);
        d.delay (0, 0.3f, 0.35f, 0.2f, 3);
        d.ampEnvelope (0.001f, 0.6f, 0.0f, 0.3f);
        d.set (0, 0.5f);
    }

    void sawPluck (Dizo& d)
    {
        d.set (301, 12.0f);
        d.harmonics (sawLevels);
        d.set (302, 1.0f);
        d.set (8, 0.15f);
        d.filter (1, 0.35f, 0.3f, 0.7f, 0.001f, 0.25f, 0.0f, 0.2f);
        d.reverb (0, 0.25f, 0.5f, 0.5f, 0.4f);
        d.ampEnvelope (0.001f, 0.5f, 0.0f, 0.3f);
        d.set (0, 0.5f);
    }

    void kalimba (Dizo& d)
    {
        d.set (301, 12.0f);
        d.restartPhases (2);
        d.addOsc (2, 24, 0.0f);
        d.oscEnvelope (1, 0.001f, 0.08f, 0.0f, 0.05f, 1.0f);
        d.set (fm (2, 1), 0.305f);
        d.reverb (0, 0.3f, 0.5f, 0.4f, 0.5f);
        d.ampEnvelope (0.001f, 0.8f, 0.0f, 0.4f);
        d.set (0, 0.55f);
    }

    void harpPluck (Dizo& d)
    {
        d.set (301, 16.0f);
        d.harmonics (hollowLevels);
        d.reverb (0, 0.35f, 0.6f, 0.5f, 0.5f);
        d.ampEnvelope (0.001f, 1.5f, 0.0f, 0.8f);
        d.set (0, 0.55f);
    }

    void ePiano (Dizo& d)
    {
        d.set (301, 16.0f);
        d.restartPhases (4);
        d.addOsc (2, 0, 0.0f);
        d.oscEnvelope (1, 0.001f, 0.8f, 0.1f, 0.3f, 0.7f);
        d.set (fm (2, 1), 0.255f);
        d.addOsc (3, 12, 0.4f);
        d.addOsc (4, 24, 0.0f);
        d.oscEnvelope (3, 0.001f, 0.15f, 0.0f, 0.1f, 1.0f);
        d.set (fm (4, 3), 0.305f);
        d.chorus (0, 0.4f, 0.2f, 0.3f);
        d.ampEnvelope (0.001f, 2.5f, 0.3f, 0.4f);
        d.set (0, 0.5f);
    }

    void bellKeys (Dizo& d)
    {
        d.set (301, 16.0f);
        d.restartPhases (2);
        d.addOsc (2, 19, 0.0f);
        d.oscEnvelope (1, 0.001f, 1.5f, 0.0f, 0.8f, 1.0f);
        d.set (fm (2, 1), 0.285f);
        d.reverb (0, 0.3f, 0.6f, 0.4f, 0.6f);
        d.ampEnvelope (0.001f, 3.0f, 0.0f, 1.2f);
        d.set (0, 0.5f);
    }

    void drawbarOrgan (Dizo& d)
    {
        d.set (301, 16.0f);
        d.harmonics (drawbarLevels);
        d.addOsc (2, 19, 0.3f);
        d.oscEnvelope (1, 0.001f, 0.15f, 0.0f, 0.05f, 1.0f);
        d.chorus (0, 0.6f, 0.4f, 0.4f);
        d.ampEnvelope (0.002f, 1.0f, 1.0f, 0.05f);
        d.set (0, 0.42f);
    }

    void clavinet (Dizo& d)
    {
        d.set (301, 12.0f);
        d.harmonics (squareLevels);
        d.filter (3, 0.35f, 0.3f, 0.3f, 0.001f, 0.2f, 0.3f, 0.1f);
        d.ampEnvelope (0.001f, 0.7f, 0.3f, 0.05f);
        d.set (0, 0.5f);
    }

    void bombDrop (Dizo& d)
    {
        d.set (301, 2.0f);
        d.addOsc (2, 7, 0.0f);
        d.set (fm (2, 1), 0.605f);
        d.set (fm (2, 2), 0.405f);
        d.filter (1, 0.9f, 0.4f, -0.8f, 0.001f, 3.0f, 0.0f, 1.0f);
        d.reverb (0, 0.5f, 0.8f, 0.4f, 0.5f);
        d.ampEnvelope (0.01f, 4.0f, 0.0f, 1.5f);
        d.set (0, 0.5f);
    }

    void laserZap (Dizo& d)
    {
        d.set (301, 4.0f);
        d.harmonics (squareLevels);
        d.filter (1, 0.6f, 0.5f, 0.6f, 0.001f, 0.15f, 0.0f, 0.1f);
        d.set (11, 0.9f);
        d.delay (0, 0.25f, 0.4f, 0.25f, 2);
        d.ampEnvelope (0.001f, 0.3f, 0.0f, 0.1f);
        d.set (0, 0.45f);
    }

    void alienTexture (Dizo& d)
    {
        d.set (301, 8.0f);
        d.addOsc (2, 5, 0.0f);
        d.set (fm (2, 1), 0.305f);
        d.set (lfoToOsc (1, 2), lfoAmount (1.0f));
        d.set (13, 0.25f);
        d.set (12, 0.3f);
        d.set (14, 0.2f);
        d.unit (0, 4);
        d.set (fx (1, 23), 0.4f);
        d.set (fx (1, 24), 0.3f);
        d.set (fx (1, 25), 0.6f);
        d.set (fx (1, 26), 0.5f);
        d.set (fx (1, 27), 0.7f);
        d.reverb (1, 0.5f, 0.8f, 0.4f, 0.5f);
        d.ampEnvelope (1.0f, 2.0f, 0.8f, 2.0f);
        d.set (0, 0.42f);
    }

    Preset make (const char* name, const char* category, std::vector<std::string> tags, void (*patch) (Dizo&))
    {
        return patchPreset (name, category, std::move (tags), patch);
    }
} // namespace

std::vector<Preset> vexicBank()
{
    return {
        make ("Init", "Init", { "init", "sine" }, initPatch),
        make ("FM Sub Bass", "Bass", { "fm", "sub", "clean" }, fmSubBass),
        make ("Growl Bass", "Bass", { "fm", "dirty", "dubstep" }, growlBass),
        make ("Rubber Bass", "Bass", { "pluck", "funk" }, rubberBass),
        make ("Saw Reese", "Bass", { "reese", "unison", "dnb" }, sawReese),
        make ("Wobble Bass", "Bass", { "wobble", "lfo" }, wobbleBass),
        make ("Deep Pluck Bass", "Bass", { "fm", "pluck", "deep" }, deepPluckBass),
        make ("Vexic Lead", "Lead", { "fm", "bright" }, vexicLead),
        make ("Square Lead", "Lead", { "chip", "square" }, squareLead),
        make ("Supersaw Lead", "Lead", { "unison", "trance" }, supersawLead),
        make ("Vocal Lead", "Lead", { "formant", "voice" }, vocalLead),
        make ("Screamer", "Lead", { "fm", "distorted" }, screamer),
        make ("Warm Pad", "Pad", { "soft", "unison" }, warmPad),
        make ("Glass Pad", "Pad", { "fm", "airy" }, glassPad),
        make ("Organ Pad", "Pad", { "organ", "drawbar" }, organPad),
        make ("Dark Choir", "Pad", { "formant", "choir", "dark" }, darkChoir),
        make ("FM Pluck", "Pluck", { "fm", "short" }, fmPluck),
        make ("Saw Pluck", "Pluck", { "saw", "filter" }, sawPluck),
        make ("Kalimba", "Pluck", { "fm", "mallet" }, kalimba),
        make ("Harp Pluck", "Pluck", { "soft", "harp" }, harpPluck),
        make ("E-Piano", "Keys", { "fm", "rhodes" }, ePiano),
        make ("DX Bell Keys", "Keys", { "fm", "bell" }, bellKeys),
        make ("Drawbar Organ", "Keys", { "organ", "percussive" }, drawbarOrgan),
        make ("Clavinet", "Keys", { "funk", "pluck" }, clavinet),
        make ("Bomb Drop", "FX", { "fm", "riser", "noise" }, bombDrop),
        make ("Laser Zap", "FX", { "zap", "pitch" }, laserZap),
        make ("Alien Texture", "FX", { "atmosphere", "lfo" }, alienTexture),
    };
}
} // namespace kelv::banks
