#pragma once

#include "instruments/Instrument.h"

namespace kelv
{
/** An instrument that makes no sound: stands for generators whose engine is not built in. */
class SilentInstrument : public Instrument
{
public:
    void prepare (double) override {}
    void noteOn (int, float) override {}
    void noteOff (int) override {}
    void allNotesOff() override {}
    void render (float*, float*, int, float, float) override {}
    bool isSilent() override { return true; }
};
} // namespace kelv
