#include "fx/delays/Delay2Effect.h"

#include "fx/classic5/DrGainLaw.h"
#include "fx/dsp/DrGrid.h"
#include "fx/drmap/DrBytes.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace kelv::drdelay
{
namespace
{
constexpr int wordMin[delay2WordCount] = { -128, 0, 0, 0, 1, -512, 0, 0 };
constexpr int wordMax[delay2WordCount] = { 128, 160, 160, 127, 768, 512, 2, 128 };
const char* const names[delay2WordCount] = { "Input pan", "Input volume", "Dry", "Feedback", "Time", "Stereo offset", "Mode", "Cutoff" };
constexpr int engineBlock = 512;
// The song's slowest tempo: the ring is reserved for a whole bar of echo at it, so no tempo of a
// song makes the audio thread grow the ring.
constexpr double slowestSongTempo = 10.0;

int clampWord (int index, long v) noexcept { return (int) std::clamp<long> (v, wordMin[index], wordMax[index]); }

/** round (min + (max - min) p), clamped; the value itself is not clamped first. */
int wordOf (int index, float p) noexcept
{
    const double v = std::isnan (p) ? 0.0 : std::clamp ((double) p, -4.0, 4.0);
    return clampWord (index, std::lround ((double) wordMin[index] + (double) (wordMax[index] - wordMin[index]) * v));
}

/** (11^(word/128) - 1) / 10, exactly 1 at 128. */
float volumeOf (int word) noexcept { return drlaw::drGain ((float) word / 128.0f); }

/** One step per frame that brings current to target over n frames, at most maxStep a frame. */
float glideStep (float& stored, float target, int n, float maxStep) noexcept
{
    const float current = stored;
    if (current == target)
        return 0.0f;
    float step = (target - current) / (float) n;
    stored = target;
    if (std::abs (step) > maxStep)
    {
        step = std::copysign (maxStep, target - current);
        stored = current + step * (float) n;
        if (std::abs (stored) < FLT_MIN)
        {
            stored = 0.0f;
            step = -current / (float) n;
        }
    }
    return step;
}

class Delay2Effect final : public Effect
{
public:
    void prepare (double rate) noexcept override
    {
        sampleRate = rate;
        auto fresh = std::make_unique<Delay2Engine>();
        fresh->init (Delay2DrState {}.words, sampleRate, 120.0, engineBlock, true);
        fresh->reserve (slowestSongTempo);
        engine = std::move (fresh);
        snap = true;
    }

    void reset() noexcept override { snap = true; }

    void process (float* left, float* right, int n, const float* params, double tempo) noexcept override
    {
        if (n <= 0)
            return;
        const auto words = delay2WordsFromParams (params);
        tempo = tempo > 0.0 ? std::max (tempo, slowestSongTempo) : 120.0;
        if (engine == nullptr)
        {
            // Only when processing comes before prepare: the engine is made here once.
            engine = std::make_unique<Delay2Engine>();
            engine->init (words, sampleRate, tempo, engineBlock, snap);
            engine->reserve (slowestSongTempo);
        }
        else if (snap)
            engine->restart (words, tempo, snap);
        else if (words != lastWords || tempo != lastTempo)
            engine->configure (words, tempo);
        snap = false;
        lastWords = words;
        lastTempo = tempo;
        for (int done = 0; done < n; done += engineBlock)
            engine->process (left + done, right + done, std::min (engineBlock, n - done));
    }

private:
    double sampleRate = 44100.0;
    double lastTempo = 0.0;
    Delay2Engine::Words lastWords {};
    std::unique_ptr<Delay2Engine> engine;
    bool snap = true;
};
} // namespace

void Delay2Engine::init (const Words& words, double rate, double tempo, int block, bool snap)
{
    *this = Delay2Engine {};
    sampleRate = rate > 0.0 ? rate : 44100.0;
    maxBlock = std::max (1, block);
    mix.assign (2 * (size_t) maxBlock, 0.0f);
    feedbackCurrent = (float) words[3] / 128.0f;
    ring.clear();
    configure (words, tempo);
    if (snap)
        std::copy (targets, targets + 4, currents);
}

void Delay2Engine::restart (const Words& words, double tempo, bool snap) noexcept
{
    feedbackCurrent = (float) words[3] / 128.0f;
    std::fill (currents, currents + 4, 0.0f);
    filterLeft = filterRight = 0.0;
    ring.clear(); // keeps the capacity
    configure (words, tempo);
    if (snap)
        std::copy (targets, targets + 4, currents);
}

void Delay2Engine::configure (const Words& words, double tempo) noexcept
{
    maxStep = (float) (0.001 * 44100.0 / sampleRate);
    const float p = (float) words[0] / 128.0f;
    const float v = volumeOf (words[1]);
    if (p >= 0.0f)
    {
        targets[0] = (1.0f - p) * v;
        targets[1] = v * (1.0f - p / 2.0f);
        targets[3] = p * v / 2.0f;
        targets[2] = 0.0f;
    }
    else
    {
        targets[0] = v * (1.0f + p / 2.0f);
        targets[1] = (1.0f + p) * v;
        targets[2] = -p * v / 2.0f;
        targets[3] = 0.0f;
    }
    dry = volumeOf (words[2]);
    feedbackTarget = (float) words[3] / 128.0f;
    mode = words[6];
    cutoff = (float) std::min (1.0, 44100.0 / sampleRate * (std::exp (words[7] / 128.0 * 3.044522437723423) - 1.0) * 0.05);

    const float offsetPower = std::pow (1001.0f, (float) std::abs (words[5]) / 512.0f) - 1.0f;
    const int offset = (int) std::nearbyint ((float) sampleRate * offsetPower * 50.0f / 100000.0f);
    const int delay = std::max (1, (int) std::nearbyint ((double) (int) sampleRate * words[4] * 0.3125 / (double) (float) tempo));
    const bool right = words[5] > 0;
    if (ring.empty() || delay != delaySamples || offset != offsetSamples || right != offsetRight)
    {
        delaySamples = delay;
        offsetSamples = offset;
        offsetRight = right;
        leftExtra = right ? 0 : offset;
        rightExtra = right ? offset : 0;
        ringFrames = offset + delay + maxBlock;
        ring.assign (2 * (size_t) ringFrames, 0.0f); // within the reserved capacity after reserve
        readPos = 0;
        writePos = delaySamples;
    }
}

void Delay2Engine::reserve (double slowestTempo)
{
    const double frames = sampleRate * 0.5 + maxBlock + 768.0 * sampleRate * 0.3125 / std::max (slowestTempo, 1.0) + 4.0;
    const auto floats = 2 * (size_t) frames;
    if (ring.capacity() < floats)
        ring.reserve (floats);
}

void Delay2Engine::process (float* left, float* right, int n) noexcept
{
    if (n <= 0 || ringFrames <= 0)
        return;
    n = std::min (n, maxBlock);

    float gain[4], step[4];
    for (int k = 0; k < 4; ++k)
    {
        gain[k] = currents[k];
        step[k] = glideStep (currents[k], targets[k], n, maxStep);
    }
    for (int j = 0; j < n; ++j)
    {
        mix[(size_t) (2 * j)] = left[j] * gain[0] + right[j] * gain[2];
        mix[(size_t) (2 * j + 1)] = left[j] * gain[3] + right[j] * gain[1];
        for (int k = 0; k < 4; ++k)
            gain[k] += step[k];
    }
    for (int j = 0; j < n; ++j)
    {
        ring[2 * (size_t) ((writePos + leftExtra + j) % ringFrames)] += mix[(size_t) (2 * j)];
        ring[2 * (size_t) ((writePos + rightExtra + j) % ringFrames) + 1] += mix[(size_t) (2 * j + 1)];
    }

    float fb = feedbackCurrent;
    const float fbStep = glideStep (feedbackCurrent, feedbackTarget, n, maxStep);
    long double sL = filterLeft, sR = filterRight;
    const long double c = cutoff;
    for (int j = 0; j < n; ++j)
    {
        float* read = ring.data() + 2 * readPos;
        float* write = ring.data() + 2 * writePos;
        const float dl = read[0], dr = read[1];
        const bool swapOut = mode != 0;
        const bool swapBack = mode == 2;
        const float outL = swapOut ? dr : dl, outR = swapOut ? dl : dr;
        const float backL = swapBack ? dr : dl, backR = swapBack ? dl : dr;
        sL += c * ((long double) (fb * backL) + write[0] - sL);
        sR += c * ((long double) (fb * backR) + write[1] - sR);
        write[0] = std::abs (sL) <= 0x1p-24L ? 0.0f : (float) sL;
        write[1] = std::abs (sR) <= 0x1p-24L ? 0.0f : (float) sR;
        read[0] = read[1] = 0.0f;
        fb += fbStep;
        left[j] = dry != 0.0f ? outL + dry * left[j] : outL;
        right[j] = dry != 0.0f ? outR + dry * right[j] : outR;
        readPos = readPos + 1 == ringFrames ? 0 : readPos + 1;
        writePos = writePos + 1 == ringFrames ? 0 : writePos + 1;
    }
    filterLeft = (double) sL;
    filterRight = (double) sR;
}

const char* delay2ParamName (int index) noexcept { return index >= 0 && index < delay2WordCount ? names[index] : ""; }

std::optional<Delay2DrState> parseDelay2DrState (const std::vector<std::uint8_t>& bytes)
{
    if (bytes.size() < 32)
        return std::nullopt;
    Delay2DrState s;
    for (int i = 0; i < delay2WordCount; ++i)
        s.words[(size_t) i] = clampWord (i, drbytes::i32 (bytes, 4 * (size_t) i));
    return s;
}

void delay2ParamsFromDr (const Delay2DrState& state, float* params) noexcept
{
    for (int i = 0; i < delay2WordCount; ++i)
        params[i] = (float) (clampWord (i, state.words[(size_t) i]) - wordMin[i]) / (float) (wordMax[i] - wordMin[i]);
}

Delay2Engine::Words delay2WordsFromParams (const float* params) noexcept
{
    Delay2Engine::Words w {};
    for (int i = 0; i < delay2WordCount; ++i)
        w[(size_t) i] = wordOf (i, params[i]);
    return w;
}

std::string formatDelay2Param (int index, float value)
{
    if (index < 0 || index >= delay2WordCount)
        return {};
    const auto word = wordOf (index, value);
    switch (index)
    {
        case 0:
        case 7: return dsp::drText ("%d%%", (int) std::lround (word / 1.28));
        case 1:
        case 2: return dsp::drText ("%d%%", (int) std::lround (word / 1.6 * 1.25));
        case 3: return dsp::drText ("%d%%", (int) std::lround (word / 1.27));
        case 4: return dsp::drText ("%d:%02d", word / 48, word % 48);
        case 5:
        {
            const double ms = (std::pow (1001.0, std::abs (word) / 512.0) - 1.0) / 2.0;
            return dsp::drText ("%.1f ms", word < 0 ? -ms : ms);
        }
        default: return word == 0 ? "Normal" : (word == 1 ? "Invert" : "Ping pong");
    }
}

std::unique_ptr<Effect> createDelay2Effect() { return std::make_unique<Delay2Effect>(); }
} // namespace kelv::drdelay
