#pragma once

#include "fx/core/Biquad.h"
#include "fx/suites/echosuite/EchoDrum.h"
#include "fx/suites/echosuite/EchoDrumVoicings.h"
#include "fx/suites/echosuite/EchoDsp.h"

// "Echo Drum"'s main engine: per-block values from the 106 parameters, then per sample the
// modulation, delay glide, style taps, mode effect, feedback matrix, loop chain, ducking, post
// diffusion and output mix. Audio thread only; nothing allocates after prepare.
namespace kelv::echosuite::echoform
{
class MainEngine
{
public:
    void prepare (double sampleRate);
    void reset() noexcept;
    void process (float* left, float* right, int n, const float* params, double tempoBpm) noexcept;

private:
    struct ChannelBlock
    {
        EchoLine line;
        PitchShiftLine shifter;
        EchoLine loopDiffusers[4], postDiffusers[4];
        float bass = 0, toneA = 0, toneB = 0, high13k = 0, low15 = 0, lowCut = 0, highCut = 0;
        float phaser[6] {};
        HilbertShifter hilbert;
        SmoothRandom wow, flutter18, flutter26, general;
        std::uint32_t noise = 0;
        double smoothedDelay = -1.0;
        float held = 0.0f;
        double holdCounter = 0.0;
        double grainPhase = 0.0;
        // The measured-stereo second path: its own line, diffusers, cuts and saturation envelope.
        EchoLine second;
        EchoLine secondDiffusers[4];
        float secondLowCut = 0, secondHighCut = 0;
        double secondEnvelope = 0.0;
    };

    struct Block; // per-block values

    void setUp (Block& b, const float* p, double tempo) noexcept;
    float readAt (const ChannelBlock& ch, double delay) const noexcept;
    float loopChain (int side, float x, const Block& b) noexcept;
    float secondPathChain (int side, float x, const Block& b) noexcept;
    /** The cuts, loop equaliser, "LoFi" and "Multiply" filters that close either loop. */
    struct TailState
    {
        float& lowCut;
        float& highCut;
        dsp::StereoBiquad* eq;
        ButterworthLowpass8& lofi;
        ButterworthLowpass8& multiply1;
        ButterworthLowpass8& multiply2;
    };
    float loopTail (int side, float x, const Block& b, TailState state) noexcept;
    float saturate (int side, float x, const Block& b) noexcept;
    void setUpVoicing (Block& b, const float* p) noexcept;
    double voicingModulation (int side, const Block& b) noexcept;

    double sampleRate = 48000.0;
    ChannelBlock channels[2];
    ButterworthLowpass8 colour, lofi, multiply1, multiply2;
    dsp::StereoBiquad loopEq[3], secondLoopEq[3];
    ButterworthLowpass8 secondLofi, secondMultiply1, secondMultiply2;

    // The voicing banks keep their design until the voicing or the rate changes.
    dsp::StereoBiquad bankA[9], bankB[4], secondBankB[4], pingBank[6];
    int bankACount = 0, bankBCount = 0, pingCount = 0;
    float voicingGain = 1.0f, pingGain = 1.0f;
    int designedVoicing = -1, designedPing = -1;
    double designedRate = 0.0, designedPingRate = 0.0;
    SaturationStage satStage;
    double voicingPhase = 0.0;
    double lfoPhase = 0.0;
    double duckEnvelope = 0.0, duckReduction = 0.0;
};
} // namespace kelv::echosuite::echoform
