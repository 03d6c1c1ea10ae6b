#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

// The multiband compressor description read from a saved DO Rodive Zavovar state: the parameter
// words, and per band the compression curve's gain table and the saturation settings. Parsing
// and the curve editing functions run off the audio thread; a parsed preset is immutable.
namespace kelv::hlfx
{
using PresetVariant = int;
constexpr PresetVariant zavovar = 0;
constexpr PresetVariant vadezizavovor = 1;

struct ZavovarPreset
{
    struct Band
    {
        std::vector<float> gainTable;
        std::int32_t tableLast = 0;
        double levelBeyond = 0.0;
        double peakRatio = 1.0;
        std::vector<float> saturationTable;
        float saturationScale = 0.0f;
        float saturationInvInput = 0.0f;
        std::int32_t softClip = 0;
        float softClipThreshold = 0.0f;
        float softClipRange = 1.0f;
        float softClipInvRange = 1.0f;
        std::int32_t mode = 3;
        bool rmsEnvelope = false;
        float preGain = 1.0f;
        float postGain = 1.0f;
        float restGain = 1.0f;
        std::array<float, 4> matrix { 1.0f, 1.0f, 0.0f, 0.0f };
    };

    std::array<std::int32_t, 59> params {};
    std::int32_t oversample = 0;
    float ceiling = 0.975f;
    std::array<Band, 4> bands;
    std::uint8_t valid = 0;
    std::uint8_t firCrossover = 0;
    std::uint8_t optionLowBit = 0;
    PresetVariant variant = zavovar;
};

struct CurvePoint
{
    double x = 0.0;
    float y = 0.0f, tension = 0.0f, expScale = 0.0f, expInv = 0.0f, expLog = 0.0f;
    std::int32_t type = 0, shape = 0;
};

/** The editor's form of a stored point. */
struct RawCurvePoint
{
    double x = 0.0;
    float y = 0.0f, tension = 0.0f;
    std::uint8_t type = 0;
};

/** Walks a curve: levels at growing positions. */
class CurveCursor
{
public:
    explicit CurveCursor (const std::vector<CurvePoint>& points);
    /** Moves dx along the curve and returns the level there. */
    double advance (double dx) noexcept;

private:
    const std::vector<CurvePoint>& points;
    std::int32_t segment = 0;
    double position = 0.0, rate = 1.0, startLevel = 0.0, span = 0.0;
};

std::shared_ptr<ZavovarPreset> parseZavovarState (const std::vector<std::uint8_t>& state, int variant);
std::vector<std::uint8_t> applyParams (std::vector<std::uint8_t>&& state, const std::vector<std::pair<std::uint32_t, std::int32_t>>& edits);
bool locateCurve (const std::vector<std::uint8_t>& state, int index, std::uint64_t& start, std::uint64_t& end);
std::vector<RawCurvePoint> curvePoints (const std::vector<std::uint8_t>& state, int index);
std::vector<std::uint8_t> replaceCurvePoints (const std::vector<std::uint8_t>& state, int index, const std::vector<RawCurvePoint>& points);
std::vector<float> sampleCurve (const std::vector<RawCurvePoint>& points, int n);
std::vector<std::vector<std::pair<double, float>>> readAllCurves (const std::vector<std::uint8_t>& state);
bool isPlainPointType (int type) noexcept;
std::vector<CurvePoint> readCurve (const std::vector<std::uint8_t>& state, std::uint64_t& cursor, bool& ok);
float gainFromWord (int w) noexcept;
void buildSaturationTable (ZavovarPreset::Band& band, int threshold, float ceilingGain, double inputLevel, bool int16Table);

/** The range of parameter word 0..58; a state's words are clamped into it when the state is read,
    so that no stored value can reach the engine as an unbounded gain, time or frequency. */
std::pair<std::int32_t, std::int32_t> paramRange (int index) noexcept;

/** Parameter word 5 ("LMH mix"). */
int presetMix (const ZavovarPreset& preset) noexcept;
} // namespace kelv::hlfx
