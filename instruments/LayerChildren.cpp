// Layer child selection; runs on the audio thread.
#include "instruments/LayerChildren.h"

#include <algorithm>
#include <cmath>

namespace kelv::layer
{
int pickChildren (int layer, int key, const std::vector<ChannelDef>& channels, std::uint32_t& randomState, std::int32_t& counter,
                  ChildGain* out, int maxOut) noexcept
{
    if (layer < 0 || layer >= (int) channels.size() || maxOut <= 0)
        return 0;
    const auto& settings = channels[(size_t) layer].layer;
    const auto eligible = [&] (int c)
    {
        if (c < 0 || c >= (int) channels.size() || c == layer)
            return false;
        const auto& ch = channels[(size_t) c];
        return ch.instrument != 43 && key >= ch.keyRegionLow && key <= ch.keyRegionHigh;
    };
    int count = 0;
    for (int c : settings.children)
        count += eligible (c) ? 1 : 0;
    if (count == 0)
        return 0;
    const auto nth = [&] (int index)
    {
        for (int c : settings.children)
            if (eligible (c) && index-- == 0)
                return c;
        return -1;
    };
    const auto gainOf = [&] (int k)
    {
        if (! settings.crossfade)
            return 1.0f;
        const float position = std::clamp (settings.fade, 0.0f, 1.0f);
        return std::max (0.0f, 1.0f - std::abs ((float) (count - 1) * position - (float) k));
    };

    if (settings.random || settings.sequential)
    {
        int index;
        if (settings.random)
        {
            randomState = randomState * 1664525u + 1013904223u;
            index = (int) (((std::uint64_t) count * (randomState >> 8)) >> 24);
        }
        else
        {
            index = (count + counter % count) % count;
            ++counter;
        }
        const float g = gainOf (index);
        if (g <= 0.0f)
            return 0;
        out[0] = { nth (index), g };
        return 1;
    }

    int written = 0;
    for (int k = 0; k < count && written < maxOut; ++k)
        out[written++] = { nth (k), gainOf (k) };
    return written;
}
} // namespace kelv::layer
