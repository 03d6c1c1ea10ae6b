#include "instruments/DrumInstrument.h"
#include "instruments/InstrumentFactory.h"

#include <gtest/gtest.h>

#include <typeinfo>

namespace kelv
{
namespace
{
TEST (InstrumentFactory, DrumKindsAndUnknownKindsGiveDrums)
{
    for (int kind : { 0, 1, 2, 3, 7, 34, 41, 50, 255 })
    {
        std::shared_ptr<const SampleData> none;
        auto inst = createInstrument ((InstrumentKind) kind, std::move (none));
        auto* drum = dynamic_cast<DrumInstrument*> (inst.get());
        ASSERT_NE (drum, nullptr) << kind;
        EXPECT_EQ (drum->drumType(), (std::uint8_t) kind);
    }
}

TEST (InstrumentFactory, EveryKindYieldsAnInstrument)
{
    for (int kind = 0; kind < 256; ++kind)
    {
        std::shared_ptr<const SampleData> none;
        EXPECT_NE (createInstrument ((InstrumentKind) kind, std::move (none)), nullptr) << kind;
    }
}

TEST (InstrumentFactory, SharedClassesAndModes)
{
    std::shared_ptr<const SampleData> none;
    auto a = createInstrument (InstrumentKind::zivero, std::move (none));
    auto b = createInstrument (InstrumentKind::ziverooxu, std::move (none));
    EXPECT_EQ (typeid (*a), typeid (*b));
    auto zare = createInstrument (InstrumentKind::zare, std::move (none));
    auto dodarar = createInstrument (InstrumentKind::dodarar, std::move (none));
    EXPECT_EQ (typeid (*zare), typeid (*dodarar));
    EXPECT_NE (zare->readoutInt(), dodarar->readoutInt());
}

TEST (InstrumentKindNames, RoundTrip)
{
    EXPECT_EQ (instrumentKindName (26), "threeosc");
    EXPECT_EQ (instrumentKindName (60), "synth");
    EXPECT_EQ (instrumentKindFromName (instrumentKindName (60)), InstrumentKind::synth);
    for (int k = 0; k < numInstrumentKinds; ++k)
        EXPECT_EQ ((int) instrumentKindFromName (instrumentKindName (k)), k);
    EXPECT_EQ (instrumentKindFromName ("Kick"), InstrumentKind::synth);
}
} // namespace
} // namespace kelv
