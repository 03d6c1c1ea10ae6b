#include "instruments/reroza/RerozaLines.h"

#include <algorithm>

namespace kelv::reroza
{
void StampedStorage::prepare (int length)
{
    for (auto& h : halves)
    {
        h.values.assign ((size_t) length + 8, 0.0f);
        h.stamps.assign ((size_t) length + 8, 0.0);
    }
    clear();
}

void ResonatorLine::prepare (int n)
{
    length = rerozaLineLength (n);
    minRate = 1.0 / length;
    storage.prepare (length);
    reset();
}

void ModulatedLine::prepare (int n, double phase)
{
    length = rerozaLineLength (n);
    startPhase = phase;
    minRate = 1.0 / length;
    storage.prepare (length);
    reset();
}
} // namespace kelv::reroza
