#include "fx/blocks/ZadodezoRack.h"

#include <algorithm>
#include <cmath>

namespace kelv::hlfx
{
void skipZavovar (std::unique_ptr<ZavovarEngine>& engine, int n) noexcept
{
    constexpr int idle = -1073741823;
    if (engine == nullptr || engine->silenceCountdown == idle)
        return;
    if (engine->silenceCountdown <= 0)
    {
        resetZavovar (engine);
        engine->silenceCountdown = idle;
    }
    else
        engine->silenceCountdown -= n;
}

void ZadodezoRack::configure (double rate, double tempo, const ZadodezoRackParams& p, std::shared_ptr<ZavovarPreset> preset, bool compressorOn)
{
    chorus.reset();
    echo.reset();
    reverb.reset();
    compressor.reset();
    if (p.chorusPreset > 0)
        chorus = makeHarmovaChorus (p.chorusPreset, (float) (p.chorusMix / 1000.0), rate);
    if (p.delayPreset > 0)
    {
        echo.emplace();
        echo->build (p.delayPreset, p.delayInput, p.delayFeedback, p.delayTime, rate, tempo);
    }
    if (p.reverbPreset > 0)
    {
        reverb = std::make_unique<PlateReverb>();
        makeHarmovaReverb (*reverb, p.reverbPreset, rate);
    }
    const double x = p.reverbLevel / 1000.0;
    reverbLevel = x == 1.0 ? 0.5f : (float) ((std::pow (11.0, x) - 1.0) * 0.1 * 0.5);
    if (compressorOn && preset != nullptr && preset->valid != 0)
        configureZavovar (compressor, std::move (preset), rate, p.compressorAmount);

    tail = (int) std::nearbyint (0.004 * rate) + (chorus ? chorus->longestDelay() + 512 : 0);
    active = chorus || echo || reverb || compressor;
    silenceLength = (echo ? 2 * echo->echoLength() + echo->offsetLeft() + echo->offsetRight() : 0) + (chorus ? chorus->longestDelay() : 0)
                  + (reverb ? reverb->preDelayLength() + reverb->longDelays() : 0) + (int) (0.25 * rate);
    tailCounter = 0;
    silentFrames = 0;
}

void ZadodezoRack::process (float* left, float* right, int n, bool notesActive) noexcept
{
    if (! active || n <= 0)
        return;
    n = std::min (n, maxFrames);
    advanceTail (tailCounter, tail, n, notesActive);

    if (chorus)
    {
        if (tailCounter < 1)
            chorus->advance (n);
        else
        {
            mixChorus (*chorus, left, right, wetL.data(), wetR.data(), n);
        }
    }
    if (echo)
    {
        if (tailCounter > 0)
            echo->feed (left, right, n);
        echo->process (wetL.data(), wetR.data(), n);
        for (int i = 0; i < n; ++i)
        {
            left[i] += wetL[(size_t) i];
            right[i] += wetR[(size_t) i];
        }
    }
    if (reverb)
    {
        for (int i = 0; i < n; ++i)
            mono[(size_t) i] = left[i] + right[i];
        reverb->process (mono.data(), wetL.data(), wetR.data(), n);
        for (int i = 0; i < n; ++i)
        {
            left[i] += wetL[(size_t) i] * reverbLevel;
            right[i] += wetR[(size_t) i] * reverbLevel;
        }
    }
    processZavovar (compressor, left, right, n);

    silentFrames = rackBlockSounds (left, right, n, notesActive) ? 0 : silentFrames + n;
}

void ZadodezoRack::skip (int n) noexcept
{
    if (tailCounter > 0)
        tailCounter -= n;
    if (chorus)
        chorus->advance (n);
    if (echo)
        echo->skip (n);
    skipZavovar (compressor, n);
}
} // namespace kelv::hlfx
