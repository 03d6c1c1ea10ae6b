#pragma once

#include "io/drp/DrpProject.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

// The DRP writer: a finished drp::Project as the bytes of a DO Rodive project file, in the event
// encoding that DrpReader reads. It decides nothing about the song; it fixes the layout, the order
// of the events, a few limits and the defaults of records the project lacks.
namespace kelv::drpexport
{
using ByteVector = std::vector<std::uint8_t>;

/** What the written file claims to be. */
struct DrTarget
{
    std::string drVersion = "26.1.7.5654";
    std::int32_t drBuild = 5654;
    std::int32_t insertCount = 127; // the least number of mixer tracks written
    std::int32_t ppq = 0;           // 0 lets the converter choose
};

/** The whole file. */
ByteVector encodeDrp (const drp::Project& project, const DrTarget& target);

void putByteEvent (ByteVector& out, int id, int value);
void putWordEvent (ByteVector& out, int id, int value);
void putDwordEvent (ByteVector& out, int id, std::int64_t value);
void putDataEvent (ByteVector& out, int id, const ByteVector& payload);
void putU16 (ByteVector& out, int value);
void putU32 (ByteVector& out, std::uint32_t value);
void putF32 (ByteVector& out, float value);
void putF64 (ByteVector& out, double value);

/** UTF-16LE code units of a UTF-8 string, decoded leniently, with one zero unit at the end. */
ByteVector toUtf16Text (const std::string& text);

/** Initial values or controller events: 12 bytes each (position, control, value). */
ByteVector controllerEventBytes (const std::vector<drp::ControlEvent>& events);

/** The 52-byte plugin-wrapper record of a channel or mixer slot. */
ByteVector wrapperHeader (std::uint32_t insert, std::uint32_t slot, bool describesPlugin, std::int32_t flags);
/** The 168-byte channel-parameters template. */
ByteVector defaultChannelParams();
/** The 68-byte default envelope/LFO record of envelope slot k. */
ByteVector defaultEnvelopeLfo (int k);
/** The 70-byte default record of playlist track `index`. */
ByteVector defaultTrackData (int index);

/** Marker events of a pattern or an arrangement. */
void putTimeMarkers (ByteVector& out, const std::vector<drp::TimeMarker>& markers);

/** Mixer parameter ids in the order they were first added. */
class MixerParamTable
{
public:
    /** Adds the id only when it is absent; the first value stays. */
    void addDefault (std::uint32_t id, std::int32_t value);
    /** Replaces the value of a present id in place, else appends it. */
    void set (std::uint32_t id, std::int32_t value);
    ByteVector bytes() const;
    size_t size() const noexcept { return order.size(); }

private:
    std::vector<std::pair<std::uint32_t, std::int32_t>> order;
    std::unordered_map<std::uint32_t, size_t> where;
};

/** Mixer parameter id of insert i, slot position s and parameter p. */
constexpr std::uint32_t mixerParamId (int insert, int slot, int param) noexcept
{
    return 0x70000000u + (std::uint32_t) insert * 0x400000u + (std::uint32_t) slot * 0x10000u + (std::uint32_t) param;
}
} // namespace kelv::drpexport
