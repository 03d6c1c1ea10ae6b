#pragma once

// The tables the Vayler takes out of DO Vidori's engine file of a DO Rodive installation. The file
// is read as bytes and recognised by its digest; nothing in it is loaded or executed.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kelv::vayler
{
/** Immutable once loaded; shared by the cache, the instrument and every engine built from it. */
struct DllData
{
    /** Pick samples by slot: element 0 is the sample count n (>= 3), elements 1..n the samples. */
    std::array<std::vector<std::int16_t>, 29> picks;
    /** 12 rows (C first) of 6 entries: e >= 0 is the note 48 + e, a negative entry ends the row. */
    std::array<std::int8_t, 72> chordShapes {};
    std::array<float, 7> glideTimesFixed {};
    std::array<float, 7> glideTimesDynamic {};
};

/** The digests of the supported release: of the whole file, and its normalised image digest. */
struct EngineFileDigests
{
    std::string whole, normalised;
};

/** The digests of the supported release, given by the build configuration. */
const EngineFileDigests& releaseDigests();

/** The pick slots the engine file fills, in the order they are read. */
constexpr int pickSlots[15] = { 1, 7, 14, 15, 16, 17, 18, 19, 20, 21, 22, 24, 26, 27, 28 };
constexpr std::uint32_t pickAddresses[15] = { 0x100179B8, 0x10018B48, 0x100199C8, 0x1001A854, 0x1001B718, 0x1001C5E0, 0x1001D1B8, 0x1001DA80,
                                              0x1001E5E0, 0x1001F000, 0x1001FC10, 0x10020324, 0x10021278, 0x10021F74, 0x10022C1C };
constexpr std::uint32_t chordShapesAddress = 0x10015318, glideFixedAddress = 0x100152E0, glideDynamicAddress = 0x100152FC;

/** The cached, checked load; empty when the file is missing, unreadable, of another release or
    malformed (a failure is not remembered). Never call it from the audio thread. */
std::shared_ptr<const DllData> loadDllData (const std::string& path);
std::shared_ptr<const DllData> loadDllData (const std::string& path, const EngineFileDigests& accepted);

bool engineFileAvailable (const std::string& path);

/** The installation's path of the engine file, with DO Rodive's folder variable. */
const char* engineFileDrPath();
} // namespace kelv::vayler
