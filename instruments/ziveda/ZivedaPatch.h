#pragma once

#include <array>
#include <complex>
#include <cstdint>
#include <vector>

namespace kelv::ziveda
{
/** One point of a stored curve; point i ends the segment that starts at point i - 1. */
struct CurvePoint
{
    double duration = 0.0;
    double value = 0.0;
    float tension = 0.0f;
    uint8_t type = 0;
    uint8_t byteB = 0;
    uint8_t byteC = 0;
    uint8_t byteD = 0;
};

/** A stored curve: a list of shaped segments with attack, loop and sustain markers. */
struct Curve
{
    uint32_t kind = 0;
    int32_t format = 0;
    std::vector<CurvePoint> points;
    int32_t flags = 0;
    int32_t enabled = 0;
    int32_t markerA = -1;
    int32_t markerB = -1;
    int32_t markerC = -1;
};

/** A modulation source: an envelope curve, an LFO curve and six mapping curves. */
struct Articulator
{
    uint32_t head0 = 0;
    float head1 = 0.0f;
    float head2 = 0.0f;
    uint32_t head3 = 0;
    Curve curveA;
    std::array<int32_t, 4> settingsA {};
    Curve curveB;
    std::array<int32_t, 5> settingsB {};
    std::array<Curve, 6> mappingCurves;
};

struct EqBand
{
    std::array<int32_t, 4> values {};
};

/** Operators 1-6 are sections 0..5, filters 1-3 are 6..8, the global section is 9. */
struct Section
{
    std::array<int32_t, 10> values {};
    std::vector<uint8_t> shapeBlock;
    std::vector<uint8_t> filterBlock;
    Curve shaperCurve;
    int32_t shaperMode = -1;
    std::vector<Articulator> articulators;
};

/** Read-only view of an operator's 2088-byte shape block (little-endian, stored as read). */
struct OperatorShape
{
    static constexpr int blockSize = 2088;
    static constexpr int harmonics = 256;

    explicit OperatorShape (const std::vector<uint8_t>& block) noexcept : bytes (block) {}

    bool complete() const noexcept { return bytes.size() >= (size_t) blockSize; }
    int32_t ratio() const noexcept { return i32At (0); }
    int32_t fixedFrequency() const noexcept { return i32At (4); }
    int32_t noise() const noexcept { return i32At (8); }
    float level (int i) const noexcept { return f32At (12 + 4 * i); }
    float phase (int i) const noexcept { return f32At (1036 + 4 * i); }
    int32_t shape() const noexcept { return i32At (2060); }
    int32_t amplitudeCurve() const noexcept { return i32At (2064); }
    int32_t bend() const noexcept { return i32At (2068); }
    int32_t fold() const noexcept { return i32At (2072); }
    int32_t bandLimit() const noexcept { return i32At (2076); }
    bool halfCycle() const noexcept { return byteAt (2080) != 0; }
    bool gapCycle() const noexcept { return byteAt (2081) != 0; }
    bool rectify() const noexcept { return byteAt (2082) != 0; }
    bool freeRunning() const noexcept { return byteAt (2083) != 0; }
    bool highPass() const noexcept { return byteAt (2084) != 0; }
    bool extraAttackSmoothing() const noexcept { return byteAt (2085) != 0; }
    bool stringMode() const noexcept { return byteAt (2086) != 0; }
    bool bandLimitedPlayback() const noexcept { return byteAt (2087) != 0; }

    /** Whether the finished table's spectrum is kept for band-limited playback. */
    bool wantsSpectrum() const noexcept { return bandLimitedPlayback() && ! stringMode(); }

    uint8_t byteAt (int offset) const noexcept;
    int32_t i32At (int offset) const noexcept;
    float f32At (int offset) const noexcept;

private:
    const std::vector<uint8_t>& bytes;
};

/** A matrix cell's amount: x = |cell| / 256 mapped to (11^x - 1) / 10 (exactly 1 at x = 1), signed. */
float matrixGain (int32_t cell) noexcept;

/** The level a setting gives: x = |v| / scale mapped to (11^x - 1) / 10 (exactly 1 at x = 1), signed. */
double levelCurve (double v, double scale) noexcept;

/** The settings of a saved Ziveda sound, field by field. */
struct StateFields
{
    static constexpr int paramBlockSize = 962;
    static constexpr int fmOffOffset = 800;
    static constexpr int rmOffOffset = 881;

    uint32_t rawVersion = 0;
    int32_t version = 0;
    std::vector<uint8_t> params;
    int32_t attackSmoothing = 0;
    uint8_t linkedUnison = 0;
    uint8_t dcFilter = 0;
    uint8_t smoothBandLimit = 0;
    std::vector<uint8_t> extra;
    std::array<std::vector<uint8_t>, 3> delays;
    std::vector<uint8_t> reverb;
    int32_t eqMode = 0;
    std::vector<EqBand> eqBands;
    std::array<Section, 10> sections;
    uint32_t shaperInterpolation = 0;

    /** Parameter i of the block (0 when the block is too short). */
    int32_t param (int index) const noexcept;
    /** Extra byte i; bytes beyond the stored length read as 0. */
    uint8_t extraByte (int index) const noexcept;
    /** Effective FM matrix cell: 0 when its off byte is set. Rows 0..8, columns 0..8. */
    int32_t fmCell (int row, int column) const noexcept;
    /** Effective RM matrix cell: 0 when its off byte is set. Rows 0..8, columns 0..5. */
    int32_t rmCell (int row, int column) const noexcept;
};

struct CurveStatePoint
{
    double duration = 0.0;
    double value = 0.0;
    double tension = 0.0;
    uint32_t type = 0;
    uint32_t byteB = 0;
    int32_t sign = 0;
    double curvature = 0.0;
    double inverseCurvature = 0.0;
    double logCurvature = 0.0;
    double steps = 0.0;
    double stepScale = 0.0;
    double stepOffset = 0.0;
    double variationWeight = 0.0;
};

/** The runtime form of a curve, with each segment's shape coefficients computed once. */
struct CurveState
{
    int32_t flags = 0;
    bool enabled = false;
    int32_t attackEnd = -1;
    int32_t loopStart = -1;
    int32_t sustainEnd = -1;
    int32_t holdIndex = -1;
    double level = 0.0;
    uint8_t clampUnit = 1;
    uint8_t emptyLoop = 0;
    std::vector<CurveStatePoint> points;

    /** The curve's value at time t (point-duration units from point 0), minus level. */
    double valueAt (double t) const noexcept;
    /** Segment i's shape at fraction x: 0 at its start, 1 at its end for monotonic types. */
    double segmentShape (int i, double x) const noexcept;
};

struct ArticulatorState
{
    uint32_t section = 0;
    uint32_t index = 0;
    int32_t bipolar = 0;
    uint8_t curveAFlag = 1;
    double headValue1 = 0.0;
    double headValue2 = 0.0;
    std::array<CurveState, 8> curves;
    std::array<uint8_t, 6> mappingNeutral {};
    double bCurvature = 0.0;
    double bInverseCurvature = 0.0;
    double bLogCurvature = 0.0;
    uint8_t bFlag2 = 0;
    uint32_t riseEnd = 0;
    uint32_t riseLength = 0;
    int32_t fallEnd = 0;
    double riseSlope = 0.0;
    double fallSlope = 0.0;
    int32_t midPoint = 0;
    std::array<uint32_t, 4> settingsA {};
    uint32_t curveAFlags = 0;
    uint32_t curveBFlags = 0;
    uint32_t settingsB0 = 0;
    int32_t midPointOffset = 0;
    uint8_t curveBActive = 0;
};

/** One Ziveda sound: its saved settings plus the tables computed from them when it is parsed.
    Never changed once parsed; engines share it read-only. */
struct Patch
{
    static constexpr int operatorCount = 6;
    static constexpr int filterCount = 3;
    static constexpr int articulatorCount = 62;
    static constexpr int tableSize = 16384;

    StateFields state;

    std::array<std::vector<float>, operatorCount> opWaveforms;
    std::array<std::vector<std::complex<double>>, operatorCount> opSpectra;
    std::array<ArticulatorState, articulatorCount> articulatorStates;
    std::array<std::vector<double>, filterCount> shaperTables;
    std::array<int32_t, filterCount> shaperLast {};
    std::array<bool, filterCount> shaperOn {};
    std::array<bool, filterCount> shaperBipolar {};
    std::vector<int32_t> activeArticulators;
    bool smoothBandLimitOn = false;

    /** Index of section s's articulator k among articulatorStates. */
    static int articulatorIndex (int section, int k) noexcept;
};
} // namespace kelv::ziveda
