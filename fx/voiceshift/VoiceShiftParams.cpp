#include "fx/voiceshift/VoiceShiftParams.h"

#include "fx/suites/mixsuite/EmberCurves.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace kelv::voiceshift
{
namespace
{
float clampUnit (float v) noexcept { return std::clamp (v, 0.0f, 1.0f); }

std::string printed (const char* pattern, double value)
{
    char text[32];
    std::snprintf (text, sizeof (text), pattern, value);
    return text;
}
} // namespace

const EffectDescriptor& describe() noexcept { return describeNativeEffect (EffectKind::voiceShift); }

double paramToPitch (float value) noexcept { return (double) clampUnit (value) * 24.0 - 12.0; }
double paramToFormant (float value) noexcept { return paramToPitch (value); }

float semitonesToParam (double semitones) noexcept
{
    return (float) std::clamp ((semitones + 12.0) / 24.0, 0.0, 1.0);
}

int paramToMode (float value) noexcept { return std::clamp ((int) std::lroundf (clampUnit (value) * 2.0f), 0, 2); }

double paramToDrive (float value) noexcept { return (double) clampUnit (value) * 10.0; }

int paramToMidiChannel (float value) noexcept
{
    const long n = std::lroundf (clampUnit (value) * 128.0f);
    return n <= 0 ? -1 : (int) n - 1;
}

float midiChannelToParam (int channelIndex) noexcept
{
    return channelIndex < 0 ? 0.0f : (float) (std::min (channelIndex, 127) + 1) / 128.0f;
}

int latencyForRate (double sampleRate) noexcept { return (int) std::ceil (2.0 * sampleRate / 70.0) + 4; }

DriveGains driveGains (double drive) noexcept
{
    DriveGains g;
    g.pre = (float) std::pow (10.0, 1.75 * drive / 20.0);
    g.post = (float) std::pow (10.0, -1.5 * std::max (drive - 6.0, 0.0) / 20.0);
    g.blend = (float) std::min (drive, 1.0);
    return g;
}

float driveSample (float x, const DriveGains& g) noexcept
{
    const float y = mixsuite::ember::shape (5, (g.pre + g.pre) * x) * 0.5f * g.post;
    return x + (y - x) * g.blend;
}

float applyDrive (float sample, double drive) noexcept
{
    return drive <= 0.0 ? sample : driveSample (sample, driveGains (drive));
}

std::string formatParam (int index, float value)
{
    const double v = clampUnit (value);
    switch (index)
    {
        case pitchParam:
        case formantParam: return printed ("%+.1f st", v * 24.0 - 12.0);
        case linkParam: return value >= 0.5f ? "On" : "Off";
        case modeParam:
        {
            static const char* const names[] = { "Transpose", "Quantize", "Robot" };
            return names[paramToMode (value)];
        }
        case driveParam: return printed ("%.1f", v * 10.0);
        case mixParam: return printed ("%.0f%%", v * 100.0);
        case midiParam:
        {
            const long n = std::lroundf (clampUnit (value) * 128.0f);
            if (n < 1)
                return "Off";
            char text[32];
            std::snprintf (text, sizeof (text), "Channel %d", (int) n);
            return text;
        }
        default: return printed ("%.2f", (double) value);
    }
}
} // namespace kelv::voiceshift
