#include "fx/core/Vocoder.h"

#include "fx/core/Biquad.h"
#include "fx/core/CoreEffects.h"

#include <algorithm>
#include <cmath>

namespace kelv
{
Vocoder::Vocoder (const std::vector<std::uint8_t>& state)
{
    if (auto parsed = ravizad::parseBandState (state))
        storedBands = *parsed;
    std::fill (std::begin (lastParams), std::end (lastParams), -1.0f);
}

void Vocoder::prepare (double rate) noexcept
{
    engine.prepare (rate);
    engine.reset();
}

void Vocoder::reset() noexcept { engine.reset(); }

void Vocoder::setSidechain (const float* left, const float* right) noexcept
{
    firstL = left;
    firstR = right;
    firstSet = true;
}

void Vocoder::setCarrier (const float* left, const float* right) noexcept
{
    secondL = left;
    secondR = right;
    secondSet = true;
}

void Vocoder::process (float* left, float* right, int n, const float* p, double) noexcept
{
    bool changed = false;
    for (int i = 0; i < 16; ++i)
        changed = changed || dsp::differs (p[i], lastParams[i]);
    if (changed)
    {
        std::copy (p, p + 16, lastParams);
        const auto c = ravizad::withParams (storedBands, p);
        engine.apply (c);
    }

    const bool useFirst = firstSet, useSecond = secondSet;
    firstSet = secondSet = false;
    if (n <= 0)
        return;

    if (p[16] <= 0.5f)
    {
        engine.processLeftRight (left, right, n);
        return;
    }

    auto fill = [] (float* dest, bool set, const float* l, const float* r, const float* ownL, const float* ownR, int m) noexcept {
        for (int i = 0; i < m; ++i)
        {
            if (set)
                dest[i] = l != nullptr ? (l[i] + (r != nullptr ? r[i] : 0.0f)) * 0.5f : 0.0f;
            else
                dest[i] = (ownL[i] + ownR[i]) * 0.5f;
        }
    };
    for (int start = 0; start < n; start += VocoderBank::pieceSize)
    {
        const int m = std::min (VocoderBank::pieceSize, n - start);
        fill (modulator, useFirst, useFirst && firstL ? firstL + start : nullptr, useFirst && firstR ? firstR + start : nullptr,
              left + start, right + start, m);
        fill (carrier, useSecond, useSecond && secondL ? secondL + start : nullptr, useSecond && secondR ? secondR + start : nullptr,
              left + start, right + start, m);
        engine.processMono (modulator, carrier, left + start, m);
        std::copy (left + start, left + start + m, right + start);
    }
}

std::unique_ptr<Effect> createVocoder (const std::vector<std::uint8_t>& state) { return std::make_unique<Vocoder> (state); }
} // namespace kelv
