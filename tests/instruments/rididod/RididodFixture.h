#pragma once

#include <vector>

namespace kelv::test
{
/** A lossless membrane sounding one line: line 414 (a delay of 98 internal samples, so a tone
    of 38000 / 196 Hz under the negative loop feedback) with its neighbour 415 weighted 0. The
    mallet is a short clean pulse; every filter is off; the hold lasts 0.376 s. */
inline std::vector<float> rididodToneDrum()
{
    std::vector<float> p (38, 0.0f);
    p[2] = 0.5f;          // mallet amplitude 10^-2
    p[3] = 0.0f;          // mallet decays 5 % a sample
    p[6] = 1.0f;          // loop feedback -1
    p[7] = 1.0f;          // no loop damping
    p[8] = 0.8408964f;    // the phase moves a quarter a line
    p[9] = 0.5f;          // line 415 at phase 0.5 (weight 0), line 414 at 0.75 (weight 1)
    p[10] = 0.5f;         // linear fold
    p[11] = 1.0f - 414.5f / 512.0f;
    p[12] = 0.0f;         // two lines
    p[19] = p[22] = 0.5f; // mid peak off
    p[25] = 0.5f;         // high shelf off
    p[28] = 0.5f;         // hold 0.376 s
    p[29] = 0.5f;         // pitch factor 1
    return p;
}

/** The same line an octave up (its tone starts within a few milliseconds), 20 dB louder and held
    for 3 s of the model's clock (1.5 s an octave up). */
inline std::vector<float> rididodLoudToneDrum()
{
    auto p = rididodToneDrum();
    p[2] = 0.75f;
    p[28] = 1.0f;
    p[29] = 1.0f;
    return p;
}
} // namespace kelv::test
