#pragma once

// The sound of VurAduv channels: six key zones of attack samples and single-cycle waves that the
// VurAduv engine file of a DO Rodive installation carries. The file is read as bytes and
// recognised by its digest; nothing in it is loaded or executed.
#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace kelv
{
/** One key zone. `attack` holds 4 guard values equal to the first sample, the samples (nominal
    rate 16000 Hz) and 4 guard values equal to the last; `cycle` one period at 16384 points from
    index 4, with 4 wrapped guard values on each side. */
struct VurAduvZone
{
    std::vector<float> attack;
    std::vector<float> cycle;
    std::int32_t root = 0; // cents above key 36
    double attackEnd = 0.0; // attack sample count - 1
};

struct VurAduvData
{
    std::array<VurAduvZone, 6> zones;
};

constexpr int vurAduvCyclePoints = 16384;

/** The two digests a DO Rodive engine file of one kind may have (one per known release). Only
    64-character digests count, so empty ones accept nothing. */
struct DrEngineDigests
{
    std::string first, second;
    bool accepts (const std::string& digest) const;
};

/** The process-wide accepted digests of one engine file: the build settings' values unless
    replaced (a caller that brings its own checked file, such as a test). */
class DrEngineDigestSetting
{
public:
    explicit DrEngineDigestSetting (DrEngineDigests builtIn) : digests (std::move (builtIn)) {}
    DrEngineDigests get() const;
    void set (DrEngineDigests replacement);

private:
    mutable std::mutex lock;
    DrEngineDigests digests;
};

DrEngineDigestSetting& vurAduvEngineDigests();

/** The engine file's place in an installation, with DO Rodive's folder variable. */
inline constexpr const char* vurAduvEngineDrPath = "%DoRodiveFactoryData%\\Plugins\\Rurodi\\Generators\\VurAduv\\VurAduv_Eng_x64.dll";

/** Reads and checks the engine file; null when it cannot be opened, is short, has another
    digest, lacks a block or names other zone roots. Message thread only. */
std::unique_ptr<VurAduvData> loadVurAduvData (const std::string& path);
std::unique_ptr<VurAduvData> loadVurAduvData (const std::string& path, const DrEngineDigests& accepted);
/** The same checks on bytes already read. */
std::unique_ptr<VurAduvData> vurAduvDataFromBytes (const std::vector<char>& bytes, const DrEngineDigests& accepted);

/** Whether the file at the path loads. */
bool vurAduvDataAvailable (const std::string& path);

/** The Bass, Mid and Treble knobs (raw 0..65535) of a DR VurAduv state: version 1 and three
    i32 values; nothing for any other state. */
std::optional<std::vector<float>> readVurAduvState (const std::vector<std::uint8_t>& state);
} // namespace kelv
