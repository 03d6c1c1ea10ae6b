#include "model/edit/BrowserItems.h"

#include "fx/EffectDescriptors.h"
#include "io/SlotPluginName.h"
#include "model/edit/EditHelpers.h"

namespace kelv
{
using namespace edithelpers;

bool isSampleKind (std::uint8_t kind)
{
    return kind == 5 || kind == 6 || kind == 35 || kind == 49;
}

bool modelTakesSample (std::uint8_t kind)
{
    return kind == 35 || kind == 49;
}

std::string Song::insertDisplayName (std::int32_t insert) const
{
    if (validIndex (mixer, insert) && ! mixer[(size_t) insert].name.empty())
        return mixer[(size_t) insert].name;

    return insert == 0 ? std::string ("Master") : "Insert " + std::to_string (insert);
}

std::string effectSlotDisplayName (const EffectSlot& slot)
{
    if (slot.kind == 4)
        return slot.plugin.name;

    if (! slot.substituteFor.id.empty() || slot.substituteFor.foreign.format != 0)
        return slotPluginName (slot);

    if (slot.isSingleBranchParallel())
        return "Vadezizavovor";

    const auto* name = describeNativeEffect ((EffectKind) slot.kind).name;
    return name != nullptr ? name : std::string();
}

std::vector<BrowserProjectItem> browserPatternItems (const Song& song)
{
    std::vector<BrowserProjectItem> items;

    for (size_t i = 0; i < song.patterns.size(); ++i)
    {
        BrowserProjectItem item;
        item.kind = BrowserProjectItem::patternItem;
        item.index = (std::int32_t) i;
        item.name = song.patterns[i].name.empty() ? "Pattern " + std::to_string (i + 1) : song.patterns[i].name;
        item.colour = song.patterns[i].colour;

        for (const auto& c : song.playlist)
            if (c.kind == Clip::patternClip && c.pattern == (int) i)
                ++item.uses;

        items.push_back (std::move (item));
    }

    return items;
}

void addBrowserSampleItem (std::vector<BrowserProjectItem>& items, const std::string& path, std::int32_t channel,
                           std::uint32_t colour)
{
    if (path.empty())
        return;

    for (auto& item : items)
    {
        if (item.path == path)
        {
            if (item.colour == 0)
                item.colour = colour;
            ++item.uses;
            return;
        }
    }

    BrowserProjectItem item;
    item.kind = BrowserProjectItem::sampleItem;
    item.index = channel;
    item.path = path;
    item.colour = colour;
    item.uses = 1;
    item.name = fileBaseName (path);
    items.push_back (std::move (item));
}

std::vector<BrowserProjectItem> browserSampleItems (const Song& song)
{
    std::vector<BrowserProjectItem> items;

    for (size_t i = 0; i < song.channels.size(); ++i)
    {
        const auto& c = song.channels[i];
        if (! isSampleKind (c.instrument))
            continue;

        if (c.zones.empty())
            addBrowserSampleItem (items, c.sample, (std::int32_t) i, c.colour);
        else
            for (const auto& zone : c.zones)
                addBrowserSampleItem (items, zone.sample, (std::int32_t) i, c.colour);
    }

    for (const auto& insert : song.mixer)
        for (const auto& slot : insert.effects)
            addBrowserSampleItem (items, slot.sample, -1, insert.colour);

    for (auto& item : items)
        if (item.uses > 1)
            item.detail = std::to_string (item.uses) + "x";

    return items;
}

std::vector<BrowserProjectItem> browserChannelItems (const Song& song)
{
    std::vector<BrowserProjectItem> items;

    for (size_t i = 0; i < song.channels.size(); ++i)
    {
        const auto& c = song.channels[i];
        BrowserProjectItem item;
        item.kind = BrowserProjectItem::channelItem;
        item.index = (std::int32_t) i;
        item.name = c.name.empty() ? "Channel " + std::to_string (i + 1) : c.name;
        item.plugin = c.instrument == 7;
        if (c.mixer > 0 && c.mixer < (int) song.mixer.size())
            item.detail = song.insertDisplayName (c.mixer);
        item.colour = c.colour;
        if (isSampleKind (c.instrument))
            item.path = c.sample;
        items.push_back (std::move (item));
    }

    return items;
}

std::vector<BrowserProjectItem> browserEffectItems (const Song& song)
{
    std::vector<BrowserProjectItem> items;

    for (size_t i = 0; i < song.mixer.size(); ++i)
    {
        const auto& insert = song.mixer[i];
        for (size_t j = 0; j < insert.effects.size(); ++j)
        {
            BrowserProjectItem item;
            item.kind = BrowserProjectItem::effectItem;
            item.index = (std::int32_t) i;
            item.slot = (std::int32_t) j;
            item.name = effectSlotDisplayName (insert.effects[j]);
            item.detail = song.insertDisplayName ((std::int32_t) i);
            item.colour = insert.colour;
            item.plugin = insert.effects[j].kind == 4;
            items.push_back (std::move (item));
        }
    }

    return items;
}

std::vector<BrowserProjectItem> browserAutomationItems (const Song& song)
{
    std::vector<BrowserProjectItem> items;

    for (size_t i = 0; i < song.automations.size(); ++i)
    {
        const auto& a = song.automations[i];
        BrowserProjectItem item;
        item.kind = BrowserProjectItem::automationItem;
        item.index = (std::int32_t) i;
        item.name = a.name.empty() ? "Automation " + std::to_string (i + 1) : a.name;

        for (const auto& c : song.playlist)
            if (c.kind == Clip::automationClip && c.automation == (int) i)
                ++item.uses;

        const auto type = a.target.type;
        if (type >= 1 && type <= 3 && validIndex (song.channels, a.target.a))
            item.colour = song.channels[(size_t) a.target.a].colour;
        else if ((type == 4 || type == 5 || type == 6 || type == 8 || type == 9) && validIndex (song.mixer, a.target.a))
            item.colour = song.mixer[(size_t) a.target.a].colour;

        if (a.source[0] >= 0 || a.source[3] >= 0)
            item.detail = "live";

        items.push_back (std::move (item));
    }

    return items;
}
} // namespace kelv
