#include "fx/core/HardwareInsert.h"

#include "engine/rack/RenderRecords.h"
#include "fx/core/Biquad.h"
#include "fx/core/CoreEffects.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace kelv::hwinsert
{
namespace
{
float dbGain (float v) noexcept { return (float) std::pow (10.0, (48.0 * dsp::clamp01 (v) - 24.0) / 20.0); }
int channelOf (float v) noexcept
{
    const long n = std::lround (128.0 * v);
    return n <= 0 ? -1 : (int) std::min (n, 127L) - 1;
}
} // namespace

HardwareInsertFx::HardwareInsertFx (const float* params)
    : dryLeft ((size_t) ringSize, 0.0f), dryRight ((size_t) ringSize, 0.0f)
{
    if (params != nullptr)
    {
        latency.store ((int) std::clamp (std::lround (65536.0 * params[8]), 0L, 65535L));
        lastPing = params[9];
    }
}

void HardwareInsertFx::prepare (double rate) noexcept
{
    sampleRate = rate > 0.0 ? rate : 48000.0;
    reset();
}

void HardwareInsertFx::reset() noexcept
{
    std::fill (dryLeft.begin(), dryLeft.end(), 0.0f);
    std::fill (dryRight.begin(), dryRight.end(), 0.0f);
    ringIndex = 0;
}

void HardwareInsertFx::attachRack (const AudioInputBlock* in, DirectOutputBlock* out, int offset) noexcept
{
    inputs = in;
    outputs = out;
    blockOffset = offset;
}

float HardwareInsertFx::readout (int index) const noexcept
{
    return index >= 0 && index < 8 ? readouts[index].load (std::memory_order_acquire) : 0.0f;
}

void HardwareInsertFx::process (float* left, float* right, int n, const float* p, double) noexcept
{
    if (n <= 0)
        return;
    const int lat = (int) std::clamp (std::lround (65536.0 * p[8]), 0L, 65535L);
    latency.store (lat, std::memory_order_relaxed);
    if (p[9] != lastPing)
    {
        if (lastPing >= 0.0f)
            pingRequested = true;
        lastPing = p[9];
    }

    const int outIdx = channelOf (p[4]), inIdx = channelOf (p[6]);
    const bool monoOut = p[5] >= 0.5f, stereoIn = p[7] >= 0.5f;
    const float sendGain = dbGain (p[0]);
    float returnGain = dbGain (p[1]);
    if (p[3] >= 0.5f)
        returnGain = -returnGain;
    const float m = dsp::clamp01f (p[2]);

    float* out1 = nullptr;
    float* out2 = nullptr;
    const float* inL = nullptr;
    const float* inR = nullptr;
    int status = 0;
    const bool direct = outputs != nullptr && outputs->enabled;
    if (! direct)
    {
        status = 1;
        pingRequested = false;
    }
    else
    {
        if (outIdx >= 0 && blockOffset >= 0 && blockOffset + n <= DirectOutputBlock::capacity && outIdx < DirectOutputBlock::maxOutputs)
        {
            out1 = outputs->outputs[outIdx] + blockOffset;
            outputs->writtenMask |= (std::uint64_t) 1 << outIdx;
            if (! monoOut && outIdx < DirectOutputBlock::maxOutputs - 1)
            {
                out2 = outputs->outputs[outIdx + 1] + blockOffset;
                outputs->writtenMask |= (std::uint64_t) 1 << (outIdx + 1);
            }
        }
        if (inputs != nullptr && inIdx >= 0 && blockOffset >= 0)
        {
            auto entry = [this] (int idx) -> const float* {
                if (idx < 0 || idx >= inputs->inputCount || idx >= AudioInputBlock::maxInputs || inputs->inputs[idx] == nullptr)
                    return nullptr;
                return inputs->inputs[idx] + blockOffset;
            };
            inL = entry (inIdx);
            inR = stereoIn ? entry (inIdx + 1) : inL;
        }
        if (outIdx >= 0 && out1 == nullptr)
            status += 2;
        if (inIdx >= 0 && (inL == nullptr || inR == nullptr))
            status += 4;
        if (inL != nullptr && out1 != nullptr && pingRequested)
        {
            probe.start (8, std::max (4096, (int) (sampleRate / 4.0)), 0.5f);
            pingRequested = false;
            pinging = true;
            readouts[4].store (0.25f, std::memory_order_relaxed);
        }
    }
    const bool loopComplete = out1 != nullptr && inL != nullptr && inR != nullptr;

    float sendPeak = 0.0f, returnPeak = 0.0f;
    if (pinging)
    {
        float* outs[2] = { out1, out2 };
        probe.process (inL, outs, 2, n);
        if (! probe.isRunning())
        {
            pinging = false;
            // The failure texts are short enough to live inside the string object: no allocation.
            const auto r = probe.result();
            const auto& failure = r.error;
            readouts[4].store (failure.empty() ? 0.5f : failure == "clicks missing" ? 0.75f : failure == "no signal" ? 0.625f : 0.875f,
                               std::memory_order_relaxed);
            readouts[5].store ((float) std::clamp (r.delaySamples, 0, 65535) / 65536.0f, std::memory_order_relaxed);
            ++resultCount;
            readouts[6].store ((float) (resultCount % 1024) / 1024.0f, std::memory_order_release);
        }
    }
    else if (out1 != nullptr)
    {
        float p0 = 0.0f;
        for (int i = 0; i < n; ++i)
            p0 = std::max (p0, std::max (std::abs (left[i]), std::abs (right[i])));
        const bool unity = sendGain == 1.0f;
        for (int i = 0; i < n; ++i)
        {
            const float l = unity ? left[i] : left[i] * sendGain;
            const float r = unity ? right[i] : right[i] * sendGain;
            if (monoOut)
                out1[i] += (l + r) * 0.5f;
            else
            {
                out1[i] += l;
                if (out2 != nullptr)
                    out2[i] += r;
            }
        }
        sendPeak = sendGain * p0;
    }

    const bool bothChosen = outIdx >= 0 && inIdx >= 0;
    for (int i = 0; i < n; ++i)
    {
        dryLeft[(size_t) ringIndex] = left[i];
        dryRight[(size_t) ringIndex] = right[i];
        int read = ringIndex - lat;
        if (read < 0)
            read += ringSize;
        const float dL = dryLeft[(size_t) read], dR = dryRight[(size_t) read];
        ringIndex = (ringIndex + 1) % ringSize;
        if (loopComplete && ! pinging)
        {
            const float wL = inL[i] * returnGain, wR = inR[i] * returnGain;
            left[i] = dL + (wL - dL) * m;
            right[i] = dR + (wR - dR) * m;
            returnPeak = std::max (returnPeak, std::max (std::abs (wL), std::abs (wR)));
        }
        else if (direct && bothChosen && ! pinging)
        {
            left[i] = dL * (1.0f - m);
            right[i] = dR * (1.0f - m);
        }
        else
        {
            left[i] = dL;
            right[i] = dR;
        }
    }

    const float k = (float) std::exp (-n / (0.3 * sampleRate));
    readouts[2].store (std::max (k * readouts[2].load (std::memory_order_relaxed), sendPeak), std::memory_order_relaxed);
    readouts[3].store (std::max (k * readouts[3].load (std::memory_order_relaxed), returnPeak), std::memory_order_relaxed);
    readouts[7].store ((float) status / 16.0f, std::memory_order_relaxed);
}

std::string formatParam (int index, float v)
{
    char text[64];
    switch (index)
    {
        case 0:
        case 1: std::snprintf (text, sizeof (text), "%+.1f dB", 48.0 * dsp::clamp01 (v) - 24.0); return text;
        case 2: std::snprintf (text, sizeof (text), "%d%%", (int) std::lround (100.0 * v)); return text;
        case 3: return v >= 0.5f ? "Inverted" : "Normal";
        case 4:
        case 6:
        {
            const long n = std::lround (128.0 * v);
            if (n <= 0)
                return "None";
            return std::string (index == 4 ? "Out " : "In ") + std::to_string (std::min (n, 127L));
        }
        case 5: return v >= 0.5f ? "Mono" : "Stereo";
        case 7: return v >= 0.5f ? "Stereo" : "Mono";
        case 8: return std::to_string ((int) std::clamp (std::lround (65536.0 * v), 0L, 65535L)) + " smp";
        default: return {};
    }
}

std::string setupText (const EffectSlot& slot)
{
    static constexpr char prefix[] = "setup=";
    constexpr size_t n = sizeof (prefix) - 1;
    if (slot.state.size() < n || ! std::equal (prefix, prefix + n, slot.state.begin()))
        return {};
    return std::string (slot.state.begin() + (std::ptrdiff_t) n, slot.state.end());
}

std::unique_ptr<Effect> createHardwareInsertFx (const float* params) { return std::make_unique<HardwareInsertFx> (params); }
} // namespace kelv::hwinsert
