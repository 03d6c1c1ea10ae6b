#include "fx/suites/echosuite/EchoDrum.h"

#include "fx/suites/echosuite/EchoSuite.h"

#include <algorithm>
#include <cmath>

namespace kelv::echosuite::echoform
{
namespace
{
struct RhythmPreset
{
    const char* name;
    int lengthBeats;
    int grid; // "Rhythm grid" index, -1 = free (times in beats)
    double times[15];
    float levels[15];
    int tapCount;
};

const RhythmPreset presets[12] = {
    { "Gallop", 2, 3, { 2, 3, 6, 7 }, { 0.8f, 1, 0.8f, 1 }, 4 },
    { "Offbeat eighths", 2, 2, { 1, 3 }, { 1, 1 }, 2 },
    { "Dotted bounce", 2, 3, { 3, 6 }, { 1, 0.75f }, 2 },
    { "Tresillo", 4, 2, { 3, 6 }, { 1, 1 }, 2 },
    { "Son clave 3-2", 8, 2, { 3, 6, 10, 12 }, { 1, 1, 0.85f, 0.85f }, 4 },
    { "Rumba clave", 8, 2, { 3, 7, 10, 12 }, { 1, 1, 0.85f, 0.85f }, 4 },
    { "Ghost sixteenths", 2, 3, { 1, 2, 3, 5, 6, 7 }, { 0.35f, 1, 0.35f, 0.35f, 1, 0.35f }, 6 },
    { "Stutter", 1, 4, { 1, 2, 3, 4, 5, 6 }, { 1, 0.9f, 0.8f, 0.7f, 0.6f, 0.5f }, 6 },
    { "Build-up", 2, 3, { 4, 6, 7 }, { 0.45f, 0.7f, 1 }, 3 },
    { "Triplet roll", 2, -1, { 1.0 / 3.0, 2.0 / 3.0, 1, 4.0 / 3.0, 5.0 / 3.0 }, { 1, 0.85f, 0.7f, 0.85f, 1 }, 5 },
    { "Swing eighths", 2, -1, { 2.0 / 3.0, 1, 5.0 / 3.0 }, { 0.7f, 1, 0.7f }, 3 },
    { "Long and short", 8, 2, { 3, 4, 11, 12 }, { 1, 0.5f, 1, 0.5f }, 4 },
};

constexpr int rhythm = 50, rhythmEdit = 75, rhythmGrid = 76, lengthParam = 56, repeats = 54, filterLink = 37;
} // namespace

int presetCount() noexcept { return 12; }

const char* presetName (int i) noexcept { return i >= 0 && i < 12 ? presets[i].name : ""; }

std::vector<ParamChange> presetValues (int i)
{
    if (i < 0 || i >= 12)
        return {};
    const auto& row = presets[i];
    const double length = row.lengthBeats;
    std::vector<ParamChange> changes {
        { rhythm, 1.0f },
        { rhythmEdit, row.grid >= 0 ? 1.0f : 0.5f },
        { rhythmGrid, row.grid >= 0 ? (float) ((row.grid + 0.5) / 6.0) : 0.5833333f },
        { lengthParam, (float) ((length - 1.0) / 7.0) },
        { repeats, (float) (row.tapCount / 15.0) },
    };
    const double step = row.grid >= 0 ? std::pow (2.0, 1 - std::min (row.grid, 5)) : 1.0;
    for (int k = 0; k < 15; ++k)
    {
        float time = (float) ((k + 1) / 16.0), level = 1.0f;
        if (k < row.tapCount)
        {
            const double t = row.times[k] * step / length;
            time = std::isfinite (t) ? (float) std::clamp (t, 0.0, 1.0) : 0.0f;
            level = row.levels[k];
        }
        changes.push_back ({ 78 + k, time });
        changes.push_back ({ 58 + k, level });
    }
    return changes;
}

std::vector<ParamChange> captureFreeTaps (const float* params, double hostTempo)
{
    RhythmTap taps[16];
    double first = 0.0;
    const int m = tapPattern (params, hostTempo, taps, first);
    std::vector<ParamChange> changes { { rhythmEdit, 0.5f }, { repeats, (float) (m / 15.0) } };
    const double spacing = rhythmSpacingMs (params, hostTempo);
    const double total = std::max (std::min (patternLengthMs (params, hostTempo), 19000.0), 1.0);
    for (int k = 1; k <= m; ++k)
        changes.push_back ({ 77 + k, (float) std::clamp (k * spacing / total, 0.0, 1.0) });
    return changes;
}

std::vector<RhythmTap> tapDisplayList (const float* params, double hostTempo, double* firstGain)
{
    RhythmTap taps[16];
    double first = 0.0;
    const int m = tapPattern (params, hostTempo, taps, first);
    if (firstGain != nullptr)
        *firstGain = first;
    return std::vector<RhythmTap> (taps, taps + m);
}

float tapTimeParam (const float* params, double timeMs, double hostTempo) noexcept
{
    if (readParam (params[rhythmEdit]) >= 2.0 / 3.0)
    {
        const int grid = std::clamp ((int) (6.0 * readParam (params[rhythmGrid])), 0, 5);
        const double step = std::pow (2.0, 1 - grid) * 60000.0 / rhythmBpm (params, hostTempo);
        timeMs = std::max (step * std::round (timeMs / step), step);
    }
    const double value = timeMs / std::max (patternLengthMs (params, hostTempo), 1.0);
    return std::isfinite (value) ? (float) std::clamp (value, 0.0, 1.0) : 0.0f;
}

std::vector<ParamChange> linkedCutChange (const float* params, int index, float value)
{
    std::vector<ParamChange> changes { { index, value } };
    if ((index != 17 && index != 18) || ! (params[filterLink] >= 0.5f))
        return changes;
    const auto hz = [] (int i, double c) { return i == 17 ? 1990.0 * c + 10.0 : 19800.0 * c + 200.0; };
    const auto param = [] (int i, double f) { return i == 17 ? (f - 10.0) / 1990.0 : (f - 200.0) / 19800.0; };
    const int other = index == 17 ? 18 : 17;
    const double oldHz = hz (index, readParam (params[index]));
    const double newHz = hz (index, readParam (value));
    const double otherHz = hz (other, readParam (params[other])) * newHz / std::max (oldHz, 1.0);
    changes.push_back ({ other, (float) std::clamp (param (other, otherHz), 0.0, 1.0) });
    return changes;
}
} // namespace kelv::echosuite::echoform
