#pragma once

// The multiband processor's band dynamics: the static gain law of a band, the classic and
// measured detectors, the free side-chain filter and the per-band settings of a chunk.

namespace kelv::dyn::prism
{
double bandGainDb (const float* params, int band, double levelDb, bool measured) noexcept;
double timeFromTable (const double table[7], float x) noexcept;
/** The editor's transfer curve of a band: its gain law plus its level, 0 while it is off. */
double bandCurveDb (const float* params, int band, double levelDb) noexcept;

struct BandSettings
{
    double attackCoef = 0, releaseCoef = 0, attack2Coef = 0, release2Coef = 0, shape = 0;
    double levelDb = 0;
    bool risesWithLevel = true, active = false, soloed = false, sideChainExternal = false;
    double link = 1, linkOnly = 0;
    bool linkSide = false, fullyLinked = true;
    bool midSide = false;
    double panA = 1, panB = 1;
};

BandSettings makeBandSettings (const float* params, int band, double rate, bool present, bool sideChainGiven) noexcept;

/** The band's own side-chain filter: two high-pass, two low-pass and one peaking section. */
struct SideChainFilter
{
    struct Section
    {
        double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0, z1[2] {}, z2[2] {};
    };
    Section highPass[2], lowPass[2], peak;
    bool highOn = false, lowOn = false, peakOn = false;
    double cachedLow = -1, cachedHigh = -1, cachedRate = -1;
    bool cachedMeasured = false;

    void update (const float* params, int band, double rate, bool measured) noexcept;
    void reset() noexcept;
    double run (int channel, double x) noexcept;
};

/** One detector and gain step of one channel of a band; returns the gain change in dB and keeps
    the band's block peak. */
double bandGainStep (const float* params, int band, const BandSettings& s, bool measured, double& envelope, double& gainState,
                     double level, double& peakGainDb) noexcept;
} // namespace kelv::dyn::prism
