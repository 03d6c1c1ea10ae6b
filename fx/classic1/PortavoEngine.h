#pragma once

#include <array>
#include <cstdint>
#include <vector>

// The loop re-player behind the Portavo effect: continuous recording into two 20-second buffers,
// an eight-band transient detector, two loop players, dry mix, spread or auto-pan and a send.
// The constructor allocates everything; prepare, reset, setParameter and processBlock allocate
// nothing and run on the audio thread.
namespace kelv::portavo
{
/** The tempo divisions in whole notes, by index (21 is "Off"). */
extern const float divisions[22];
extern const char* const divisionNames[22];

class Engine
{
public:
    static constexpr int recordLength = 3840000; // 20 s at 192 kHz
    static constexpr int chunkLength = 16384;

    Engine();

    void prepare (float rate) noexcept;
    void reset() noexcept;
    void setParameter (int index, float value) noexcept;
    /** beat holds the beat-in-bar position (0..4) per sample; outputs may be the inputs; either
        send pointer may be null. */
    void processBlock (const float* inL, const float* inR, const float* scL, const float* scR, const float* beat, float* outL, float* outR,
                       float* sendL, float* sendR, int n) noexcept;

    float rateInUse() const noexcept { return rate; }

private:
    struct Section
    {
        float g = 0, gk = 0, a = 0, twoA = 0, twoG = 0;
    };
    struct Detector
    {
        std::array<float, 4> fast {}, slow {};
        float slowAmplitude = 0, slowLevel = 0;
    };
    struct LoopPlayer
    {
        std::vector<float> record = std::vector<float> (recordLength, 0.0f);
        std::array<float, 1024> ring {};
        struct Values
        {
            int trigger = 0, tempo = 0, cycle = 0, complete = 0, reverse = 0;
            float latch = 0, start = 0, mark = 0, nominal = 0, effective = 0, play = 0, speed = 0, sinceJump = 0;
        };
        Values now, previous;
        std::array<float, 4> declick {};
        float gain = 0;
        void clear() noexcept;
    };
    void runChunk (int n) noexcept;
    float split (int index, float x, float& high) noexcept;
    bool detect (Detector& d, float x, float threshold) noexcept;
    void recomputeTempoLength() noexcept;

    float rate = 44100.0f;
    float g10 = 0, twoG10 = 0, g20 = 0, twoG20 = 0, latencyLength = 0, bufferLength = 0, holdOff = 0;
    float densityPole = 0, densityRest = 0, fastPole = 0, slowPole = 0, attackScale = 0, twentyOverRate = 0, twoRate = 0;
    std::array<Section, 7> sections {};

    float bypass = 0, latencySwitch = 1, dryDb = 0, flushed = 0, modeClass = 0, loopLengthA = 0.5f, source = 2, sensitivity = 0.5f;
    float updateA = 0, updateAB = 0, updateB = 0, freeze = 0, tempoTriggerFactor = 0, deterministic = 0, ignoreProbability = 0;
    float bouncingRate = 0, reverseProbability = 0, shiftProbability = 0, upProbability = 0, loopADb = 0, spread = 0, stereo = 1;
    float ratio = 2, loopBDb = 0;

    int started = 0, ringIndex = 0, recordPosition = 0, transientCounter = 0;
    std::uint32_t randomState = 0;
    float wetState = 0, dryState = 0, thresholdState = 0, previousA = 0, previousAB = 0, previousB = 0;
    std::array<float, 4> density {};
    float previousTempoPhase = 0, panPhase = 0, panState = 0;
    std::array<float, 28> splitStates {};
    std::array<Detector, 8> detectors {};
    std::array<float, 1024> dryRingL {}, dryRingR {};
    LoopPlayer loopA, loopB;

    float givenRate = -1.0f, flushPole = 0, rampL = 0, rampR = 0, storedLoopLengthA = 0.5f, storedBouncing = 0, tempo = 60.0f;
    bool flushRequest = false, bypassed = false;
    std::int64_t mode = 0, tempoLengthIndex = 0, tempoTriggerIndex = 21;

    std::vector<float> sInL, sInR, sScL, sScR, sBeat, sOutL, sOutR, sSendL, sSendR;
};
} // namespace kelv::portavo
