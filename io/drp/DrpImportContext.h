#pragma once

#include "io/drp/DrpImport.h"
#include "model/PatcherDoc.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>

namespace kelv
{
/** Where the import put one DR effect slot: the first song slot made from it and its DR name. */
struct DrSlotOrigin
{
    std::int32_t songSlot = 0;
    std::string drName;
};

/** The working state of one DR import, shared by its phases and discarded at its end. */
struct DrpImportContext
{
    const drp::Project& project;
    const DrpImportOptions& options;
    Song& song;

    std::map<std::int32_t, std::int32_t> channelIndexByDrId;
    std::map<std::int32_t, std::int32_t> patternIndexByDrId;
    std::map<std::int32_t, std::int32_t> automationIndexByDrChannel;
    std::map<std::pair<std::int32_t, std::int32_t>, DrSlotOrigin> slotIndexByDrSlot; // (insert, DR slot)
    std::map<std::int32_t, const drp::Channel*> drChannelByNumber; // the first DR channel of each number
    std::function<std::optional<PatcherDoc> (const std::vector<std::uint8_t>&, const drp::Channel*)> convertPatcher;
    std::int32_t patcherSidechain = -1; // the side-chain insert the last converted Patcher reads

    DrpImportContext (const drp::Project& p, const DrpImportOptions& o, Song& s) : project (p), options (o), song (s)
    {
        for (const auto& c : project.channels)
            drChannelByNumber.try_emplace (c.number, &c);
    }

    DrpImportReport* report() const noexcept { return options.report; }
    /** The file's pulses per quarter note; 0 reads as 96. */
    std::uint64_t ppq() const noexcept { return project.ppq == 0 ? 96u : project.ppq; }
    /** A DR time at the file's PPQ in song ticks (960 a beat), truncated. */
    std::int64_t ticks (std::uint32_t drTime) const noexcept { return (std::int64_t) ((std::uint64_t) drTime * 960u / ppq()); }
};
} // namespace kelv
