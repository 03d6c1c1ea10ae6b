// Metronome::render runs on the audio thread: no allocation, no locks.
#include "engine/samples/Metronome.h"

#include "engine/samples/AudioFormats.h"
#include "engine/samples/SampleData.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>

namespace kelv
{
namespace
{
struct ClickShape
{
    double seconds;
    double frequency;
    float peak;
};

constexpr ClickShape clickShapes[5] = {
    { 0.10458049886621315, 0.0, 0.8f },
    { 0.01489795918367347, 2500.0, 1.0f },
    { 0.06802721088435375, 1000.0, 0.645f },
    { 0.21467120181405897, 587.0, 1.0f },
    { 0.0015192743764172335, 0.0, 0.488f },
};

constexpr const char* soundFiles[5] = { "Metronome.wav", "Metronome2.wav", "Metronome3.wav", "Metronome4.wav", "Metronome5.wav" };
} // namespace

ClickSound synthClickSound (int index, double rate)
{
    if (index < 0 || index >= 5)
        index = 1;
    const auto& shape = clickShapes[index];
    const int frames = std::max (2, (int) std::lround (shape.seconds * rate));
    ClickSound sound;
    sound.left.resize ((size_t) frames);
    uint32_t t = 0x9E3779B9u;
    float y1 = 0.0f, y2 = 0.0f, previousNoise = 0.0f, previousY1 = 0.0f;
    for (int i = 0; i < frames; ++i)
    {
        const float x = (float) i / (float) frames;
        const double c = i * 2.0 * M_PI * shape.frequency / rate;
        float v = 0.0f;
        switch (index)
        {
            case 0:
            {
                t ^= t << 13;
                t ^= t >> 17;
                t ^= t << 5;
                const float noise = (float) (int32_t) t * 4.656612873077393e-10f;
                y1 = 0.35f * (y1 + noise - previousNoise);
                y2 = 0.35f * (y2 + y1 - previousY1);
                previousNoise = noise;
                previousY1 = y1;
                v = std::exp (-6.0f * x) * y2;
                break;
            }
            case 1: v = (float) std::sin (c) * std::exp (-5.0f * x); break;
            case 2: v = (float) std::sin (c) * std::min ((1.0f - x) / 0.05f, std::min (x / 0.05f, 1.0f)); break;
            case 3:
                v = ((std::sin (c) >= 0.0 ? 1.0f : -1.0f) + (std::sin (1.44 * c) >= 0.0 ? 1.0f : -1.0f)) * std::exp (-4.0f * x);
                break;
            default: v = (1.0f - std::cos (2.0f * juce::MathConstants<float>::pi * x)) * 0.5f; break;
        }
        sound.left[(size_t) i] = v;
    }
    float largest = 0.0f;
    for (auto v : sound.left)
        largest = std::max (largest, std::abs (v));
    if (largest > 0.0f)
        for (auto& v : sound.left)
            v *= shape.peak / largest;
    sound.right = sound.left;
    sound.sampleRate = rate;
    sound.loaded = false;
    return sound;
}

SystemSounds::SystemSounds (const juce::File& folder)
{
    juce::AudioFormatManager formats;
    registerAudioFormats (formats);
    for (int i = 0; i < 5; ++i)
    {
        auto& sound = sounds[(size_t) i];
        const auto file = folder == juce::File() ? juce::File() : folder.getChildFile ("System").getChildFile (soundFiles[i]);
        // These files lie in another program's folder: opened like any sample, headers checked.
        auto reader = file.existsAsFile() ? openSampleReader (formats, file) : nullptr;
        if (reader != nullptr && reader->sampleRate > 0.0)
        {
            const auto n = (int) std::min<juce::int64> ((juce::int64) (4 * (int) reader->sampleRate), reader->lengthInSamples);
            if (n > 0)
            {
                const int channels = reader->numChannels >= 2 ? 2 : 1;
                juce::AudioBuffer<float> buffer (channels, n);
                reader->read (&buffer, 0, n, 0, true, channels > 1);
                sound.left.assign (buffer.getReadPointer (0), buffer.getReadPointer (0) + n);
                sound.right.assign (buffer.getReadPointer (channels - 1), buffer.getReadPointer (channels - 1) + n);
                sound.sampleRate = reader->sampleRate;
                sound.loaded = true;
                continue;
            }
        }
        sound = synthClickSound (i, 44100.0);
    }
}

Metronome::Metronome (const AudioEngine::Transport* t, const juce::File& dataFolder) : transport (t), sounds (dataFolder)
{
}

void Metronome::prepare (double rate, int blockSize)
{
    sampleRate = rate > 0.0 ? rate : 44100.0;
    current = nullptr;
    lastBeat = -1;
    outLeft.assign ((size_t) std::max (blockSize, 8192), 0.0f);
    outRight.assign ((size_t) std::max (blockSize, 8192), 0.0f);
}

bool Metronome::isBarStart (int64_t beat, bool signatureMode, int beatsPerBar) const noexcept
{
    if (signatureMode && beat >= 0 && barTable.count > 0)
    {
        const int64_t t = beat * 960;
        int chosen = 0;
        for (int i = 1; i < barTable.count; ++i)
            if (barTable.entries[i].tick <= t)
                chosen = i;
        const auto& entry = barTable.entries[chosen];
        return (t - entry.tick) % std::max<int64_t> (entry.ticksPerBar, 1) == 0;
    }
    int64_t m = beat % beatsPerBar;
    if (m < 0)
        m += beatsPerBar;
    return m == 0;
}

bool Metronome::render (float* left, float* right, int frames) noexcept
{
    if (frames <= 0)
        return false;
    std::fill (left, left + frames, 0.0f);
    std::fill (right, right + frames, 0.0f);
    if (transport == nullptr)
        return false;

    const bool playing = transport->playing.load (std::memory_order_relaxed);
    const double countIn = transport->countIn.load (std::memory_order_relaxed);
    const bool countingIn = countIn > 0.0 && ! playing;
    if (! countingIn && ! (playing && transport->metronomeOn.load (std::memory_order_relaxed)))
    {
        current = nullptr;
        lastBeat = -1;
        return false;
    }

    const int beatsPerBar = std::max (1, (int) transport->beatsPerBar.load (std::memory_order_relaxed));
    const float volume = transport->metronomeVolume.load (std::memory_order_relaxed);
    float v = 1.0f;
    if (std::isfinite (volume))
    {
        const float c = std::clamp (volume, 0.0f, 1.25f);
        v = c * c;
    }
    const double live = transport->tempoOverride.load (std::memory_order_relaxed);
    const double tempo = live > 0.0 ? live : transport->tempo.load (std::memory_order_relaxed);
    const double recordRate = transport->sampleRate.load (std::memory_order_relaxed);
    const double ticksPerFrame = tempo * 960.0 / (60.0 * (recordRate > 0.0 ? recordRate : 44100.0));
    const double start = transport->position.load (std::memory_order_relaxed) - (countingIn ? countIn : 0.0);

    // In time-signature mode the engine's bar table is copied, only when a consistent new
    // version can be read.
    const bool timeSignatureMode = transport->timeSignatureMode.load (std::memory_order_relaxed);
    const uint32_t version = transport->signatures.getVersion();
    if (timeSignatureMode && (version & 1u) == 0 && version != barTableVersion)
    {
        AudioEngine::Transport::SignatureMap copy;
        uint32_t readVersion = 0;
        if (transport->signatures.tryLoad (copy, readVersion))
        {
            copy.count = std::clamp (copy.count, 0, 64);
            barTable = copy;
            barTableVersion = readVersion;
        }
    }
    const bool signatureMode = timeSignatureMode && barTable.count > 0;

    int soundIndex = transport->metronomeSound.load (std::memory_order_relaxed);
    if (soundIndex < 0 || soundIndex >= 5)
        soundIndex = 1;

    bool wrote = false;
    for (int i = 0; i < frames; ++i)
    {
        const auto beat = (int64_t) std::floor ((start + i * ticksPerFrame) / 960.0);
        if (beat != lastBeat)
        {
            lastBeat = beat;
            const bool accent = isBarStart (beat, signatureMode, beatsPerBar);
            const auto& sound = sounds.sounds[(size_t) soundIndex];
            if (sound.left.empty())
            {
                current = nullptr;
            }
            else
            {
                current = &sound;
                position = 0.0;
                step = sound.sampleRate / sampleRate * (accent ? 1.122462048309373 : 1.0);
                gain = accent ? 0.9404f : 0.6233f;
            }
        }
        if (current != nullptr)
        {
            const auto n = (int64_t) current->left.size();
            const auto j = (int64_t) position;
            if (j < n)
            {
                const float f = (float) (position - (double) j);
                const float a = current->left[(size_t) j], b = j + 1 < n ? current->left[(size_t) j + 1] : 0.0f;
                const float ar = current->right[(size_t) j], br = j + 1 < n ? current->right[(size_t) j + 1] : 0.0f;
                left[i] += (a + (b - a) * f) * gain * v;
                right[i] += (ar + (br - ar) * f) * gain * v;
                position += step;
                wrote = true;
            }
            else
            {
                current = nullptr;
            }
        }
    }
    return wrote;
}
} // namespace kelv
