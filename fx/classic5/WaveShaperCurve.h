#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// The WaveShaper's transfer curve: a chain of points kept in the slot's state bytes as a DR
// WaveShaper state blob, sampled into the 16-bit lookup tables of the effect, and edited point by
// point by the built-in editor. Message-thread code.
namespace kelv::drshape
{
struct WsPoint
{
    float dx = 0.0f; // x distance from the previous point; a whole curve adds up to 1
    float y = 0.0f;  // 0..1
    float tension = 0.0f;
    std::uint8_t type = 0; // segment shape of the segment that ends here
};

struct WaveShaperState
{
    std::int32_t version = 4;
    std::int32_t preAmp = 128, mix = 128, postGain = 128, oversampling = 0;
    bool unipolar = false, center = false, hq = false, smooth = false;
    std::vector<WsPoint> points;
};

constexpr int waveShaperParamCount = 8;

/** The straight line from (0, 0) to (1, 1). */
const std::vector<WsPoint>& defaultCurve();

std::optional<WaveShaperState> parseWaveShaperState (const std::vector<std::uint8_t>& bytes);
std::array<float, waveShaperParamCount> waveShaperParamsFromState (const WaveShaperState& state) noexcept;
/** The state of the slot's bytes, or the defaults (with the parameters when given). */
WaveShaperState waveShaperStateFor (const std::vector<std::uint8_t>& stateBytes, const float* params);
/** The blob of a state, keeping the opaque fields of the replaced blob when that parses. */
std::vector<std::uint8_t> writeWaveShaperState (const WaveShaperState& state, const std::vector<std::uint8_t>& replaced);

std::string waveShaperParamName (int index);
std::string formatWaveShaperParam (int index, float value);

/** 16386 entries (Unipolar off, curve x 32767) or 32770 (on, (curve - 0.5) x 65535), with a guard
    entry at each end. */
std::vector<std::int16_t> buildShapeTable (const std::vector<WsPoint>& points, bool unipolar);
float tableValueAt (const std::vector<std::int16_t>& table, bool unipolar, float x) noexcept;

std::vector<float> pointPositions (const std::vector<WsPoint>& points);
int insertPoint (std::vector<WsPoint>& points, float x, float y);
int movePoint (std::vector<WsPoint>& points, int index, float x, float y);
bool deletePoint (std::vector<WsPoint>& points, int index);
/** The thirteen (type, name) pairs in the order of the editor's shape menu. */
const std::vector<std::pair<int, std::string>>& pointTypeMenu();
} // namespace kelv::drshape
