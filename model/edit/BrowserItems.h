#pragma once

#include "model/Song.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kelv
{
/** One row of the browser's PROJECT tab. */
struct BrowserProjectItem
{
    enum Kind : std::int32_t
    {
        patternItem = 0,
        sampleItem = 1,
        channelItem = 2,
        effectItem = 3,
        automationItem = 4
    };

    std::int32_t kind = patternItem;
    std::int32_t index = -1; // pattern, channel, insert or automation; a sample's first channel (-1: an effect slot)
    std::int32_t slot = -1;  // effect items: the slot within the insert
    std::string name;
    std::string detail;
    std::string path;
    std::uint32_t colour = 0;
    std::int32_t uses = 0;
    bool plugin = false;
};

std::vector<BrowserProjectItem> browserPatternItems (const Song& song);
std::vector<BrowserProjectItem> browserSampleItems (const Song& song);
void addBrowserSampleItem (std::vector<BrowserProjectItem>& items, const std::string& path, std::int32_t channel,
                           std::uint32_t colour);
std::vector<BrowserProjectItem> browserChannelItems (const Song& song);
std::vector<BrowserProjectItem> browserEffectItems (const Song& song);
std::vector<BrowserProjectItem> browserAutomationItems (const Song& song);

/** The name that identifies an effect slot: the plugin's, the substituted plugin's, or the effect kind's. */
std::string effectSlotDisplayName (const EffectSlot& slot);

/** Instrument kinds that play a sample file (sampler, audio clip, Zizuzuroza, Waverover). */
bool isSampleKind (std::uint8_t kind);
/** Instrument kinds whose model page accepts a sample (Zizuzuroza, Waverover). */
bool modelTakesSample (std::uint8_t kind);
} // namespace kelv
