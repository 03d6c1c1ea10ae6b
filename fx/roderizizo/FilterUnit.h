#pragma once

#include <array>
#include <cstdint>
#include <vector>

// The sound of a Roderizizo Filter module: 22 filter types steered by two controls X (mostly the
// cutoff) and Y (mostly the resonance), optionally smoothed per sample. configure allocates the
// comb lines; process allocates nothing.
namespace kelv::roderizizo
{
class FilterUnit
{
public:
    void configure (int type, bool smoothed, float x, float y, double rate);
    void process (float* work, int frames) noexcept;

    struct OnePole
    {
        double b0 = 1.0, b1 = 0.0, a = 0.0, x1[2] {}, y1[2] {};
        double run (int c, double x) noexcept;
    };
    struct Svf
    {
        double piOverRate = 0.0, a1 = 0.0, a2 = 0.0, a3 = 0.0, m0 = 1.0, m1 = 0.0, m2 = 0.0, ic1[2] {}, ic2[2] {};
        void set (int mode, double f, double k, double gain) noexcept;
        double run (int c, double x) noexcept;
    };
    struct SweepUnit
    {
        double wet = 1.0, increment = 0.0, feedback = 0.0, depth = 0.0, offset = 0.0, phase = 0.0;
        int tap = 0, lastStage = 0, stageCount = 4;
        bool tempo = false;
        std::array<Svf, 6> stages;
        double memory[2] {};
        OnePole highpass;
        void load (int preset, double rate);
    };

private:
    struct Smoother
    {
        float target = 0.5f, current = 0.5f;
        float advance (double coef) noexcept;
    };

    void design (double X, double Y) noexcept;
    double tick (int c, double x) noexcept;

    int type = 0;
    bool smoothed = false;
    float rawX = 0.5f, rawY = 0.5f;
    Smoother smoothX, smoothY;
    double smoothCoef = 0.0, rate = 44100.0;
    double designX = 0.5, designY = 0.5;

    OnePole onePole;
    Svf svf[2];
    // Saturating state-variable filter.
    double satF = 0.0, satQ = 0.0, satHp[2] {}, satBp[2] {}, satLp[2] {}, satPrev[2] {};
    // Ladder: the map of 4096 sub-steps as a 5 x 5 affine matrix on (s0..s3, u).
    double ladderMap[5][5] {};
    double ladderState[2][4] {}, ladderDc[2] {};
    // Comb.
    std::vector<float> comb[2];
    int combWrite = 0;
    double combDelay = 1.0, combGain = 0.0;
    // Vowels.
    struct Band
    {
        double f = -1.0, b0 = 0.0, c1 = 0.0, c2 = 0.0, x1[2] {}, x2[2] {}, y1[2] {}, y2[2] {};
    };
    std::array<Band, 8> bands;
    double vowelScale = 0.5;
    // Phasers.
    std::array<SweepUnit, 3> sweeps;
    double sweepF = 1000.0, sweepK = 1.0;
};
} // namespace kelv::roderizizo
