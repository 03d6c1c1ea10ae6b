#pragma once

#include <cmath>

namespace kelv
{
struct Insert;

/** The 2x2 gain matrix of a mixer strip: left = leftToLeft x inLeft + rightToLeft x inRight,
    right = leftToRight x inLeft + rightToRight x inRight. A NaN leftToLeft means "unset". */
struct GainMatrix
{
    float leftToLeft = NAN;
    float rightToLeft = 0.0f;
    float leftToRight = 0.0f;
    float rightToRight = 0.0f;

    bool isSet() const noexcept { return ! std::isnan (leftToLeft); }
    bool operator== (const GainMatrix& o) const noexcept
    {
        return leftToLeft == o.leftToLeft && rightToLeft == o.rightToLeft && leftToRight == o.leftToRight && rightToRight == o.rightToRight;
    }
};

struct InsertGainFlags
{
    bool invertPhase = false;
    bool swapChannels = false;
};

/** Fader (0..1, 0.8 = unity), pan (-1..1), pan law and stereo separation (-1..1, positive
    narrows, negative widens) as one matrix. */
void insertGainMatrix (GainMatrix& out, InsertGainFlags flags, float volume, float pan, bool triangular, float stereo) noexcept;

/** The same with the insert's own phase, swap and stereo settings. */
void insertGainMatrixOf (GainMatrix& out, const Insert& insert, float volume, float pan, bool triangular) noexcept;

/** Applies a matrix that moves from current towards target by at most 0.001 per coefficient
    and sample; current is left at the reached matrix. In place is allowed. Real-time safe. */
void rampGains (GainMatrix& current, const float* inLeft, const float* inRight, float* outLeft, float* outRight, int n,
                const GainMatrix& target) noexcept;

} // namespace kelv
