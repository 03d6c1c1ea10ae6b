// Building the effect units, their delay lines and the plate (message thread or engine reset).
#include "instruments/rur/RurEffects.h"

#include <algorithm>
#include <cmath>

namespace kelv::rur
{
void DelayLine::prepare (double sampleRate, double seconds)
{
    capacity = std::max (4, (int) (sampleRate * seconds));
    for (int s = 0; s < 2; ++s)
    {
        samples[(size_t) s].assign ((size_t) (capacity + 256 + firstEntry), 0.0f);
        times[(size_t) s].assign ((size_t) (capacity + 256 + firstEntry), -1.0);
    }
    minStep = 1.0 / capacity;
    clear();
}

void DelayLine::clear() noexcept
{
    for (int s = 0; s < 2; ++s)
    {
        std::fill (samples[(size_t) s].begin(), samples[(size_t) s].end(), 0.0f);
        std::fill (times[(size_t) s].begin(), times[(size_t) s].end(), -1.0);
        count[(size_t) s] = readPosition[(size_t) s] = 0;
    }
    writeSegment = 0;
    readSegment = 1;
    inGain = feedback = dcCoef = y1 = dc = 0.0f;
    smooth = 1.0f;
    step = time = 0.0;
}

int Plate::scaled (int length) const noexcept
{
    const int bufferLength = length * 44100 / 20000;
    return std::clamp ((int) ((long long) length * d / 20000), 1, std::max (1, bufferLength));
}

void Plate::prepare (double sampleRate)
{
    rate = sampleRate;
    d = (int) (sampleRate * (100.0 + 15.0) / 115.0);
    const auto make = [this] (Line& line, int l) {
        line.buffer.assign ((size_t) std::max (1, l * 44100 / 20000), 1.0e-30f);
        line.length = scaled (l);
        line.position = 0;
    };
    const int inputLengths[4] = { 142, 107, 379, 277 };
    for (int i = 0; i < 4; ++i)
        make (input[(size_t) i], inputLengths[i]);
    preDelay.buffer.assign (11025, 1.0e-30f);
    preDelay.length = 1;
    preDelay.position = 0;
    make (apA1, 672);
    make (delayA1, 4453);
    make (apA2, 1800);
    make (delayA2, 3720);
    make (apB1, 908);
    make (delayB1, 4217);
    make (apB2, 2656);
    make (delayB2, 3163);
    const int tapLengths[14] = { 353, 3627, 1728, 3173, 1811, 335, 621, 266, 2974, 1913, 2496, 1690, 187, 1566 };
    for (int i = 0; i < 14; ++i)
        taps[(size_t) i] = (int) ((long long) tapLengths[i] * d / 20000);
    decayTenths = dampingHundreds = -1;
    clear();
    setControls (15, 221, 0);
    wet = wetTarget;
}

void Plate::clear() noexcept
{
    for (Line* line : { &input[0], &input[1], &input[2], &input[3], &preDelay, &apA1, &delayA1, &apA2, &delayA2, &apB1, &delayB1, &apB2, &delayB2 })
        std::fill (line->buffer.begin(), line->buffer.end(), 1.0e-30f);
    lowCutX = lowCutAp = dampA = dampB = 0.0f;
}

void FxUnit::reset (int index, float rate)
{
    *this = FxUnit {};
    type = index;
    sampleRate = rate;
    lfoLength = 1.0f;
    for (auto& side : lowPass)
        for (auto& f : side)
            f = Biquad {};
    for (auto& side : highPass)
        for (auto& f : side)
            f = Biquad { 1 };
    for (int b = 0; b < 5; ++b)
    {
        eqLeft[(size_t) b] = EqBand { b };
        eqRight[(size_t) b] = EqBand { b };
        eqDirty[(size_t) b] = 1;
    }
    const auto makeLines = [this, rate] (int count, double seconds) {
        lines.resize ((size_t) count);
        for (auto& line : lines)
            line.prepare (rate, seconds);
    };
    if (index == 2)
        makeLines (6, 0.002);
    else if (index == 6)
        makeLines (2, 1.5);
    else if (index == 8)
        makeLines (2, 0.002);
    else if (index == 7)
    {
        plate = std::make_unique<Plate>();
        plate->prepare (rate);
        plateInLeft.assign (512, 0.0f);
        plateInRight.assign (512, 0.0f);
    }
}
} // namespace kelv::rur
