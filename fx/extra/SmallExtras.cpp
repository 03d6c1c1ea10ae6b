#include "fx/extra/SmallExtras.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace kelv::drextra
{
namespace
{
std::int32_t i32At (const std::vector<std::uint8_t>& b, std::size_t at) noexcept
{
    return (std::int32_t) ((std::uint32_t) b[at] | ((std::uint32_t) b[at + 1] << 8) | ((std::uint32_t) b[at + 2] << 16)
                           | ((std::uint32_t) b[at + 3] << 24));
}

// The channel choice of Mute 2: a third of the range per choice, ties to even.
int channelChoice (float v) noexcept
{
    return (int) std::nearbyint (v / 0.33333334f);
}

std::string printed (const char* format, double value)
{
    char text[48];
    std::snprintf (text, sizeof (text), format, value);
    return text;
}
} // namespace

namespace mute2
{
void Mute2Effect::process (float* left, float* right, int numSamples, const float* params, double) noexcept
{
    if (params[0] >= 0.5f || numSamples <= 0)
        return;
    const int c = channelChoice (params[1]);
    if (c <= 1)
    {
        std::fill (left, left + numSamples, 0.0f);
        if (c == 1)
            std::fill (right, right + numSamples, 0.0f);
    }
    else
        std::fill (right, right + numSamples, 0.0f);
}

std::unique_ptr<Effect> createMute2Effect()
{
    return std::make_unique<Mute2Effect>();
}

std::string formatParam (int index, float v)
{
    if (index == 0)
        return v < 0.5f ? "Off" : "On";
    if (index == 1)
    {
        static const char* const names[] = { "L", "L + R", "R" };
        return names[std::clamp (channelChoice (v), 0, 2)];
    }
    return {};
}

void applyDrState (const std::vector<std::uint8_t>& state, EffectSlot& slot)
{
    if (state.size() < 12 || i32At (state, 0) >= 2)
        return;
    slot.params[0] = i32At (state, 4) != 0 ? 1.0f : 0.0f;
    slot.params[1] = (float) std::clamp (i32At (state, 8), 0, 2) / 3.0f;
}
} // namespace mute2

namespace bigclock
{
Display displayOf (float v) noexcept
{
    return (Display) std::clamp ((int) std::lroundf (2.0f * v), 0, 2);
}

float displayValue (Display d) noexcept
{
    return (float) d * 0.5f;
}

const char* displayName (Display d) noexcept
{
    switch (d)
    {
        case barBeatTick: return "Bar:Beat:Tick";
        case minSecHundredths: return "Min:Sec:Hundredths";
        case barStepTick: return "Bar:Step:Tick";
    }
    return "";
}

std::string formatParam (int index, float v)
{
    return index == 0 ? displayName (displayOf (v)) : std::string {};
}
} // namespace bigclock

namespace tuner
{
double referenceHz (float v) noexcept
{
    return 400.0 + 80.0 * (double) std::clamp (v, 0.0f, 1.0f);
}

bool isOn (float v) noexcept
{
    return v >= 0.5f;
}

std::string formatParam (int index, float v)
{
    switch (index)
    {
        case 0: return printed ("%.1f Hz", referenceHz (v));
        case 1:
        {
            const float a = std::abs (v - 0.5f);
            if (a < 0.01f)
                return "Average";
            return std::string (v < 0.5f ? "Slow" : "Fast") + " " + std::to_string (std::lroundf (a * 200.0f)) + "%";
        }
        case 2: return isOn (v) ? "On" : "Off";
        case 3: return v < 0.5f ? "Basic" : "Dial";
        default: return {};
    }
}

void applyDrState (const std::vector<std::uint8_t>& state, EffectSlot& slot)
{
    if (state.size() < 20 || i32At (state, 0) >= 2)
        return;
    slot.params[0] = std::clamp ((float) i32At (state, 4) / 6000.0f, 0.0f, 1.0f);
    slot.params[1] = std::clamp (((float) i32At (state, 8) + 1.0f) * 0.5f, 0.0f, 1.0f);
    slot.params[2] = i32At (state, 12) != 0 ? 1.0f : 0.0f;
    slot.params[3] = i32At (state, 16) >= 2 ? 1.0f : 0.0f;
}
} // namespace tuner
} // namespace kelv::drextra
