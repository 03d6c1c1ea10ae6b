// The Rezuvir engine's set-up: construction, state loading, rates and filter design.
#include "instruments/rezuvir/RezuvirEngine.h"

#include <algorithm>
#include <cmath>

namespace kelv::rezuvir
{
namespace
{
constexpr double pi = 3.14159265358979323846;

double flushed (double c) noexcept { return std::abs (c) < 1.0e-9 ? 0.0 : c; }
} // namespace

void Biquad::design (double sampleRate) noexcept
{
    if (sampleRate == rate && ! redesign)
        return;
    rate = sampleRate;
    redesign = false;
    const double A = std::pow (10.0, gainDb / 20.0);
    // A frequency of 0 would divide by sin 0: keep w just above it.
    const double w = std::clamp (2.0 * pi * frequency / sampleRate, 1.0e-6, 3.0);
    const double sw = std::sin (w), cw = std::cos (w);
    const double alpha = sw * std::sinh (0.3465736 * bandwidth * w / sw);
    double nb0, nb1, nb2, na0, na1, na2;
    if (type == peaking)
    {
        nb0 = 1.0 + alpha * A;
        nb1 = -2.0 * cw;
        nb2 = 1.0 - alpha * A;
        na0 = 1.0 + alpha / A;
        na1 = -2.0 * cw;
        na2 = 1.0 - alpha / A;
    }
    else
    {
        const double root = 2.0 * std::sqrt (A) * alpha;
        const double sign = type == lowShelf ? -1.0 : 1.0; // the shelves mirror each other in cos w
        nb0 = A * ((A + 1.0) + sign * (A - 1.0) * cw + root);
        nb1 = -2.0 * sign * A * ((A - 1.0) + sign * (A + 1.0) * cw);
        nb2 = A * ((A + 1.0) + sign * (A - 1.0) * cw - root);
        na0 = (A + 1.0) - sign * (A - 1.0) * cw + root;
        na1 = 2.0 * sign * ((A - 1.0) - sign * (A + 1.0) * cw);
        na2 = (A + 1.0) - sign * (A - 1.0) * cw - root;
    }
    b0 = flushed (nb0 / na0);
    b1 = flushed (nb1 / na0);
    b2 = flushed (nb2 / na0);
    a1 = flushed (na1 / na0);
    a2 = flushed (na2 / na0);
}

Engine::Engine()
{
    std::uint32_t x = 0;
    size_t total = 4;
    for (int lane = 0; lane < numLanes - 1; ++lane)
        total += (size_t) (numLanes - lane);
    for (int i = 0; i < rezuvirPadCount; ++i)
    {
        auto& v = voices[(size_t) i];
        v.pad = i;
        for (int s = 0; s < 125; ++s)
            x = x * 482364449u + 2130884536u;
        v.noise = x;
        v.laneStore.assign (total, 0.0f);
        std::int32_t at = 0;
        for (int lane = 0; lane < numLanes; ++lane)
        {
            v.laneStart[(size_t) lane] = at;
            at += lane < numLanes - 1 ? numLanes - lane : 4;
        }
    }
    keyLeft.fill (1.0f);
    keyRight.fill (1.0f);
}

void Engine::loadState (const RezuvirState& state) noexcept
{
    params = state.params;
    // Values from outside are held to their ranges (0..1; trigger keys 0..127, velocity slot
    // destinations 0..28): a non-finite or huge one would make the pad's output infinite.
    for (int i = 0; i < rezuvirParamCount; ++i)
    {
        auto& v = params[(size_t) i];
        const int j = i < rezuvirPadCount * rezuvirPadParams ? i % rezuvirPadParams : -1;
        const float top = j == 4 ? 127.0f : (j >= 35 && j <= 38) ? 28.0f : 1.0f;
        v = std::isfinite (v) ? std::clamp (v, j == 4 ? -1.0f : 0.0f, top) : (j == 4 ? -1.0f : 0.0f);
    }
    cutGroups = state.cutGroups;
    refreshGains();
}

void Engine::refreshGains() noexcept
{
    for (int k = 0; k < rezuvirPadCount; ++k)
    {
        const float v = params[(size_t) (rezuvirPadParams * k)];
        padGain[(size_t) k] = 2.0f * v * v;
        padPan[(size_t) k] = params[(size_t) (rezuvirPadParams * k + 1)];
    }
    masterTarget = (float) (0.25 * std::pow (10.0, 1.6 * params[705]));
}

void Engine::reset (double sampleRate) noexcept
{
    rate = sampleRate > 0.0 ? sampleRate : 44100.0;
    for (auto& v : voices)
    {
        v.rate = rate;
        v.end();
    }
    static constexpr double centres[8] = { 80, 160, 320, 640, 1280, 2560, 5120, 10240 };
    for (int b = 0; b < 16; ++b)
    {
        auto& band = bands[(size_t) b];
        band = Biquad {};
        const int index = b % 8;
        band.type = index == 0 ? Biquad::lowShelf : index == 7 ? Biquad::highShelf : Biquad::peaking;
        band.frequency = centres[index];
        band.bandwidth = 2.0;
        band.gainDb = 0.0;
        band.redesign = true;
    }
    recovery = { 0.0, 0.0 };
    floorGain = { 1.0, 1.0 };
    bandRate = rate;
}

void Voice::end() noexcept
{
    active = quietStart = false;
    quietTime = 0.0;
    envelope = 1.0;
    step = internalRate / rate;
    std::fill (laneStore.begin(), laneStore.end(), 0.0f);
    lowPass.fill (0.0f);
    history.fill (0.0f);
    phi = 0.0;
    hx1 = hx2 = hy1 = hy2 = 0.0;
    shelf.clear();
    sweepFilter.clear();
    amplitude = 1.0;
    s1 = s2 = s3 = s4 = 0.0;
    sweep = 1.0;
    gainLeft = gainRight = -1.0f;
}
} // namespace kelv::rezuvir
