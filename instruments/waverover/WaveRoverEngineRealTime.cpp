// Audio thread: voice starts, releases and the render pass of the curve-driven sample player.
#include "instruments/waverover/WaveRoverEngine.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>

namespace kelv::waverov
{
namespace
{
constexpr double pi = 3.1415926535897932;

/** A frame number from a stored fraction that may be out of range or not a number. */
std::int32_t frameOf (float value) noexcept
{
    return std::isfinite (value) ? (std::int32_t) std::clamp (value, -2.0e9f, 2.0e9f) : 0;
}

double sideAt (const Sample& s, std::int64_t frame, int side) noexcept
{
    return frame < 0 || frame >= s.frameCount ? 0.0 : (double) s.frames[(size_t) (2 * frame + side)];
}
} // namespace

int Engine::startVoice (const NoteStart& note) noexcept
{
    if (state == nullptr || sample == nullptr || sample->frameCount <= 0 || note.key < 0 || note.key >= patchCount
        || (int) state->patches.size() < patchCount)
        return -1;
    int index = -1;
    for (int i = 0; i < voiceCount && index < 0; ++i)
        if (! voices[(size_t) i].sounding)
            index = i;
    if (index < 0)
    {
        index = active[0];
        killVoice (index);
    }
    auto& v = voices[(size_t) index];
    const auto& patch = state->patches[(size_t) note.key];

    v.sounding = 1;
    v.noteId = ++noteCounter;
    v.note = note;
    v.patchKey = note.key;
    v.time = 0.0;
    v.frameStep = 1.0;
    v.positionLength = patch.positionLength;
    v.volumeLength = patch.volumeLength;
    std::copy_n (patch.positionTable.begin(), std::min<size_t> (tableSize, patch.positionTable.size()), v.positionTable.begin());
    std::copy_n (patch.volumeTable.begin(), std::min<size_t> (tableSize, patch.volumeTable.size()), v.volumeTable.begin());
    v.volumeIndex = 0;
    v.stage = attack;
    v.envelope = 0.0f;
    v.lastFrame = 0.0f;
    v.audible = 1;
    v.muteCount = (std::int32_t) std::min<size_t> (64, patch.mutes.size());
    std::copy_n (patch.mutes.begin(), v.muteCount, v.mutes.begin());
    v.muteIndex = 0;
    v.mutesPending = v.muteCount > 0 ? 1 : 0;
    v.tailWrite = v.tailCount = 0;
    v.tailLeft.fill (0.0f);
    v.tailRight.fill (0.0f);
    v.dcLeftOut = v.dcLeftIn = v.dcRightOut = v.dcRightIn = 0.0f;

    const float L = (float) v.positionLength;
    const float frames = (float) sample->frameCount;
    double increment;
    if (patch.speedMode != 0)
        increment = (L - 1.0f) * patch.speedFactor * rateRatio / ((patch.end - patch.start) * (frames - 1.0f));
    else
        increment = (L - 1.0f) * tempo / (patch.speedBeats * samplesPerMinute);
    const double octaves = (note.cents - 100.0 * (v.patchKey - 60)) / 1200.0;
    increment = octaves >= 0.0 ? increment * (1.0 + octaves) : increment / (1.0 - octaves);
    v.increment = (float) increment;
    v.startFrame = frameOf ((frames - 1.0f) * patch.start);
    v.endFrame = frameOf ((frames - 1.0f) * patch.end);
    // Times that are not a positive number (damaged state bytes) act at once rather than
    // filling the envelope with NaN.
    const auto envelopeStep = [this] (float ms) {
        const float step = 1000.0f / ((float) sampleRate * ms);
        return std::isfinite (step) && step > 0.0f ? step : 2.0f;
    };
    v.attackStep = envelopeStep (patch.attack);
    v.releaseStep = envelopeStep (patch.release);
    v.volume = v.volumeTable[0];
    const float g = v.volume * note.gain;
    const long double theta = ((long double) std::clamp (note.pan, -1.0f, 1.0f) + 1.0L) * (long double) pi / 4.0L;
    v.gainLeft = (float) ((long double) g * std::cos (theta));
    v.gainRight = (float) ((long double) g * std::sin (theta));

    active[(size_t) activeCount++] = index;
    return index;
}

void Engine::removeActive (int index) noexcept
{
    for (int i = 0; i < activeCount; ++i)
        if (active[(size_t) i] == index)
        {
            std::copy (active.begin() + i + 1, active.begin() + activeCount, active.begin() + i);
            --activeCount;
            return;
        }
}

void Engine::releaseVoice (int index) noexcept
{
    if (index < 0 || index >= voiceCount)
        return;
    auto& v = voices[(size_t) index];
    if (v.sounding && v.stage != tail)
        v.stage = release;
}

void Engine::killVoice (int index) noexcept
{
    if (index < 0 || index >= voiceCount)
        return;
    voices[(size_t) index].sounding = 0;
    removeActive (index);
}

void Engine::killAll() noexcept
{
    for (auto& v : voices)
        v.sounding = 0;
    activeCount = 0;
}

void Engine::setVoiceLevel (int index, float gain, float pan) noexcept
{
    if (index < 0 || index >= voiceCount || ! voices[(size_t) index].sounding)
        return;
    voices[(size_t) index].note.gain = gain;
    voices[(size_t) index].note.pan = pan;
}

void Engine::setVoiceLevelNow (int index, float gain, float pan) noexcept
{
    if (index < 0 || index >= voiceCount || ! voices[(size_t) index].sounding)
        return;
    setVoiceLevel (index, gain, pan);
    auto& v = voices[(size_t) index];
    const double theta = ((double) std::clamp (pan, -1.0f, 1.0f) + 1.0) * pi / 4.0;
    v.gainLeft = v.volume * gain * (float) std::cos (theta);
    v.gainRight = v.volume * gain * (float) std::sin (theta);
}

int Engine::voiceNoteId (int index) const noexcept
{
    return index >= 0 && index < voiceCount && voices[(size_t) index].sounding ? voices[(size_t) index].noteId : 0;
}

int Engine::voiceKey (int index) const noexcept { return index >= 0 && index < voiceCount ? voices[(size_t) index].patchKey : -1; }

bool Engine::isVoiceHeld (int index) const noexcept
{
    return index >= 0 && index < voiceCount && voices[(size_t) index].sounding
           && (voices[(size_t) index].stage == attack || voices[(size_t) index].stage == sustain);
}

void Engine::interpolate (double position, const Voice& v, double& left, double& right) const noexcept
{
    const auto& s = *sample;
    // A wild patch can walk the position far off (or to NaN); keep it where the integer part fits.
    const double F = std::isfinite (position) ? std::clamp (position, -1.0e15, 1.0e15) : 0.0;
    const auto j = (std::int64_t) F;
    const double f = F - (double) j;
    if (sincHalfWidth < 1)
    {
        for (int side = 0; side < 2; ++side)
        {
            const double ym2 = sideAt (s, j - 2, side), ym1 = sideAt (s, j - 1, side), y0 = sideAt (s, j, side);
            const double y1 = sideAt (s, j + 1, side), y2 = sideAt (s, j + 2, side), y3 = sideAt (s, j + 3, side);
            const double c0 = y0;
            const double c1 = (ym2 - y2) / 12.0 + 2.0 * (y1 - ym1) / 3.0;
            const double c2 = 5.0 * ym1 / 4.0 - 7.0 * y0 / 3.0 + 5.0 * y1 / 3.0 - y2 / 2.0 + y3 / 12.0 - ym2 / 6.0;
            const double c3 = (ym2 - y3) / 12.0 + 7.0 * (y2 - ym1) / 12.0 + 4.0 * (y0 - y1) / 3.0;
            (side == 0 ? left : right) = ((c3 * f + c2) * f + c1) * f + c0;
        }
        return;
    }
    // Both sides take the same weights, computed once; the sine and cosine of consecutive taps
    // come from rotations instead of two library calls per tap.
    const int W = sincHalfWidth;
    const double r = std::min (1.0, 1.0 / std::abs (v.frameStep));
    const double base = (double) (float) F - (double) j;
    constexpr double piApprox = 3.1415926;
    const double first = base + (W - 1); // delta of the first tap
    double sinA = std::sin (piApprox * r * first), cosA = std::cos (piApprox * r * first);
    double sinB = std::sin (piApprox * first / (2.0 * W)), cosB = std::cos (piApprox * first / (2.0 * W));
    const double stepA = piApprox * r, stepB = piApprox / (2.0 * W);
    const double sinStepA = std::sin (stepA), cosStepA = std::cos (stepA), sinStepB = std::sin (stepB), cosStepB = std::cos (stepB);
    left = right = 0.0;
    for (int o = -(W - 1); o <= W - 1; ++o)
    {
        const std::int64_t n = j + o;
        const double delta = base - o;
        if (n >= 0 && n < s.frameCount)
        {
            double weight;
            if (delta == 0.0)
            {
                const double d = 0.0000001, c = std::cos (piApprox * d / (2.0 * W));
                weight = std::sin (piApprox * r * d) / (piApprox * d) * c * c;
            }
            else
                weight = sinA / (piApprox * delta) * cosB * cosB;
            left += weight * s.frames[(size_t) (2 * n)];
            right += weight * s.frames[(size_t) (2 * n + 1)];
        }
        // delta falls by one per tap: both angles step back.
        const double nextSinA = sinA * cosStepA - cosA * sinStepA, nextCosA = cosA * cosStepA + sinA * sinStepA;
        const double nextSinB = sinB * cosStepB - cosB * sinStepB, nextCosB = cosB * cosStepB + sinB * sinStepB;
        sinA = nextSinA;
        cosA = nextCosA;
        sinB = nextSinB;
        cosB = nextCosB;
    }
}

void Engine::renderVoice (Voice& v, float* out, int frames) noexcept
{
    const double lastStep = (double) v.positionLength - 1.0;
    for (int i = 0; i < frames && v.sounding; ++i)
    {
        const double t = v.time;
        if (v.mutesPending && v.mutes[(size_t) v.muteIndex].position <= t / lastStep)
        {
            v.audible = v.mutes[(size_t) v.muteIndex].on;
            if (++v.muteIndex >= v.muteCount)
                v.mutesPending = 0;
        }
        if (v.volumeIndex < t)
        {
            ++v.volumeIndex;
            if (v.volumeIndex < v.volumeLength)
                v.volume = v.volumeTable[(size_t) std::min (v.volumeIndex, tableSize - 1)];
        }
        if (v.stage == tail)
        {
            const float fade = (float) (256 - v.tailCount) / 256.0f;
            const auto at = (size_t) (((v.tailWrite % 256) + 256) % 256);
            out[2 * i] += v.tailLeft[at] * fade;
            out[2 * i + 1] += v.tailRight[at] * fade;
            ++v.tailCount;
            --v.tailWrite;
            if (v.tailCount >= 256)
                v.sounding = 0;
            continue;
        }
        if (v.stage == release)
        {
            v.envelope -= v.releaseStep;
            if (v.envelope < 0.0f)
            {
                v.sounding = 0;
                break;
            }
        }
        else if (v.stage == attack)
        {
            v.envelope += v.attackStep;
            if (v.envelope > 1.0f)
            {
                v.stage = sustain;
                v.envelope = 1.0f;
            }
        }

        const int k = std::clamp ((int) t, 0, tableSize - 2);
        const double P0 = v.positionTable[(size_t) k], P1 = v.positionTable[(size_t) k + 1];
        const double p = P0 + (P1 - P0) * (t - k);
        const double F = v.startFrame + p * (double) (v.endFrame - v.startFrame);

        const double theta = ((double) std::clamp (v.note.pan, -1.0f, 1.0f) + 1.0) * pi / 4.0;
        if (v.audible)
        {
            v.gainLeft = 0.99f * v.gainLeft + 0.01f * v.volume * v.note.gain * (float) std::cos (theta);
            v.gainRight = 0.99f * v.gainRight + 0.01f * v.volume * v.note.gain * (float) std::sin (theta);
        }
        else
        {
            v.gainLeft *= 0.99f;
            v.gainRight *= 0.99f;
        }

        double interpolatedLeft = 0.0, interpolatedRight = 0.0;
        interpolate (F, v, interpolatedLeft, interpolatedRight);
        const float xl = (float) interpolatedLeft, xr = (float) interpolatedRight;
        if (sincHalfWidth >= 1)
        {
            v.frameStep = (float) (F - v.lastFrame);
            v.lastFrame = (float) F;
        }
        const float yl = dcCoefficient * v.dcLeftOut + (xl - v.dcLeftIn);
        const float yr = dcCoefficient * v.dcRightOut + (xr - v.dcRightIn);
        v.dcLeftOut = yl;
        v.dcLeftIn = xl;
        v.dcRightOut = yr;
        v.dcRightIn = xr;

        const float left = v.gainLeft * v.envelope * yl, right = v.gainRight * v.envelope * yr;
        const auto at = (size_t) (((v.tailWrite % 256) + 256) % 256);
        v.tailLeft[at] = left;
        v.tailRight[at] = right;
        out[2 * i] += left;
        out[2 * i + 1] += right;
        ++v.tailWrite;

        v.time += v.increment;
        if (! (v.time <= lastStep) || ! std::isfinite (v.time)) // a walk that cannot go on ends
        {
            v.stage = tail;
            --v.tailWrite;
        }
    }
}

void Engine::render (float* interleaved, int frames) noexcept
{
    const juce::ScopedNoDenormals noDenormals;
    if (sample == nullptr)
    {
        killAll();
        return;
    }
    for (int i = activeCount - 1; i >= 0; --i)
    {
        const int index = active[(size_t) i];
        auto& v = voices[(size_t) index];
        renderVoice (v, interleaved, frames);
        if (! v.sounding)
            removeActive (index);
    }
}
} // namespace kelv::waverov
