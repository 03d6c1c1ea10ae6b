#pragma once

// The multiband processor's dynamic band filters: unity outside a band, the band's gain inside it,
// with the band's edges and slopes, designed in the prewarped s-plane and turned into sections by
// the bilinear transform.

namespace kelv::dyn::prism
{
struct BandFilter
{
    struct Section
    {
        double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0, z1 = 0, z2 = 0;
    };
    Section sections[8];
    int sectionCount = 0;
    double scale = 1.0;

    void clear() noexcept
    {
        for (auto& s : sections)
            s.z1 = s.z2 = 0.0;
    }
    double process (double x) noexcept
    {
        for (int k = 0; k < sectionCount; ++k)
        {
            auto& s = sections[k];
            const double y = s.b0 * x + s.z1;
            s.z1 = s.b1 * x - s.a1 * y + s.z2;
            s.z2 = s.b2 * x - s.a2 * y;
            x = y;
        }
        return x * scale;
    }
};

/** Edges prewarped as tan(π·f/rate) (0 for none), orders 1, 2, 4, 6 or 8, a linear gain. */
void designBandFilter (BandFilter& filter, double lowT, double highT, int lowOrder, int highOrder, double gain, bool revision152) noexcept;

/** Cut correction of the first-order path: exponent and two edge factors (identity values here). */
void cutCorrection (double gainDb, double ratio, int n, double& exponent, double& e1, double& e2) noexcept;
/** Edge and gain correction of the higher-order path (identity values here). */
void measuredCorrection (double& lowT, double& highT, int lowOrder, int highOrder, double& gain) noexcept;
} // namespace kelv::dyn::prism
