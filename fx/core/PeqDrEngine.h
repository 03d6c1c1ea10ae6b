#pragma once

#include "fx/core/PeqDrState.h"
#include "fx/dsp/FftFilter.h"
#include "fx/dsp/HalfbandStage.h"

#include <memory>
#include <vector>

// The DR equaliser engine of the parametric equaliser's DR modes: band design (cookbook, steep
// cascades and matched-magnitude sections), two-times oversampling, the main level ramp, the
// silence tail and the crossfaded linear-phase stage. Render-thread classes: configure and
// process run on the audio thread; only prepare and a configure that switches the linear-phase
// stage on or resizes it allocate.
namespace kelv::peqdr
{
/** One biquad section (a0 = 1) with its direct-form-I history, left and right side by side. */
struct Section
{
    int designType = 0;
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
    double x1[2] {}, x2[2] {}, y1[2] {}, y2[2] {};

    void clearHistory() noexcept;
};

/** One band: design type (0 none, 1 low pass, 2 band pass, 3 notch, 4 high pass, 6 low shelf,
    7 peak, 8 high shelf), the active counter (-1 always processed, 0 skipped, positive: frames
    left to ring out) and up to four sections. */
struct Band
{
    int designType = 0;
    int active = 0;
    int count = 0;
    Section sections[4];
};

/** The design type of a DR type code; codes outside 0..7 give 0. */
int designTypeOfDrCode (int code) noexcept;

/** Cookbook coefficients: t is alpha, or 2 sqrt(A) alpha / sin w for the shelves. */
void designCookbookSection (Section& section, int designType, double A, double t, double sinW, double cosW) noexcept;

/** Matched-magnitude designs: u = 2 f / rate (1 is Nyquist), q the section's Q, g its linear gain. */
void designMatchedSection (Section& section, int designType, double u, double q, double g) noexcept;
void designMatchedShelf (bool lowShelf, double u, double q, double g, Section& section) noexcept;

/** Fills a band record (coefficients, count, active counter) from band b of a state at a design
    rate; histories are left as they are. */
void designBandOf (const EqState& state, int b, double designRate, Band& band) noexcept;

/** Twice the sample rate for style 1 with quality 1 or 2, else the sample rate. */
double designRateOf (const EqState& state, double sampleRate) noexcept;

/** Frame k of n interleaved stereo frames is scaled by a ramp from current towards target whose
    step is limited to limit per frame; restart jumps to the target first. */
void applyGainRamp (float* frames, int n, float target, float& current, float limit, bool restart) noexcept;

class Engine;

/** The linear-phase replacement of the band sections: two FFT filters crossfaded on every
    response change. */
class LinearPhaseStage
{
public:
    void setSizes (int sizeIndex, int crossfadeIndex) noexcept;
    void prepare (int rate);
    void configure (const Engine& engine);
    void reset() noexcept;
    void process (float* frames, int n) noexcept;
    int fftSize() const noexcept { return size; }

    /** The FFT size for a size index at a sample rate. */
    static int fftSizeFor (int sizeIndex, int rate) noexcept;

private:
    void startCrossfade() noexcept;

    EqState state;
    int sampleRate = 44100, size = 0, sizeIndex = 2, crossfadeIndex = 0;
    float gainTarget = 1.0f, gainCurrent = 1.0f, rampLimit = 0.001f;
    bool firstRamp = true, pending = false, valid = false;
    std::vector<float> response, silence;
    FftFilter filters[2];
    std::vector<float> historyLeft, historyRight;
    int historyPos = 0;
    int crossfadeCounter = 0, crossfadeLength = 0, active = 0;
};

class Engine
{
public:
    Engine();
    ~Engine();

    void prepare (double rate);
    void reset() noexcept;
    void configure (const EqState& next);
    void process (float* left, float* right, int n) noexcept;
    int latencySamples() const noexcept;

    void designBand (int b, double designRate, Band& band) const noexcept { designBandOf (state, b, designRate, band); }

    const EqState& currentState() const noexcept { return state; }
    double currentSampleRate() const noexcept { return sampleRate; }
    bool isConfigured() const noexcept { return configured; }
    bool hasLinearStage() const noexcept { return stage != nullptr; }

    /** The total response in dB at a frequency, for the editor's curve. */
    static double responseDb (const EqState& state, double sampleRate, double hz) noexcept;

    /** n/2 + 1 magnitudes of the linear-phase stage for FFT size n, written to out. */
    static void linearResponse (const EqState& state, double sampleRate, int n, float* out) noexcept;
    std::vector<float> linearResponse (double rate, int n) const;

private:
    void processInterleaved (float* frames, int n) noexcept;
    void clearHistories() noexcept;
    void clearOversamplers() noexcept;
    void redesignAll() noexcept;
    bool oversampling() const noexcept { return state.style == 1 && (state.quality == 1 || state.quality == 2); }

    EqState state;
    bool configured = false;
    double sampleRate = 44100.0;
    int tailLength = 8820;
    int tailCounter = -1073741823;
    float gainTarget = 1.0f, gainCurrent = 1.0f;
    bool restartRamp = true;
    std::unique_ptr<LinearPhaseStage> stage;
    Band bands[7];
    dsp::HalfbandStage upsampler, downsampler;
    float firRing[2][512] {}; // 256 entries, mirrored
    int firPos[2] {};
    std::vector<float> work, oversampled;
};
} // namespace kelv::peqdr
