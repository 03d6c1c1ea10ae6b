#include "fx/dynamics/PrismBandFilter.h"

#include <algorithm>
#include <cmath>
#include <complex>

namespace kelv::dyn::prism
{
namespace
{
    using Complex = std::complex<double>;

    struct RootList
    {
        Complex roots[16];
        int count = 0;
        void add (Complex r) noexcept
        {
            if (count < 16)
                roots[count++] = r;
        }
    };

    struct Factor
    {
        double c0 = 0, c1 = 0, c2 = 1; // c0·s² + c1·s + c2
    };

    /** Complex roots with positive imaginary part give {1, −2Re, |r|²}; real roots pair up. */
    int groupRoots (const RootList& list, Factor* out, int maxFactors) noexcept
    {
        int count = 0;
        double reals[16];
        int realCount = 0;
        for (int i = 0; i < list.count; ++i)
        {
            const Complex r = list.roots[i];
            if (std::abs (r.imag()) > 1e-9 * std::abs (r))
            {
                if (r.imag() > 0.0 && count < maxFactors)
                    out[count++] = { 1.0, -2.0 * r.real(), std::norm (r) };
            }
            else
                reals[realCount++] = r.real();
        }
        for (int i = 0; i + 1 < realCount && count < maxFactors; i += 2)
            out[count++] = { 1.0, -(reals[i] + reals[i + 1]), reals[i] * reals[i + 1] };
        if (realCount % 2 == 1 && count < maxFactors)
            out[count++] = { 0.0, 1.0, -reals[realCount - 1] };
        return count;
    }

    double theta (int i, int n) noexcept { return (2.0 * i + n + 1) * M_PI / (2.0 * n); }

    /** Bilinear sections from numerator and denominator roots, scaled to a DC gain. */
    void toSections (BandFilter& f, const RootList& zeros, const RootList& poles, int maxFactors, double dcGain) noexcept
    {
        Factor num[8], den[8];
        const int nz = groupRoots (zeros, num, maxFactors), np = groupRoots (poles, den, maxFactors);
        const int count = std::max (nz, np);
        auto bilinear = [] (const Factor& c, double& z0, double& z1, double& z2)
        {
            z0 = c.c0 + c.c1 + c.c2;
            z1 = 2.0 * (c.c2 - c.c0);
            z2 = c.c0 - c.c1 + c.c2;
        };
        double dc = 1.0;
        for (int k = 0; k < count; ++k)
        {
            double n0, n1, n2, d0, d1, d2;
            bilinear (k < nz ? num[k] : Factor {}, n0, n1, n2);
            bilinear (k < np ? den[k] : Factor {}, d0, d1, d2);
            auto& s = f.sections[k];
            s.b0 = n0 / d0;
            s.b1 = n1 / d0;
            s.b2 = n2 / d0;
            s.a1 = d1 / d0;
            s.a2 = d2 / d0;
            dc *= (s.b0 + s.b1 + s.b2) / (1.0 + s.a1 + s.a2);
        }
        if (count > 0 && dc != 0.0 && std::isfinite (dc))
        {
            const double k = dcGain / dc;
            f.sections[0].b0 *= k;
            f.sections[0].b1 *= k;
            f.sections[0].b2 *= k;
        }
        f.sectionCount = count;
        f.scale = 1.0;
    }

    /** Roots of the monic polynomial whose coefficients are given from the highest power down,
        found together (Aberth–Ehrlich). */
    void aberth (const double* coefficients, int degree, const Complex* start, Complex* roots) noexcept
    {
        for (int i = 0; i < degree; ++i)
            roots[i] = start[i];
        for (int sweep = 0; sweep < 80; ++sweep)
        {
            double worst = 0.0;
            for (int i = 0; i < degree; ++i)
            {
                Complex p = coefficients[0], dp = 0.0;
                for (int k = 1; k <= degree; ++k)
                {
                    dp = dp * roots[i] + p;
                    p = p * roots[i] + coefficients[k];
                }
                if (std::abs (dp) == 0.0)
                    continue;
                const Complex ratio = p / dp;
                Complex sum = 0.0;
                for (int k = 0; k < degree; ++k)
                    if (k != i)
                        sum += 1.0 / (roots[i] - roots[k]);
                const Complex delta = ratio / (1.0 - ratio * sum);
                roots[i] -= delta;
                worst = std::max (worst, std::abs (delta) / std::max (std::abs (roots[i]), 1e-300));
            }
            if (worst < 1e-14)
                break;
        }
    }
} // namespace

void cutCorrection (double, double, int, double& exponent, double& e1, double& e2) noexcept
{
    exponent = e1 = e2 = 1.0; // the measured table is not part of this build
}

void measuredCorrection (double&, double&, int, int, double&) noexcept {}

void designBandFilter (BandFilter& f, double lowT, double highT, int lowOrder, int highOrder, double g, bool revision152) noexcept
{
    g = std::max (g, 1e-6);
    const double dcTarget = lowT <= 0.0 ? g : 1.0;
    if (lowT <= 0.0 && highT <= 0.0)
    {
        f.sectionCount = 0;
        f.scale = g;
        return;
    }
    RootList zeros, poles;
    if ((lowT > 0.0 && lowOrder == 1) || (highT > 0.0 && highOrder == 1))
    {
        if (lowT <= 0.0)
        {
            zeros.add (-g * highT);
            poles.add (-highT);
        }
        else if (highT <= 0.0)
        {
            zeros.add (-lowT / g);
            poles.add (-lowT);
        }
        else if (lowOrder == 1 && highOrder == 1)
        {
            const double u = std::sqrt (lowT * highT), ratio = std::sqrt (highT / lowT), v = ratio / (ratio + 1.0);
            double a = 2.0 * u, w = 2.0 * u;
            if (std::abs (g - 1.0) > 1e-9)
            {
                const double x = 1.0 + (g - 1.0) * v * v;
                const double y = std::sqrt (std::max ((1.0 - x * g) / ((x - g) * g), 1e-12));
                a = (1.0 / y + y) * u;
                w = (1.0 / (y * g) + y * g) * u;
                if (g < 1.0 && w > 2.345 * u)
                {
                    w = 2.345 * u;
                    a = w / x;
                }
            }
            auto quadratic = [u] (double c, RootList& list)
            {
                const double disc = c * c - 4.0 * u * u;
                if (disc >= 0.0)
                {
                    const double r1 = -(c + std::sqrt (disc)) / 2.0;
                    list.add (r1);
                    list.add (u * u / r1);
                }
                else
                {
                    list.add ({ -c / 2.0, std::sqrt (-disc) / 2.0 });
                    list.add ({ -c / 2.0, -std::sqrt (-disc) / 2.0 });
                }
            };
            quadratic (w, zeros);
            quadratic (a, poles);
        }
        else
        {
            const bool lowIsHigher = lowOrder > 1;
            const int n = std::max (1, std::min ((lowIsHigher ? lowOrder : highOrder) / 2, 4));
            double gain = std::max (g, 1e-9), p = 1.0, e1 = 1.0, e2 = 1.0;
            if (g < 1.0)
                cutCorrection (20.0 * std::log10 (gain), highT / lowT, n, p, e1, e2);
            gain = std::pow (gain, p);
            if (lowIsHigher)
            {
                for (int i = 0; i < n; ++i)
                {
                    poles.add ((lowT / e2) * std::polar (1.0, theta (i, n)));
                    zeros.add ((lowT / e2) * std::pow (gain, -1.0 / (2 * n)) * std::polar (1.0, theta (i, n)));
                }
                poles.add (-highT * e1);
                zeros.add (-gain * highT * e1);
            }
            else
            {
                poles.add (-lowT / e1);
                zeros.add (-lowT / (e1 * gain));
                for (int i = 0; i < n; ++i)
                {
                    poles.add ((highT * e2) * std::polar (1.0, theta (i, n)));
                    zeros.add ((highT * e2) * std::pow (gain, 1.0 / (2 * n)) * std::polar (1.0, theta (i, n)));
                }
            }
        }
        toSections (f, zeros, poles, 8, dcTarget);
        return;
    }

    if (revision152)
        measuredCorrection (lowT, highT, lowOrder, highOrder, g);
    const int nL = std::max (1, lowOrder / 2), nH = std::max (1, highOrder / 2);
    if (highT > 0.0)
        for (int i = 0; i < nH; ++i)
            poles.add (highT * std::polar (1.0, theta (i, nH)));
    if (lowT > 0.0)
        for (int i = 0; i < nL; ++i)
            poles.add (lowT * std::polar (1.0, theta (i, nL)));
    if (lowT <= 0.0)
        for (int i = 0; i < nH; ++i)
            zeros.add (highT * std::pow (g, 1.0 / (2 * nH)) * std::polar (1.0, theta (i, nH)));
    else if (highT <= 0.0)
        for (int i = 0; i < nL; ++i)
            zeros.add (lowT * std::pow (g, -1.0 / (2 * nL)) * std::polar (1.0, theta (i, nL)));
    else if (nL == nH)
    {
        const int n = nL;
        const double o = std::pow (lowT / highT, 2.0 * n), m = o + g;
        const Complex root = std::sqrt (Complex (m * m - 4.0 * o));
        const Complex x1 = -(m + root) / (2.0 * o), x2 = 1.0 / (o * x1);
        for (const Complex x : { x1, x2 })
            for (int i = 0; i < 2 * n && zeros.count < 8; ++i)
            {
                const Complex candidate = lowT * std::pow (std::abs (x), 1.0 / (2 * n)) * std::polar (1.0, (std::arg (x) + n * M_PI + 2.0 * M_PI * i) / (2 * n));
                if (candidate.real() < 0.0)
                    zeros.add (candidate);
            }
    }
    else
    {
        // P(y) = (1 + g·y^nL + m·y^nH + m·y^(nL+nH)) / m in y = (ω/lowT)²; roots by Aberth–Ehrlich.
        const double m = std::pow (lowT / highT, 2.0 * nH);
        const int degree = nL + nH;
        double coefficients[17] {};
        coefficients[0] = 1.0;                       // y^(nL+nH)
        coefficients[degree - nH] += 1.0;            // m·y^nH / m
        coefficients[degree - nL] += g / m;          // g·y^nL / m
        coefficients[degree] += 1.0 / m;             // 1 / m
        Complex start[16], roots[16];
        int k = 0;
        for (int i = 0; i < nL; ++i)
            start[k++] = std::pow (g, -1.0 / nL) * std::polar (1.0, (2.0 * i + 1.0) * M_PI / nL + 0.31);
        for (int i = 0; i < nH; ++i)
            start[k++] = std::pow (g / m, 1.0 / nH) * std::polar (1.0, (2.0 * i + 1.0) * M_PI / nH + 0.17);
        aberth (coefficients, degree, start, roots);
        for (int i = 0; i < degree && zeros.count < 8; ++i)
        {
            Complex z = lowT * std::sqrt (-roots[i]);
            if (z.real() > 0.0)
                z = -z;
            zeros.add (z);
        }
    }
    // The half filter twice over; the running states of the sections stay.
    BandFilter half;
    toSections (half, zeros, poles, 4, std::sqrt (dcTarget));
    f.sectionCount = std::min (2 * half.sectionCount, 8);
    for (int k = 0; k < f.sectionCount; ++k)
    {
        const auto& c = half.sections[k % half.sectionCount];
        auto& s = f.sections[k];
        s.b0 = c.b0;
        s.b1 = c.b1;
        s.b2 = c.b2;
        s.a1 = c.a1;
        s.a2 = c.a2;
    }
    f.scale = 1.0;
}
} // namespace kelv::dyn::prism
