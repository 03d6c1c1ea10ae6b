#pragma once

#include "model/Song.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kelv
{
/** The editable view of one playlist clip shown by the clip properties panel. */
struct ClipProperties
{
    std::uint8_t kind = 0;
    std::string name;
    std::uint32_t colour = 0;
    std::int32_t source = -1;
    std::int32_t track = 0;
    std::int64_t start = 0;
    std::int64_t length = 0;
    std::int64_t offset = 0;
    float gain = 1.0f;
    float pan = 0.0f;
    std::int64_t fadeIn = 0;
    std::int64_t fadeOut = 0;
    bool muted = false;
    float pitch = 0.0f;
    float stretchBeats = 0.0f;
    bool keepPitch = false;
};

/** One entry of a clip source menu: the source index and its name. */
struct SourceChoice
{
    std::int32_t index = 0;
    std::string name;
};

/** bar:beat:tick text; base 1 for positions, 0 for lengths. */
std::string formatTicks (std::int64_t ticks, std::int32_t beatsPerBar, std::int32_t base);
std::string formatTickPosition (std::int64_t ticks, std::int32_t beatsPerBar);
std::string formatTickLength (std::int64_t ticks, std::int32_t beatsPerBar);

/** Reads bar[:beat[:tick]] (':' or '.' between fields, blanks ignored); -1 for malformed text. */
std::int64_t parseTicks (const std::string& text, std::int32_t beatsPerBar, std::int32_t base);
std::int64_t parseTickPosition (const std::string& text, std::int32_t beatsPerBar);
std::int64_t parseTickLength (const std::string& text, std::int32_t beatsPerBar);

/** Removes the parts of the clips that lie inside [from, to); nothing moves in time. */
void clearClipRange (std::vector<Clip>& clips, std::int64_t from, std::int64_t to);
} // namespace kelv
