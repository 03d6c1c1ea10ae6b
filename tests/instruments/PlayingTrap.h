#pragma once

#include "instruments/Instrument.h"
#include "tests/support/AllocationCounting.h"

#include <functional>
#include <vector>

namespace kelv::test
{
/** Plays rounds of notes, slides, bends and one parameter change through an instrument with the
    allocation trap on, in blocks of many sizes up to 1000; returns the allocations counted.
    `betweenRounds` runs with the trap off after each round (a configure from the other side). */
inline int allocationsWhilePlayingRounds (Instrument& inst, int parameter, float value, const std::function<void (int)>& betweenRounds = {})
{
    std::vector<float> l (1000), r (1000);
    inst.render (l.data(), r.data(), 64, 1.0f, 1.0f); // settings handed over before the trap
    countAllocationsOnThisThread (true);
    countedAllocations = 0;
    for (int round = 0; round < 4; ++round)
    {
        inst.setNextNote (0.3f, 20.0f, false);
        inst.noteOn (60 + round, 0.8f);
        inst.noteOn (67, 0.5f);
        for (int b = 0; b < 24; ++b)
            inst.render (l.data(), r.data(), 100 + 37 * b, 0.8f, 0.6f);
        inst.setParameter (parameter, value);
        inst.setPitch (50.0f, 0.0f);
        inst.slideTo (65, 0.0f, 500.0f);
        inst.noteOff (60 + round);
        if (betweenRounds)
        {
            countAllocationsOnThisThread (false);
            betweenRounds (round);
            countAllocationsOnThisThread (true);
        }
    }
    inst.allNotesOff();
    inst.render (l.data(), r.data(), 1000, 1.0f, 1.0f);
    countAllocationsOnThisThread (false);
    return countedAllocations.load();
}
} // namespace kelv::test
