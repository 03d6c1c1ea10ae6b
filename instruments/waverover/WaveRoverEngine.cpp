// Building the engine, its sample and offline renders (off the audio thread).
#include "instruments/waverover/WaveRoverEngine.h"

#include "engine/samples/SampleData.h"

#include <algorithm>
#include <cmath>

namespace kelv::waverov
{
std::shared_ptr<const Sample> makeSample (const SampleData& source)
{
    const std::int64_t n = source.frames();
    const float* left = source.channelData (0);
    const float* right = source.channelData (1);
    if (n <= 0 || left == nullptr)
        return nullptr;
    const double ratio = source.sampleRate > 0.0 ? source.sampleRate / 44100.0 : 1.0;
    const std::int64_t count = std::clamp<std::int64_t> (ratio == 1.0 ? n : (std::int64_t) std::floor ((double) n / ratio), 1, 2147483632);
    auto out = std::make_shared<Sample>();
    out->frameCount = (std::int32_t) count;
    out->frames.resize ((size_t) count * 2);
    const auto quantise = [] (double v) {
        const double q = std::clamp (std::nearbyint (v * 32768.0), -32768.0, 32767.0);
        return (float) (q / 32768.0);
    };
    for (std::int64_t i = 0; i < count; ++i)
        for (int side = 0; side < 2; ++side)
        {
            const float* src = side == 0 ? left : right;
            double v;
            if (ratio == 1.0)
                v = src[std::min (i, n - 1)];
            else
            {
                const double at = (double) i * ratio;
                const auto j = std::min ((std::int64_t) at, n - 1);
                const auto k = std::min (j + 1, n - 1);
                v = src[j] + (src[k] - src[j]) * (at - (double) j);
            }
            out->frames[(size_t) (2 * i + side)] = quantise (v);
        }
    return out;
}

std::shared_ptr<const Sample> copySample (const Sample& sample) { return std::make_shared<Sample> (sample); }

Engine::Engine() : voices ((size_t) voiceCount) {}

void Engine::setSampleRate (int rate) noexcept
{
    sampleRate = std::max (rate, 1);
    samplesPerMinute = (float) sampleRate * 60.0f;
    dcCoefficient = (float) (1.0 - 126.0 / sampleRate);
    rateRatio = 44100.0 / sampleRate;
}

std::vector<float> renderNotes (const State& state, const Sample& sample, const std::vector<ScheduledNote>& notes, int rate, float tempo,
                                int sincHalfWidth, int frames)
{
    auto engine = std::make_unique<Engine>();
    engine->setSampleRate (rate);
    engine->setTempo (tempo);
    engine->setSincHalfWidth (sincHalfWidth);
    engine->setState (std::make_shared<const State> (state));
    engine->setSample (copySample (sample));
    frames = std::max (frames, 0);
    std::vector<float> out ((size_t) frames * 2, 0.0f), scratch (1024);
    std::vector<std::pair<int, int>> started (notes.size(), { -1, 0 });
    for (int at = 0; at < frames;)
    {
        int end = std::min (frames, at + 512);
        for (const auto& n : notes)
            for (int edge : { n.startFrame, n.endFrame })
                if (edge > at && edge < end)
                    end = edge;
        for (size_t i = 0; i < notes.size(); ++i)
        {
            if (notes[i].startFrame == at)
            {
                const int v = engine->startVoice (notes[i].note);
                started[i] = { v, engine->voiceNoteId (v) };
            }
            if (notes[i].endFrame == at && started[i].first >= 0)
            {
                const int v = started[i].first;
                if (engine->isVoiceSounding (v) && engine->voiceNoteId (v) == started[i].second && engine->voiceStage (v) != tail)
                    engine->releaseVoice (v);
            }
        }
        std::fill (scratch.begin(), scratch.end(), 0.0f);
        engine->render (scratch.data(), end - at);
        for (int i = 0; i < 2 * (end - at); ++i)
            out[(size_t) (2 * at + i)] += scratch[(size_t) i];
        at = end;
    }
    return out;
}
} // namespace kelv::waverov
