#pragma once

#include "instruments/NoteEffectProcessor.h"
#include "tests/support/AllocationCounting.h"

#include <gtest/gtest.h>

#include <vector>

namespace kelv::nfx::test
{
/** One block of a note processor, failing the test when the pass allocates; the events it sent. */
inline std::vector<VoiceEvent> passNotes (Processor& p, const std::vector<VoiceEvent>& in, int block, const ProcessContext& context, EventBuffer& out)
{
    out.count = 0;
    kelv::test::countAllocationsOnThisThread (true);
    const int before = kelv::test::countedAllocations.load();
    p.process (in.empty() ? nullptr : in.data(), (int) in.size(), block, context, out);
    const int made = kelv::test::countedAllocations.load() - before;
    kelv::test::countAllocationsOnThisThread (false);
    EXPECT_EQ (made, 0) << "the note pass allocated";
    return { out.events.begin(), out.events.begin() + out.count };
}
} // namespace kelv::nfx::test
