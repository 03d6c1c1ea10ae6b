#pragma once

#include "instruments/zare/ZareModulation.h"
#include "instruments/zare/ZarePatch.h"
#include "fx/revora/ReverbCore.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace kelv::hlfx
{
struct ZavovarEngine;
}

namespace kelv
{
namespace zare
{
struct BiquadState
{
    double x1[2] {}, x2[2] {}, y1[2] {}, y2[2] {};
};

/** One biquad section in place over two channels; coefficients b0, b1, b2, a1, a2. */
void biquadStereo (const double coefficients[5], BiquadState& state, float* left, float* right, int n) noexcept;

/** The windowed-sinc table read over both tables, eight taps at a time; used where the processor has AVX. */
void sincReadWide (const float* newest, const float* previous, int mask, int base, const double* weights, float& outNewest, float& outPrevious) noexcept;
/** One radix-2 pass of the inverse complex transform over n points, butterflies of length len. */
void fftPassPlain (double* re, double* im, int n, int len, const double* twiddleCos, const double* twiddleSin, int tableSize) noexcept;
/** Every radix-2 pass, those of length 8 and more four butterflies at a time (AVX). */
void fftPassesWide (double* re, double* im, int n, const double* wideCos, const double* wideSin, const double* twiddleCos,
                    const double* twiddleSin, int tableSize) noexcept;
/** Whether engines built from now on use the AVX forms (the processor has AVX and they are allowed). */
bool processorHasAvx() noexcept;
/** Lets tests compare the plain forms with the wide ones on the same processor. */
void allowWidePaths (bool allowed) noexcept;
} // namespace zare

struct ZareUnison
{
    double phase = 0.0, ratio = 1.0, panLeft = 0.0, panRight = 0.0, detune = 0.0, startFraction = 0.0;
    float gains[4] {}, steps[4] {}; // newest left, newest right, previous left, previous right
    double sincCutoff = -1.0;
    double sinK[64] {}, cosK[64] {};
};

struct ZareVoice
{
    std::vector<float> tables[2];
    float* newest = nullptr;
    float* previous = nullptr;
    std::vector<float> real, imag, sustainReal, sustainImag, decay, randoms;
    std::vector<float> oscLeft, oscRight, filterLeft, filterRight;

    bool inUse = false, removed = false, released = false;
    int noteKey = 0;
    std::uint64_t serial = 0;

    double level = 1.0, pan = 0.0, notePan = 0.0, x = 0.0, y = 0.0, releaseVelocity = 0.5, notePitch = 0.0, velocity = 0.0, keyPosition = 0.0;
    int roundedKey = 0, stage = 1;

    float glideCurrent = 0.0f, glideTarget = 0.0f, glideRemaining = 0.0f, glideStep = 0.0f;
    float startPitchOffset = NAN, bendApplied = 0.0f, pendingOffset = 0.0f;

    double posX = 0.0, posY = 0.0;
    int indexX = 0, indexY = 0;
    double fixed[13] {}, live[5] {};
    zare::EnvelopeFollower envelopes[5];
    zare::Lfo lfos[5];
    bool lfoRunning[5] {}, modulated[5] {};

    double pitch = 0.0, unisonAmount = 0.0;
    int lowestStage = 9;
    float gainStart[4] {}, gainStep[4] {}, lastTarget[4] {};
    std::vector<zare::BiquadState> filterSections;
    int smoothRemaining = 0;
    double smoothCoefficient = 0.0, smoothStep = 0.0, smoothed[2] {};
    bool releaseAtDecay = false, releaseDone = false;

    double fullnessShape = 0.0, morph = 0.0, phaseIncrement = 0.0, decaySamples = -1.0, preDecay = 0.0, sustainCoefficient = 1.0;
    std::int64_t seed1 = -1, seed2 = -1;
    bool twoSpectra = false;
    int harmonicShift = 0, harmonicRotation = 0;
    bool started = false;

    int unisonCount = 1;
    ZareUnison unison[9];

    std::int64_t samplesRendered = 0, nextUpdate = 0, sinceUpdate = 0;
    std::int64_t silentRemaining = 0;
    double threshold = 0.0001;
    int staticSpectrum = 0;
    int firstHarmonic = 0, lastHarmonic = 0, bandLimit = 0;

    int countdown = 0;
    bool firstBlock = true;
};

/** The running synthesis engine of one patch: voices from decaying harmonic spectra through
    unison oscillators and a voice filter, summed into a bus that the bus effects finish. Built on
    the configuring thread; every other call runs on the audio thread and allocates nothing. */
class ZareEngine
{
public:
    explicit ZareEngine (std::shared_ptr<ZarePatch> patch);
    ~ZareEngine();

    std::uint64_t noteOn (int key, double velocity, double level, double pan, double pitchOffsetCents, double x, double y,
                          double releaseVelocity, int noteKey, double notePan) noexcept;
    void release (ZareVoice& voice) noexcept;
    /** Adds frames (at most 512) of output into the buffers. */
    void render (float* left, float* right, int frames) noexcept;
    /** With no voices and the tail gone: keeps the effect clocks (and Magic Dust) running. */
    void idle (int frames) noexcept;
    void cut (ZareVoice& voice) noexcept;

    void setParameter (int index, int value) noexcept;
    void updateChorus() noexcept;
    void updateDelay() noexcept;
    void updateReverb() noexcept;

    const ZarePatch& patch() const noexcept { return *patchRef; }
    std::vector<ZareVoice*>& activeVoices() noexcept { return active; }
    int poolSize() const noexcept { return (int) pool.size(); }
    bool finished() const noexcept { return active.empty() && silentCount >= silentLimit; }
    std::int64_t silentSamples() const noexcept { return silentCount; }
    std::int64_t silentSampleLimit() const noexcept { return silentLimit; }

    int polyphonyLimit = 0;
    float pitchOffset = NAN;
    std::int64_t generation = 0; // the instrument's build this engine comes from

    void startVoice (ZareVoice& v) noexcept;
    void startRelease (ZareVoice& v, double releaseVelocity) noexcept;
    void buildSpectrum (ZareVoice& v, bool release, double preDecay, double decaySamples) noexcept;
    void renderTable (ZareVoice& v) noexcept;
    void harmonicRandoms (ZareVoice& v, std::int64_t seed, float* out) noexcept;

private:
    void growPool (int n);
    void updateSilentLimit() noexcept;
    void controlBoundary (ZareVoice& v) noexcept;
    void renderVoice (ZareVoice& v, int samples) noexcept;
    void renderOscillators (ZareVoice& v, int offset, int count) noexcept;
    void restartCrossfade (ZareVoice& v) noexcept;
    void computePhaseIncrement (ZareVoice& v) noexcept;
    void filterVoice (ZareVoice& v, int count) noexcept;
    void runBus (int frames) noexcept;
    void runChorus (int n) noexcept;
    void runDelay (int n) noexcept;
    void runReverb (int n) noexcept;
    void decimate (int frames) noexcept;
    void setupReverb() noexcept;
    void inverseTransform (float* table) noexcept;

    std::shared_ptr<ZarePatch> patchRef;
    ZarePatch& p;
    std::vector<std::unique_ptr<ZareVoice>> pool;
    std::vector<ZareVoice*> active;
    std::uint64_t serialCounter = 0;
    int activeCount = 0;
    int tailCountdown = 0;
    int busLength = 512;

    std::vector<float> busLeft, busRight, wetLeft, wetRight;
    std::vector<double> fftWork;
    std::vector<float> scratchA, scratchB, scratchC;

    zare::BiquadState eqStates[3];

    std::vector<std::int32_t> tapCounters;
    std::vector<float> chorusLeft, chorusRight;
    std::uint32_t chorusMask = 0, chorusWrite = 0;
    int chorusKey = -1;

    std::vector<float> delayLine;
    int delayRead = 0, delayWrite = 0;
    double delayGain = 0.0;

    dsp::PlateTank tank;
    std::vector<float> predelayLine;
    int predelayIndex = 0, predelayLength = 1;
    float reverbLow = 0.0f, reverbHigh = 0.0f, reverbLowPrevious = 0.0f;
    int reverbRoom = -1;

    double decimator[2][12] {};
    std::unique_ptr<hlfx::ZavovarEngine> magicDust;

    std::int64_t silentCount = 0, silentLimit = 0;

    double lastNotePitch = 0.0;
    bool hasPreviousNote = false;
    std::uint32_t seed2Counter = 0;
    bool wide = false;
};
} // namespace kelv
