// Pitch correction: pulls the detected pitch of each channel to the nearest allowed note (note
// buttons or held keys), or turns the input into harmony voices at the held notes.
// Render-thread class.

#include "fx/core/Biquad.h"
#include "fx/core/CoreEffects.h"
#include "fx/core/PitchTracker.h"

#include <algorithm>
#include <cmath>

namespace kelv
{
namespace
{
struct PitchCorrectSettings
{
    float speed, stereo, gender, fine;
    bool bypassAll;
    bool noteOff[12];
    float voicePan[4];
    bool formant;
    float aFreq, pitchRef;
    bool midi, octaves, harmonize, mix, vel;
    int range;
    bool noteOn[12];
};

class PitchCorrect : public Effect
{
public:
    void prepare (double rate) noexcept override
    {
        tracker.sampleRate = rate;
        initialised = false;
    }

    void reset() noexcept override
    {
        initialised = false;
        std::fill (std::begin (keyVelocity), std::end (keyVelocity), 0.0f);
        heldKeys = KeySet {};
    }

    void setNoteInput (const KeySet* keys, int count) noexcept override
    {
        noteInput = keys;
        noteCount = count;
    }

    int latencySamples() const noexcept override { return latency; }

    void process (float* left, float* right, int n, const float* p, double) noexcept override
    {
        updateHeldKeys();
        const auto s = settingsFrom (p);
        configure (s);
        if (tracker.window < 1 || n <= 0)
            return;
        if (s.harmonize)
            harmonyVoices (s);
        for (int i = 0; i < n; ++i)
        {
            if (! s.harmonize)
                correctionVoices();
            if (tracker.step (left[i], right[i]))
                for (auto& c : tracker.channels)
                    decide (c);
        }
        latency = tracker.psolaMode ? 257 : 9;
    }

private:
    PitchTracker tracker;
    bool initialised = false;
    bool midiMode = false, bypassAll = false, anyAllowed = false;
    int rangeIndex = -1;
    float referenceA = 55.0f;
    float lastGender = -1.0f;
    bool noteOff[12] {};
    bool allowed[128] {};
    float keyVelocity[128] {};
    int latency = 9;
    const KeySet* noteInput = nullptr;
    int noteCount = 0;
    KeySet heldKeys;

    static bool on (float v) noexcept { return v > 0.5f; }

    static PitchCorrectSettings settingsFrom (const float* p) noexcept
    {
        PitchCorrectSettings s {};
        s.speed = dsp::clamp01f (p[0]);
        s.stereo = p[32];
        s.gender = p[30];
        s.fine = p[1];
        s.bypassAll = on (p[2]);
        for (int i = 0; i < 12; ++i)
        {
            s.noteOff[i] = on (p[17 + i]);
            s.noteOn[i] = on (p[5 + i]);
        }
        for (int i = 0; i < 4; ++i)
            s.voicePan[i] = p[38 + i];
        s.formant = on (p[29]);
        s.aFreq = p[3];
        s.pitchRef = p[31];
        s.midi = on (p[34]);
        s.octaves = on (p[35]);
        s.harmonize = on (p[33]);
        s.mix = on (p[36]);
        s.vel = on (p[37]);
        s.range = std::clamp ((int) std::lround (5.0 * p[4]), 0, 5);
        return s;
    }

    void updateHeldKeys() noexcept
    {
        KeySet u;
        if (noteInput != nullptr && noteCount > 0)
            for (int i = 0; i < noteCount; ++i)
            {
                u.bits[0] |= noteInput[i].bits[0];
                u.bits[1] |= noteInput[i].bits[1];
            }
        if (u == heldKeys)
            return;
        for (int k = 0; k < 128; ++k)
        {
            const bool now = u.contains (k), before = heldKeys.contains (k);
            if (now && ! before)
                keyVelocity[k] = 100.0f / 127.0f;
            else if (! now && before)
                keyVelocity[k] = 0.0f;
        }
        heldKeys = u;
    }

    void configure (const PitchCorrectSettings& s) noexcept
    {
        static constexpr double minFrequencies[6] = { 220, 170, 110, 80, 55, 25 };
        tracker.minFrequency = minFrequencies[s.range];
        const int window = std::min ((int) (tracker.sampleRate / tracker.minFrequency) & ~3, PitchTracker::maxWindow);
        if (! initialised || window != tracker.window || s.range != rangeIndex)
        {
            rangeIndex = s.range;
            tracker.psolaMode = s.formant;
            tracker.rebuild (window);
            initialised = true;
        }
        else if (s.formant != tracker.psolaMode)
        {
            tracker.psolaMode = s.formant;
            tracker.resetShifters();
        }
        const double d = 1.0 - s.speed;
        tracker.smoothing = d >= 0.01 ? (float) (8.82 / ((3.0 * d * d * d + 0.001) * tracker.sampleRate)) : 1.0f;
        tracker.fine = 2.0f * s.fine - 1.0f;
        referenceA = (float) (55.0 * std::pow (2.0, (2.0 * s.aFreq - 1.0) / 12.0));
        tracker.pitchRef = (int) (2.0f * s.pitchRef);
        if (s.gender != lastGender)
        {
            lastGender = s.gender;
            tracker.formantRatio = (float) std::pow (2.0, 2.0 * s.gender - 1.0);
        }
        midiMode = s.midi;
        bypassAll = s.bypassAll;
        std::copy (std::begin (s.noteOff), std::end (s.noteOff), noteOff);

        std::fill (std::begin (allowed), std::end (allowed), false);
        if (s.midi && s.octaves)
        {
            for (int j = 1; j <= 115; ++j)
                allowed[j] = keyVelocity[j + 12] != 0.0f;
        }
        else if (s.midi)
        {
            for (int k = 0; k < 128; ++k)
                if (keyVelocity[k] != 0.0f)
                    for (int j = k % 12; j < 128; j += 12)
                        allowed[j] = true;
        }
        else
        {
            for (int j = 0; j < 128; ++j)
                allowed[j] = s.noteOn[j % 12];
        }
        anyAllowed = std::any_of (std::begin (allowed), std::end (allowed), [] (bool b) { return b; });
    }

    void decide (PitchTracker::Channel& c) noexcept
    {
        if (c.frequency == 0.0f || ! anyAllowed)
        {
            c.pitchClass = -1.0f;
            c.octave = -1;
            c.currentCorrection = c.targetCorrection = 0.0f;
            return;
        }
        const double a = 9.0 - 12.0 * std::log2 (referenceA / c.frequency);
        c.octave = (int) (a / 12.0);
        c.pitchClass = (float) (a - 12.0 * c.octave);
        const int d = (int) std::abs (a + 0.5);
        const int e = std::min (d, 127);
        int g;
        if (allowed[e])
        {
            g = e;
        }
        else
        {
            int i = e;
            while (i >= 2 && ! allowed[i - 1])
                --i;
            int lo = i - 1;
            int hi;
            if (d >= 127)
                hi = 127;
            else
            {
                int j = d;
                while (j <= 125 && ! allowed[j + 1])
                    ++j;
                hi = j + 1;
            }
            if (d == 0)
                lo = 0;
            g = lo + (hi - lo) / 2.0 > a ? lo : hi;
        }
        c.targetCorrection = (float) (g - a);
        if (! midiMode)
        {
            int h = (int) (c.pitchClass + 0.5f);
            if (h == 12)
                h = 0;
            if (h < 0)
                h += 12;
            h = std::clamp (h, 0, 11);
            if (noteOff[h] || bypassAll)
                c.targetCorrection = 0.0f;
        }
    }

    void correctionVoices() noexcept
    {
        auto& L = tracker.channels[0];
        auto& R = tracker.channels[1];
        const float leftSource = tracker.pitchRef == 2 ? R.currentCorrection : L.currentCorrection;
        const float rightSource = tracker.pitchRef >= 1 ? R.currentCorrection : L.currentCorrection;
        for (int v = 0; v < PitchTracker::voices; ++v)
        {
            L.gain[v] = R.gain[v] = v == 0 ? 1.0f : 0.0f;
            L.shift[v] = R.shift[v] = 0.0f;
        }
        L.shift[0] = leftSource + tracker.fine;
        R.shift[0] = rightSource + tracker.fine;
        tracker.addDry = false;
    }

    void harmonyVoices (const PitchCorrectSettings& s) noexcept
    {
        for (auto& c : tracker.channels)
            for (int v = 0; v < PitchTracker::voices; ++v)
                c.gain[v] = c.shift[v] = 0.0f;
        tracker.addDry = s.mix;
        if (! s.mix)
            for (auto& c : tracker.channels)
                c.gain[0] = 1.0f;

        int notes[4];
        float velocityTerm[4];
        int count = 0;
        for (int k = 0; k < 128 && count < 4; ++k)
        {
            if (keyVelocity[k] == 0.0f)
                continue;
            const int note = s.octaves ? k - 12 : k % 12;
            if (! s.octaves && std::find (notes, notes + count, note) != notes + count)
                continue;
            notes[count] = note;
            velocityTerm[count] = 2.0f * keyVelocity[k] * keyVelocity[k];
            ++count;
        }
        for (int ch = 0; ch < 2; ++ch)
        {
            auto& c = tracker.channels[ch];
            if (c.frequency == 0.0f)
                continue;
            const float o = c.pitchClass + (s.octaves ? 12.0f * (float) c.octave : 0.0f);
            const float side = ch == 1 ? s.stereo : -s.stereo;
            for (int i = 0; i < count; ++i)
            {
                float gain = dsp::clamp01f (2.0f * (0.5f + side * (s.voicePan[i] - 0.5f)));
                if (s.vel)
                    gain *= velocityTerm[i];
                c.gain[i] = gain;
                c.shift[i] = (float) notes[i] - o;
            }
        }
    }
};
} // namespace

std::unique_ptr<Effect> createPitchCorrect() { return std::make_unique<PitchCorrect>(); }
} // namespace kelv
