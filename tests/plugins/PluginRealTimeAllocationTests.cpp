#include "plugins/PluginEffect.h"
#include "plugins/PluginHost.h"
#include "plugins/PluginInstrument.h"
#include "tests/support/AllocationCounting.h"
#include "tests/support/TestPlugins.h"

#include "model/PluginRef.h"

#include <gtest/gtest.h>

using namespace kelv;
using testplugins::TestPluginFormat;

TEST (HostedPluginRealTime, RenderingAndNoteCallsAllocateNothing)
{
    PluginHost host (false);
    host.formats.addFormat (new TestPluginFormat());
    host.knownPlugins.addType (TestPluginFormat::describe ("Test Sine"));
    host.knownPlugins.addType (TestPluginFormat::describe ("Test Gain"));
    auto refTo = [] (const char* name)
    {
        PluginRef r;
        r.id = TestPluginFormat::describe (name).createIdentifierString().toStdString();
        r.name = name;
        r.sendBendRange = true;
        return r;
    };
    auto inst = std::dynamic_pointer_cast<PluginInstrument> (host.makeInstrument (refTo ("Test Sine"), 44100.0, nullptr));
    auto fx = std::dynamic_pointer_cast<PluginEffect> (host.makeEffect (refTo ("Test Gain"), 44100.0, nullptr));
    ASSERT_TRUE (inst && fx);
    std::vector<float> l (8192), r (8192);
    PluginMidiEvent out[8];
    const std::uint8_t raw[3] { 0xB0, 74, 90 };

    test::countedAllocations.store (0);
    test::countAllocationsOnThisThread (true);
    for (int block = 0; block < 20; ++block)
    {
        inst->setControlValue (4096 + 7, (float) block / 20.0f);
        inst->setPitchCents ((float) block * 10.0f);
        inst->noteOn (60 + block, 0.8f);
        inst->noteOnChannel (40, 0.5f, 3);
        inst->sendMidi (raw, 3);
        inst->setParameter (0, 0.5f + (float) block / 100.0f);
        inst->render (l.data(), r.data(), block == 10 ? 8192 : 256, 1.0f, 1.0f); // one block above the largest
        inst->noteOff (60 + block);
        inst->readPluginMidiOut (out, 8);
        fx->setParameter (4096 + 1, 0.5f);
        fx->process (l.data(), r.data(), 256, nullptr, 120.0);
    }
    inst->onStop();
    inst->panic();
    inst->render (l.data(), r.data(), 256, 1.0f, 1.0f);
    test::countAllocationsOnThisThread (false);
    EXPECT_EQ (test::countedAllocations.load(), 0);
}
