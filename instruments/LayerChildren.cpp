// Layer child selection (audio thread) and the edits of a layer's child list (message thread).
#include "instruments/LayerChildren.h"

#include "model/Song.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace kelv::layer
{
namespace
{
constexpr int layerKind = 43;

bool validChild (const std::vector<ChannelDef>& channels, int self, int entry) noexcept
{
    return entry >= 0 && entry != self && entry < (int) channels.size() && channels[(size_t) entry].instrument != layerKind;
}

bool plays (const ChannelDef& child, int key) noexcept
{
    return child.keyRegionLow <= key && key <= child.keyRegionHigh;
}
} // namespace

float crossfadeGain (int j, int n, float fade) noexcept
{
    const double x = std::clamp ((double) fade, 0.0, 1.0);
    if (n < 2)
        return (float) x;
    return (float) std::max (0.0, 1.0 - std::abs ((double) (n - 1) * x - (double) j));
}

int pickChildren (int layer, int key, const std::vector<ChannelDef>& channels, std::uint32_t& randomState, std::int32_t& counter,
                  ChildGain* out, int maxOut) noexcept
{
    if (layer < 0 || layer >= (int) channels.size() || maxOut <= 0)
        return 0;
    const auto& settings = channels[(size_t) layer].layer;
    const int n = (int) settings.children.size();
    if (n == 0)
        return 0;
    // Invalid entries keep their list positions for the crossfade.
    const auto positionGain = [&] (int j) { return settings.crossfade ? crossfadeGain (j, n, settings.fade) : 1.0f; };
    const auto playing = [&] (int entry) { return validChild (channels, layer, entry) && plays (channels[(size_t) entry], key); };

    if (settings.random || settings.sequential)
    {
        int m = 0;
        for (const int entry : settings.children)
            m += playing (entry) ? 1 : 0;
        if (m == 0)
            return 0;
        int pick;
        if (settings.random)
        {
            randomState = randomState * 1664525u + 1013904223u;
            pick = (int) (((std::uint64_t) m * (randomState >> 8)) >> 24);
        }
        else
        {
            pick = (m + counter % m) % m;
            counter = (pick + 1) % m;
        }
        for (int j = 0; j < n; ++j)
            if (playing (settings.children[(size_t) j]) && pick-- == 0)
            {
                out[0] = { settings.children[(size_t) j], positionGain (j) };
                return out[0].gain > 0.0f ? 1 : 0;
            }
        return 0;
    }

    int written = 0;
    for (int j = 0; j < n && written < maxOut; ++j)
    {
        const int entry = settings.children[(size_t) j];
        if (! playing (entry))
            continue;
        const float gain = positionGain (j);
        if (settings.crossfade && gain <= 0.0f)
            continue;
        out[written++] = { entry, gain };
    }
    return written;
}

std::vector<int> validChildren (const std::vector<ChannelDef>& channels, int layer)
{
    std::vector<int> result;
    if (layer < 0 || layer >= (int) channels.size())
        return result;
    for (const int entry : channels[(size_t) layer].layer.children)
        if (validChild (channels, layer, entry) && std::find (result.begin(), result.end(), entry) == result.end())
            result.push_back (entry);
    return result;
}

std::vector<ChannelDef*> childChannels (std::vector<ChannelDef>& channels, int layer)
{
    std::vector<ChannelDef*> result;
    for (const int entry : validChildren (channels, layer))
        result.push_back (&channels[(size_t) entry]);
    return result;
}

std::vector<int> layersContaining (const std::vector<ChannelDef>& channels, int channel)
{
    std::vector<int> result;
    for (int i = 0; i < (int) channels.size(); ++i)
    {
        const auto& c = channels[(size_t) i];
        if (c.instrument == layerKind && std::find (c.layer.children.begin(), c.layer.children.end(), channel) != c.layer.children.end())
            result.push_back (i);
    }
    return result;
}

void splitChildren (const ChannelDef& layer, const std::vector<ChannelDef*>& children)
{
    const int root = layer.misc.rootNote;
    for (size_t i = 0; i < children.size(); ++i)
    {
        auto& child = *children[i];
        const int key = std::clamp (root + (int) i, 0, 127);
        child.keyRegionLow = child.keyRegionHigh = key;
        child.moveRootNote (key);
        if (child.instrument != 5 && child.instrument != 6)
            child.misc.addToKey = true;
    }
}

void splitChildren (std::vector<ChannelDef>& channels, int layer)
{
    if (layer < 0 || layer >= (int) channels.size())
        return;
    splitChildren (channels[(size_t) layer], childChannels (channels, layer));
}

void resetChildren (const std::vector<ChannelDef*>& children)
{
    for (auto* child : children)
    {
        child->keyRegionLow = 0;
        child->keyRegionHigh = 127;
        child->moveRootNote (60);
        if (child->instrument != 5 && child->instrument != 6)
            child->misc.addToKey = false;
    }
}

void resetChildren (std::vector<ChannelDef>& channels, int layer) { resetChildren (childChannels (channels, layer)); }

void removeChild (std::vector<ChannelDef>& channels, int layer, int channel)
{
    if (layer < 0 || layer >= (int) channels.size() || channel < 0 || channel >= (int) channels.size())
        return;
    std::erase (channels[(size_t) layer].layer.children, channel);
}

void wholeKeyboardFor (const std::vector<ChannelDef*>& children, int position)
{
    if (position < 0 || position >= (int) children.size())
        return;
    children[(size_t) position]->keyRegionLow = 0;
    children[(size_t) position]->keyRegionHigh = 127;
}

void groupChildren (Song& song, int layer, const std::string& name)
{
    auto& groups = song.channelGroups;
    auto found = std::find (groups.begin(), groups.end(), name);
    if (found == groups.end())
        found = groups.insert (groups.end(), name);
    const auto g = (std::int32_t) (found - groups.begin());
    for (const int child : validChildren (song.channels, layer))
        song.channels[(size_t) child].group = g;
    if (layer >= 0 && layer < (int) song.channels.size())
        song.channels[(size_t) layer].group = g;
}

void deleteChildren (Song& song, std::vector<int> channels)
{
    std::sort (channels.begin(), channels.end(), std::greater<>());
    for (const int channel : channels)
        song.removeChannel (channel);
}
} // namespace kelv::layer
