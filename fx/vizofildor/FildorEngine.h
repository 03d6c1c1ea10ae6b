#pragma once

#include "fx/dsp/HalfbandStage.h"
#include "fx/vizofildor/FildorUnit.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

// The whole Vizo Fildor processor: a working copy of a parsed state, eight units with their 64
// modulators, Mod X, Mod Y and the envelope follower, an oversampler and the DC filter. Parameters
// arrive in DO Rodive's numbering. Construction, setSampleRate and setHighQuality allocate; the
// other calls, process included, allocate nothing for blocks up to maxBlock frames.
namespace kelv::fildor
{
class Engine
{
public:
    static constexpr int maxBlock = 1024;

    explicit Engine (std::shared_ptr<const State> source);

    void setParameter (int drIndex, std::int32_t rawValue) noexcept;
    void setHighQuality (bool on);
    void setSampleRate (int rate);
    void setTempo (double bpm) noexcept;
    void setTransport (bool isPlaying, double beats) noexcept;
    void setPosition (double beats) noexcept;

    /** count <= maxBlock interleaved stereo frames, in place. */
    void process (float* frames, int count) noexcept;

    // Read-outs for tests.
    int controlBlockLength() const noexcept { return blockLength; }
    int silenceHoldFrames() const noexcept { return silenceHold; }
    int oversamplingPower() const noexcept { return osPower; }
    const UnitRuntime& unit (int i) const noexcept { return units[(size_t) i]; }

private:
    struct Follower final : FollowerTap
    {
        float gain = 1.0f, attackCoef = 0.0f, releaseCoef = 0.0f, state = 0.0f, peak = 0.0f;
        void feed (const float* frames, int count) noexcept override;
    };

    void applyGlobals() noexcept;
    void rebuildActiveUnits() noexcept;
    void rateSetup();
    void followerCoefficients() noexcept;
    void updateTimeBases() noexcept;
    void synchronise (bool full) noexcept;
    void controlStep() noexcept;

    std::shared_ptr<const State> source;
    State state;
    bool highQuality = false;
    int sampleRate = 44100, osPower = 0, osFactor = 1, effectiveRate = 44100;
    double rateScale = 1.0;
    float stepLimit = 0.005f;
    int blockLength = 64, blockLeft = 0;
    double blockTicks = 0.0;
    float smoothing = 0.968f, tempo = 140.0f;
    bool playing = false;
    double beatPosition = 0.0;
    float masterVolume = 1.0f, masterLfo = 1.0f;
    Follower follower;
    int followerMode = 0;
    float smoothX = 0.0f, smoothY = 0.0f;
    int indexX = 0, indexY = 0, indexFollower = 0;
    int silenceLeft = 0, silenceHold = 8820;
    std::array<UnitRuntime, 8> units;
    std::vector<int> activeUnits;
    std::vector<Modulator*> activeModulators;
    std::array<dsp::HalfbandStage, 4> upStates, downStates;
    double dcState[2][2] {};
    float dcCoef = 0.0f, dcDamp = 0.96f;
    std::vector<float> oversampled, pingPong, sum, unitSignal;
};
} // namespace kelv::fildor
