#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

// A Vozude part's spectral image: columns (time steps) of brightness values per partial row and,
// optionally, per-row pitch deviations. Read on the message thread from the part's remainder
// bytes; played on the audio thread by moving a column position through it every control block.
namespace kelv::vozude
{
struct VozudeStatePart;

/** The layout both planes share: how many columns, the values a column holds and how rows past
    either end map back into the table. */
struct VozudeImageTable
{
    std::int32_t columns = 0;
    std::int32_t rowLength = 0;   // values per column: the row count rounded up to a multiple of 8
    std::int32_t wrapMode = 0;    // below 1 clamp, 1 loop, above 1 wrap both ways
    std::int32_t loopEnd = 0;     // column
    std::int32_t loopLength = 0;  // columns
};

struct Image
{
    VozudeImageTable table;
    std::int32_t rows = 0;
    std::int32_t positionLoopMode = 0; // 0 one-shot, 1 loop, 2 and above ping-pong
    std::vector<float> amplitude, pitch; // columns x rowLength each, empty when absent
    bool hasAmplitude = false, hasPitch = false;
    double loopStart = 0.0, end = 0.0, loopLength = 0.0, pingPongEnd = 0.0; // columns
    double crossfadeStart = 1.7976931348623157e308;
    float crossfadeRate = 0.0f;
    float amplitudeScale = 0.0f, amplitudeCurve = 0.0f; // curve 0: linear
    float gainNorm = 1.0f;
    float partialPitchAmount = 0.0f, jumpLimit = 0.0f, followRate = 0.0f, mix = 1.0f, formantAmount = 0.0f;
    double positionReference = 0.0, columnSpeed = 0.0;
    std::int32_t amplitudeInterpolation = 0, pitchInterpolation = 0, pitchMode = 0;
    std::vector<float> formantWidth; // per column, may be empty
    bool formantMapOn = false;
    std::array<float, 520> formantMap {};
    std::array<float, 520> pitchGain {};
    std::int32_t pitchGainFirst = 512, pitchGainCount = 0;
};

/** The image a part's remainder bytes hold, or null: too short, a version or mode this engine
    does not play, sizes out of bounds, a plane cut short, no plane, or a per-column gain table.
    `sampleRate` and `controlInterval` (samples) turn the part's image settings into rates. */
std::shared_ptr<const Image> readVozudeImage (const VozudeStatePart& part, double sampleRate, int controlInterval);

/** The fundamental row (in harmonics) of every column of the brightness plane A with the
    deviation plane B (columns of `stride` values, `rows` used, rows above 15): unvoiced columns
    take their neighbours' values and the track is smoothed. The image's formant widths. */
std::vector<float> vozudePitchTrack (const std::vector<float>& A, const std::vector<float>& B, int columns, int rows, int stride);

/** Reads `count` values of the row at a fractional column `position` with one of the
    interpolation types (0 copy, 1 and 2 eased steps, 3 linear, 4 cubic, 5 and 6 curved). */
void readImageRow (const VozudeImageTable& table, const std::vector<float>& data, double position, std::int32_t type, unsigned count,
                   float* out) noexcept;

/** A voice's place in its part's image. */
struct VozudeImagePlayhead
{
    double smoothedReference = 0.0, elapsed = 0.0, column = 0.0;
    bool pastEnd = false, started = false;
};

/** Moves the playhead one control block on (`offset` and `speed` are the voice's position
    offset and speed parameters); true when a one-shot image has run past its end. */
bool advanceImagePosition (const Image& image, VozudeImagePlayhead& head, double offset, double speed) noexcept;

/** What the image stages share from the voice's block. */
struct VozudeImageBlock
{
    int slotsInUse = 0;
    double f0n = 0.0;              // fundamental, cycles per sample
    double pitchStepScale = 1.0;   // multiples of the fundamental per pitch unit
    float partialPitchParam = 1.0f;
    float formantShiftCents = 0.0f;
    bool lowSlotMode = false;
    double detuneCents = 0.0;      // the voice's detune, spread over the partials in pitch mode 3
};

/** Moves the partial frequencies (cycles per sample, slot 4 + r for row r) by the image's pitch
    values at the playhead. Pitch mode 3 and above spread the voice's detune over the partials
    instead, each by its squared pitch value plus one. `scratch` holds 520 values. */
void applyImagePitch (const Image& image, const VozudeImagePlayhead& head, const VozudeImageBlock& block, double* freq, float* scratch) noexcept;

/** Builds the spectrum from the image's amplitudes at the playhead, the formant shift and the
    dry timbre; `scratch` holds 3 x 521 values. */
void applyImageAmplitude (const Image& image, const VozudeImagePlayhead& head, const VozudeImageBlock& block, const float* dryTimbre,
                          float* spectrum, float* scratch) noexcept;
} // namespace kelv::vozude
