#pragma once

// Building blocks of both Darazadevo Zide voice engines: the band-limited saw tables, the
// half-band decimator and the distortion block.
#include <array>
#include <cstdint>

namespace kelv::tranzirabass
{
constexpr int wavetableCount = 48;

/** Stored samples of table `index` (0..47): data[-1] and data[length], data[length + 1] are the
    wrap-around guards. */
struct SawTable
{
    const float* data = nullptr;
    std::int32_t length = 0;
};

/** The process-wide bank, built on first use. */
SawTable sawTable (int index);
void buildWavetables();

class Decimator
{
public:
    float process (float x) noexcept;
    void reset() noexcept;

private:
    struct Section
    {
        double k = 0, x1 = 0, x2 = 0, y1 = 0, y2 = 0;
        double run (double x) noexcept
        {
            const double y = k * (x - y2) + x2;
            x2 = x1;
            x1 = x;
            y2 = y1;
            y1 = y;
            return y;
        }
    };
    static std::array<Section, 6> chain (const double (&k)[6]) noexcept;
    std::array<Section, 6> a = chain (coefsA), b = chain (coefsB);
    double previousB = 0.0;
    static constexpr double coefsA[6] = { 0.036681502163648017, 0.2746317593794541, 0.5610989697879195,
                                          0.769741833862266,    0.8922608180038789, 0.962094548378084 };
    static constexpr double coefsB[6] = { 0.13654762463195771, 0.42313861743656667, 0.6775400499741616,
                                          0.839889624849638,   0.9315419599631839,  0.9878163707328971 };
};

/** First-order filter in single precision, high- or low-pass. */
struct OnePole
{
    float yPrev = 0, xPrev = 0, b0 = 1, b1 = 0, a1 = 0;
    bool highPass = false;
    float frequency = 1000.0f;
    void design (double rate) noexcept;
    float process (float x) noexcept
    {
        const float y = b0 * x + b1 * xPrev + a1 * yPrev;
        xPrev = x;
        yPrev = y;
        return y;
    }
};

class Distortion
{
public:
    Distortion();
    void prepare (double oversampledRate) noexcept;
    float process (float x) noexcept;
    void setHighPass (float hz) noexcept;
    void setDriveCutoff (float hz) noexcept;
    void setToneCutoff (float hz) noexcept;

    float preGain = 1.0f, volume = 1.0f, outputGain = 1.0f;
    std::array<OnePole, 5> filters {};
    float slew = 0.0f, slewLimit = 0.0f;

private:
    double rate = 176400.0;
};
} // namespace kelv::tranzirabass
