#include "instruments/HarmovaDrState.h"

#include "model/ChannelDef.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kelv
{
namespace
{
std::int32_t unitAt (const std::vector<std::uint8_t>& b, size_t unit)
{
    std::int32_t v;
    std::memcpy (&v, b.data() + 4 * unit, 4);
    return v;
}
} // namespace

std::optional<std::vector<float>> readHarmovaDrState (const std::vector<std::uint8_t>& state)
{
    if (state.size() < 4)
        return std::nullopt;
    const auto version = unitAt (state, 0);
    if (version < 4 || version > 12)
        return std::nullopt;
    const std::int64_t s = version <= 8 ? 1 : 0; // versions up to 8 have one main setting less
    const auto size = (std::int64_t) state.size();
    if (size < 432 - 4 * s)
        return std::nullopt;
    std::vector<float> out ((size_t) harmovaModelParamCount, 0.0f);
    for (std::int64_t i = 0; i < 100 - s; ++i)
        out[(size_t) i] = (float) unitAt (state, (size_t) (i + 1));
    for (std::int64_t i = 0; i < 7; ++i)
        out[(size_t) (100 + i)] = (float) unitAt (state, (size_t) (101 - s + i));
    if (version >= 8 && size >= 436 - 4 * s)
    {
        const std::int64_t n = unitAt (state, (size_t) (108 - s));
        if (n > 0 && size >= 8 * n - 4 * s + 436)
        {
            out[107] = 1.0f;
            const auto values = (size_t) (2 * std::min<std::int64_t> (n, 524));
            for (size_t i = 0; i < values; ++i)
            {
                std::uint32_t bits;
                std::memcpy (&bits, state.data() + 4 * ((size_t) (109 - s) + i), 4);
                if ((bits & 0x7F800000u) == 0x7F800000u)
                    bits = 0; // infinity or NaN
                std::memcpy (&out[108 + i], &bits, 4);
            }
        }
    }
    return out;
}
namespace natives
{
    namespace
    {
        struct HarmovaRow
        {
            std::int32_t number;
            const char* name;
            std::int32_t minimum, maximum;
        };

        constexpr HarmovaRow harmovaRows[] = {
            { 0, "Phase randomness", -1000, 1000 },
            { 1, "Low harmonics protection", 0, 1024 },
            { 2, "Sub harmonic 1", 0, 2048 },
            { 3, "Sub harmonic 3", 0, 2048 },
            { 4, "Sub harmonic 4", 0, 2048 },
            { 5, "Timbre EQ band 1", -1024, 1024 },
            { 6, "Timbre EQ band 2", -1024, 1024 },
            { 7, "Timbre EQ band 3", -1024, 1024 },
            { 8, "Timbre EQ band 4", -1024, 1024 },
            { 9, "Timbre EQ band 5", -1024, 1024 },
            { 10, "Timbre EQ band 6", -1024, 1024 },
            { 11, "Harmonic mask 1", 0, 1000 },
            { 12, "Harmonic mask 2", 0, 1000 },
            { 13, "Harmonic mask 3", 0, 1000 },
            { 14, "Harmonic mask 4", 0, 1000 },
            { 15, "Harmonic mask 5", 0, 1000 },
            { 16, "Harmonic mask 6", 0, 1000 },
            { 17, "Harmonic mask 7", 0, 1000 },
            { 18, "Harmonic mask 8", 0, 1000 },
            { 19, "Harmonic mask 9", 0, 1000 },
            { 20, "Harmonic mask 10", 0, 1000 },
            { 21, "Harmonic mask 11", 0, 1000 },
            { 22, "Harmonic mask 12", 0, 1000 },
            { 23, "Harmonic mask mix", 0, 1000 },
            { 24, "Mask mix LFO amount", -1000, 1000 },
            { 25, "Stereo tremolo depth", 0, 1000 },
            { 26, "Volume attack", 0, 1000 },
            { 27, "Volume decay", 0, 1000 },
            { 28, "Volume release", 0, 1000 },
            { 29, "Velocity to attack", 0, 1 },
            { 30, "Release velocity to release", 0, 1 },
            { 31, "Pluck decay", 0, 1000 },
            { 32, "Velocity to pluck decay", 0, 1 },
            { 33, "Alternate pluck mode", 0, 1 },
            { 34, "Pluck uses harmonic mask", 0, 1 },
            { 35, "Pluck only on release", 0, 1 },
            { 36, "Master volume", 0, 2000 },
            { 37, "Velocity to volume", 0, 1 },
            { 38, "Master pitch", -2400, 2400 },
            { 39, "Detuning", -2400, 2400 },
            { 40, "Grittiness", -1000, 1000 },
            { 41, "Vibrato depth", 0, 1000 },
            { 42, "Pitch LFO amount", -1000, 1000 },
            { 43, "Portamento", 0, 1 },
            { 44, "Monophonic", 0, 1 },
            { 45, "Portamento time", -1000, 1000 },
            { 46, "Velocity to portamento time", 0, 1 },
            { 47, "Adaptive filter envelope", 0, 1 },
            { 48, "Filter env attack", 0, 1000 },
            { 49, "Filter env decay", 0, 1000 },
            { 50, "Filter env attack slope", -1000, 1000 },
            { 51, "Filter env decay slope", -1000, 1000 },
            { 52, "Filter env amount", -1000, 1000 },
            { 53, "Velocity to filter env amount", 0, 1 },
            { 54, "Filter frequency", 0, 8192 },
            { 55, "Filter scale", 0, 1 },
            { 56, "Filter width", 0, 1000 },
            { 57, "Key to filter frequency", -2000, 2000 },
            { 58, "Filter LFO amount", -1000, 1000 },
            { 59, "Resonance amount", 0, 1000 },
            { 60, "Resonance scale", 0, 1 },
            { 61, "Resonance offset", -2400, 2400 },
            { 62, "Resonance self-oscillation", 0, 2048 },
            { 63, "Adaptive resonance width", 0, 1 },
            { 64, "Track filter frequency motion", 0, 1 },
            { 65, "Unison order", 1, 9 },
            { 66, "Unison panning", 0, 128 },
            { 67, "Unison pitch thickness", 0, 256 },
            { 68, "Unison phase", 0, 128 },
            { 69, "Unison variation", 0, 128 },
            { 70, "Unison type", 0, 2 },
            { 71, "Phaser mix", 0, 1000 },
            { 72, "Phaser scale", 0, 1 },
            { 73, "Phaser width", 0, 10000 },
            { 74, "Phaser width LFO amount", -1000, 1000 },
            { 75, "Phaser offset", 0, 999 },
            { 76, "Phaser offset LFO amount", -1000, 1000 },
            { 77, "Phaser motion speed", -8000, 8000 },
            { 78, "Key to phaser offset", -2000, 2000 },
            { 79, "Harmonizer mix", 0, 1000 },
            { 80, "Harmonizer width", 0, 1000 },
            { 81, "Harmonizer width LFO amount", -1000, 1000 },
            { 82, "Velocity to harmonizer width", 0, 1 },
            { 83, "Harmonizer strength", 0, 1024 },
            { 84, "Harmonizer type", 0, 4 },
            { 85, "Harmonizer position", 0, 3 },
            { 86, "LFO shape", 0, 13 },
            { 87, "Global LFO", 0, 1 },
            { 88, "LFO attack", 0, 1000 },
            { 89, "LFO speed", -8000, 8000 },
            { 90, "Chorus type", 0, 9 },
            { 91, "Chorus mix", 0, 1000 },
            { 92, "Delay type", 0, 3 },
            { 93, "Delay input level", 0, 1000 },
            { 94, "Delay feedback", 0, 900 },
            { 95, "Delay time", 0, 384 },
            { 96, "Reverb type", 0, 6 },
            { 97, "Reverb wet level", 0, 1000 },
            { 98, "Compression level", 0, 1000 },
            { 99, "Velocity to unison pitch thickness", 0, 1 },
            { 100, "Filter type", 0, 16 },
            { 101, "Resonance type", 0, 8 },
            { 102, "Phaser type", 0, 9 },
            { 103, "Compression type", 0, 4 },
            { 104, "Timbre color", 0, 11 },
            { 105, "Threaded", 0, 1 },
            { 106, "High quality", 0, 1 },
        };
    } // namespace

    NativeParams harmovaParams()
    {
        static const std::vector<ParamSpec> specs = [] {
            std::vector<ParamSpec> list;
            for (const auto& row : harmovaRows)
                list.push_back ({ row.number, row.name, (float) row.minimum, (float) row.maximum, true });
            return list;
        }();
        NativeParams entry;
        entry.specs = &specs;
        entry.read = [] (const ChannelDef& channel, const ParamSpec& spec) -> std::optional<float> {
            if ((int) channel.modelParams.size() < harmovaModelParamCount || spec.number < 0)
                return std::nullopt;
            const float value = channel.modelParams[(size_t) spec.number];
            return std::isfinite (value) ? value : spec.minimum;
        };
        entry.write = [] (ChannelDef& channel, const ParamSpec& spec, float value) {
            if ((int) channel.modelParams.size() < harmovaModelParamCount || spec.number < 0)
                return false;
            channel.modelParams[(size_t) spec.number] = (float) (std::int32_t) (value + (value < 0.0f ? -0.5f : 0.5f));
            return true;
        };
        return entry;
    }
} // namespace natives
} // namespace kelv
