#pragma once

#include "instruments/Instrument.h"
#include "model/ChannelDef.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

namespace kelv::test
{
/** Renders 3000 blocks with notes while another thread keeps calling configure with the given
    settings in turn; the rendered sound must stay finite. */
inline void hammerConfigure (Instrument& inst, const std::vector<ChannelDef>& settings)
{
    std::atomic<bool> stop { false };
    std::thread configurer ([&] {
        for (int i = 0; ! stop.load(); ++i)
            inst.configure (settings[(size_t) i % settings.size()], 100.0 + i % 40);
    });
    std::vector<float> l (256), r (256);
    bool finite = true;
    for (int block = 0; block < 3000; ++block)
    {
        if (block % 50 == 0)
            inst.noteOn (48 + block % 24, 0.8f);
        if (block % 50 == 25)
            inst.allNotesOff();
        std::fill (l.begin(), l.end(), 0.0f);
        std::fill (r.begin(), r.end(), 0.0f);
        inst.render (l.data(), r.data(), 256, 0.7f, 0.7f);
        for (float x : l)
            finite = finite && std::isfinite (x);
    }
    stop.store (true);
    configurer.join();
    EXPECT_TRUE (finite);
}
} // namespace kelv::test
