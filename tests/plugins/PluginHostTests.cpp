#include "plugins/PluginEffect.h"
#include "plugins/PluginHost.h"
#include "plugins/PluginInstrument.h"
#include "tests/support/TestPlugins.h"

#include "app/platform/Folders.h"
#include "model/PluginRef.h"

#include <gtest/gtest.h>

#include <cmath>
#include <typeinfo>

using namespace kelv;
using testplugins::processorOf;
using testplugins::TestPluginFormat;

namespace
{
PluginRef refTo (const juce::String& name, const juce::String& format = "Test")
{
    PluginRef r;
    r.id = TestPluginFormat::describe (name, format).createIdentifierString().toStdString();
    r.name = name.toStdString();
    return r;
}

struct HostFixture : ::testing::Test
{
    HostFixture()
    {
        host.formats.addFormat (new TestPluginFormat());
        host.knownPlugins.addType (TestPluginFormat::describe ("Test Sine"));
        host.knownPlugins.addType (TestPluginFormat::describe ("Test Gain"));
    }

    PluginHost host { false };
};

struct Rendered
{
    std::vector<float> left, right;
};

Rendered renderNote (Instrument& inst, int key, int samples, int block = 480)
{
    Rendered out { std::vector<float> ((size_t) samples), std::vector<float> ((size_t) samples) };
    inst.noteOn (key, 1.0f);
    for (int at = 0; at < samples; at += block)
        inst.render (out.left.data() + at, out.right.data() + at, std::min (block, samples - at), 1.0f, 1.0f);
    return out;
}

double rms (const std::vector<float>& v)
{
    double sum = 0.0;
    for (float x : v)
        sum += (double) x * x;
    return v.empty() ? 0.0 : std::sqrt (sum / (double) v.size());
}

double frequencyOf (const std::vector<float>& v, double rate)
{
    int crossings = 0;
    for (size_t i = 1; i < v.size(); ++i)
        if (v[i - 1] < 0.0f && v[i] >= 0.0f)
            ++crossings;
    return crossings * rate / (double) v.size();
}
} // namespace

TEST_F (HostFixture, HostedInstrumentPlaysTheNoteItIsGiven)
{
    for (const double rate : { 44100.0, 48000.0 })
    {
        auto inst = host.makeInstrument (refTo ("Test Sine"), rate, nullptr);
        ASSERT_NE (inst, nullptr);
        EXPECT_EQ (typeid (*inst), typeid (PluginInstrument));
        const auto out = renderNote (*inst, 81, (int) rate, 1000);
        EXPECT_NEAR (frequencyOf (out.left, rate), 880.0, 2.0);
        EXPECT_NEAR (rms (out.left), 0.5 / std::sqrt (2.0), 0.01); // level 0.5
        EXPECT_EQ (out.left, out.right);
    }
}

TEST_F (HostFixture, HostedEffectProcessesInPlace)
{
    auto fx = host.makeEffect (refTo ("Test Gain"), 44100.0, nullptr);
    ASSERT_NE (fx, nullptr);
    EXPECT_EQ (typeid (*fx), typeid (PluginEffect));
    std::vector<float> l (5000, 0.25f), r (5000, -0.5f);
    fx->process (l.data(), r.data(), 5000, nullptr, 120.0); // longer than one plugin block
    EXPECT_FLOAT_EQ (l[4999], 0.25f);
    EXPECT_FLOAT_EQ (r[0], -0.5f);

    dynamic_cast<PluginEffect&> (*fx).setControlValue (0, 0.25f);
    fx->process (l.data(), r.data(), 5000, nullptr, 120.0);
    EXPECT_FLOAT_EQ (l[10], 0.125f);
    EXPECT_FLOAT_EQ (r[4000], -0.25f);
}

TEST_F (HostFixture, FailuresAreKeptOnceWithThePluginName)
{
    host.knownPlugins.addType (TestPluginFormat::describe ("Test Broken"));
    host.knownPlugins.addType (TestPluginFormat::describe ("Test Faulty"));
    PluginRef unknown;
    unknown.id = "Test-Nope-1-2";
    unknown.name = "Nope";

    juce::String error;
    EXPECT_EQ (host.makeInstrument (unknown, 44100.0, &error), nullptr);
    EXPECT_EQ (error, "Nope: plugin not installed or not scanned");
    EXPECT_EQ (host.makeEffect (unknown, 44100.0, nullptr), nullptr);
    EXPECT_EQ (host.makeInstrument (refTo ("Test Broken"), 44100.0, nullptr), nullptr);

    const int crashes = pluginCrashCount();
    EXPECT_EQ (host.makeInstrument (refTo ("Test Faulty"), 44100.0, nullptr), nullptr);
    EXPECT_EQ (pluginCrashCount(), crashes + 1);

    const auto failures = host.loadFailures();
    ASSERT_EQ (failures.size(), 3);
    EXPECT_EQ (failures[0], "Nope: plugin not installed or not scanned");
    EXPECT_EQ (failures[1], "Test Broken: no test plugin called Test Broken");
    EXPECT_EQ (failures[2], "Test Faulty: the plugin could not start");
    host.clearLoadFailures();
    EXPECT_TRUE (host.loadFailures().isEmpty());

    EXPECT_EQ (loadFailureText (unknown, {}), "Nope: the plugin could not start");
    EXPECT_EQ (loadFailureText (unknown, "Nope crashed"), "Nope crashed");
    EXPECT_EQ (loadFailureText (unknown, "bad file"), "Nope: bad file");
}

TEST_F (HostFixture, PreloadedInstancesAreTakenByTheRackBuild)
{
    host.sampleRate = 48000.0;
    const auto ref = refTo ("Test Sine");
    const int before = testplugins::instancesCreated.load();
    for (int occurrence = 1; occurrence <= 3; ++occurrence)
        host.requestPluginLoad (ref, occurrence);
    host.requestPluginLoad (ref, 3); // already three: nothing more
    EXPECT_EQ (testplugins::instancesCreated.load() - before, 3);

    PluginRef empty;
    host.requestPluginLoad (empty, 1);
    EXPECT_EQ (testplugins::instancesCreated.load() - before, 3);

    std::vector<std::shared_ptr<Instrument>> taken;
    for (int i = 0; i < 3; ++i)
        taken.push_back (host.makeInstrument (ref, 48000.0, nullptr));
    EXPECT_EQ (testplugins::instancesCreated.load() - before, 3);
    for (auto& t : taken)
        EXPECT_NE (t, nullptr);
    EXPECT_NE (taken[0], taken[1]);

    // The cache is empty now: a fourth build loads anew, and so does another rate.
    EXPECT_NE (host.makeInstrument (ref, 48000.0, nullptr), nullptr);
    EXPECT_EQ (testplugins::instancesCreated.load() - before, 4);
    host.requestPluginLoad (ref, 1);
    EXPECT_NE (host.makeInstrument (ref, 44100.0, nullptr), nullptr);
    EXPECT_EQ (testplugins::instancesCreated.load() - before, 6);
    host.clearFileStatus(); // drops the 48000 Hz instance nobody took
    EXPECT_NE (host.makeInstrument (ref, 48000.0, nullptr), nullptr);
    EXPECT_EQ (testplugins::instancesCreated.load() - before, 7);
}

TEST_F (HostFixture, PreloadKeyFollowsIdentityStateRateAndProcess)
{
    auto a = refTo ("Test Sine");
    auto b = a;
    EXPECT_EQ (PluginHost::preloadKey (a, 44100.0), PluginHost::preloadKey (b, 44100.2));
    EXPECT_NE (PluginHost::preloadKey (a, 44100.0), PluginHost::preloadKey (b, 48000.0));
    b.separateProcess = true;
    EXPECT_NE (PluginHost::preloadKey (a, 44100.0), PluginHost::preloadKey (b, 44100.0));
    b = a;
    b.state = "x";
    EXPECT_NE (PluginHost::preloadKey (a, 44100.0), PluginHost::preloadKey (b, 44100.0));
}

TEST_F (HostFixture, MidiControlValuesReachThePluginOnceAtTheNextBlock)
{
    auto inst = std::dynamic_pointer_cast<PluginInstrument> (host.makeInstrument (refTo ("Test Sine"), 44100.0, nullptr));
    ASSERT_NE (inst, nullptr);
    auto& p = processorOf (*inst);
    std::vector<float> l (64), r (64);

    EXPECT_EQ (inst->controlValue (4103), -1);
    inst->setControlValue (4103, 1.0f);              // controller 7
    inst->setControlValue (4240, 0.5f);              // pitch wheel, channel 1
    inst->setControlValue (4224 + 2, 0.5f);          // channel pressure, channel 3
    inst->setControlValue (4096 + 1, std::nanf ("")); // NaN counts as 0
    EXPECT_EQ (inst->controlValue (4103), 127);
    EXPECT_EQ (inst->controlValue (4240), 8192);
    EXPECT_EQ (inst->controlValue (4226), 64);
    EXPECT_EQ (inst->controlValue (4097), 0);
    inst->render (l.data(), r.data(), 64, 1.0f, 1.0f);

    bool cc7 = false, wheel = false, pressure = false, cc1 = false;
    for (int i = 0; i < p.received; ++i)
    {
        const auto& m = p.messages[i];
        cc7 = cc7 || (m.isControllerOfType (7) && m.getControllerValue() == 127 && m.getChannel() == 1);
        cc1 = cc1 || (m.isControllerOfType (1) && m.getControllerValue() == 0);
        wheel = wheel || (m.isPitchWheel() && m.getPitchWheelValue() == 8192 && m.getChannel() == 1);
        pressure = pressure || (m.isChannelPressure() && m.getChannelPressureValue() == 64 && m.getChannel() == 3);
    }
    EXPECT_TRUE (cc7 && wheel && pressure && cc1);

    // The same value again sends nothing.
    const int seen = p.received;
    inst->setControlValue (4103, 1.0f);
    inst->render (l.data(), r.data(), 64, 1.0f, 1.0f);
    EXPECT_EQ (p.received, seen);

    // Other indexes are plugin parameters.
    inst->setControlValue (0, 0.8f);
    EXPECT_FLOAT_EQ (inst->getParameter (0), 0.8f);
    EXPECT_FLOAT_EQ (p.value->get(), 0.8f);
    inst->setControlValue (5, 0.1f); // no such parameter: nothing
    EXPECT_FLOAT_EQ (inst->getParameter (5), -1.0f);
}

TEST_F (HostFixture, RenderModeSwitchPreparesThePluginAgain)
{
    auto inst = std::dynamic_pointer_cast<PluginInstrument> (host.makeInstrument (refTo ("Test Sine"), 48000.0, nullptr));
    ASSERT_NE (inst, nullptr);
    auto& p = processorOf (*inst);
    EXPECT_EQ (p.prepareCount, 1);
    EXPECT_EQ (p.preparedBlock, 4096);

    inst->setRenderMode (true);
    EXPECT_TRUE (p.isNonRealtime());
    EXPECT_EQ (p.releaseCount, 1);
    EXPECT_EQ (p.prepareCount, 2);
    EXPECT_DOUBLE_EQ (p.preparedRate, 48000.0);
    EXPECT_EQ (p.preparedBlock, 4096);

    inst->setRenderMode (true); // already offline
    EXPECT_EQ (p.prepareCount, 2);
    inst->setRenderMode (false);
    EXPECT_FALSE (p.isNonRealtime());
    EXPECT_EQ (p.prepareCount, 3);

    p.throwOnState = true;
    EXPECT_FALSE (inst->captureState().has_value());
    inst->setRenderMode (true); // a crashed plugin is left alone
    EXPECT_FALSE (p.isNonRealtime());
}

TEST_F (HostFixture, CapturedStateRestoresAnotherInstance)
{
    auto ref = refTo ("Test Sine");
    auto first = std::dynamic_pointer_cast<PluginInstrument> (host.makeInstrument (ref, 44100.0, nullptr));
    first->setControlValue (0, 0.8f);
    const auto state = first->captureState();
    ASSERT_TRUE (state.has_value());

    ref.state = *state;
    auto second = host.makeInstrument (ref, 44100.0, nullptr);
    EXPECT_FLOAT_EQ (second->getParameter (0), 0.8f);

    ref.state = "not base64 at all!";
    auto third = host.makeInstrument (ref, 44100.0, nullptr);
    ASSERT_NE (third, nullptr);
    EXPECT_FLOAT_EQ (third->getParameter (0), 0.5f); // the defaults
}

TEST_F (HostFixture, FaultsMarkThePluginCrashedAndAreRecorded)
{
    struct Case
    {
        const char* what;
        std::function<void (testplugins::TestProcessor&)> arm;
        std::function<void (PluginInstrument&)> call;
    };
    const Case cases[] = {
        { "state", [] (auto& p) { p.throwOnState = true; }, [] (auto& i) { EXPECT_FALSE (i.captureState().has_value()); } },
        { "process", [] (auto& p) { p.throwOnProcess = true; },
          [] (auto& i)
          {
              std::vector<float> l (256), r (256);
              i.render (l.data(), r.data(), 256, 1.0f, 1.0f);
          } },
        { "reset", [] (auto& p) { p.throwOnReset = true; }, [] (auto& i) { i.flushReset(); } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto inst = std::dynamic_pointer_cast<PluginInstrument> (host.makeInstrument (refTo ("Test Sine"), 44100.0, nullptr));
        auto& p = processorOf (*inst);
        const int crashes = pluginCrashCount();
        c.arm (p);
        c.call (*inst);
        EXPECT_TRUE (inst->isCrashed());
        EXPECT_EQ (pluginCrashCount(), crashes + 1);
        const auto recent = recentPluginCrashes();
        ASSERT_FALSE (recent.empty());
        EXPECT_EQ (recent.back().name, "Test Sine");
        EXPECT_EQ (recent.back().code, pluginExceptionCode);

        // Dead for good: silent, no latency, no parameters, no state; nothing more is recorded.
        p.throwOnProcess = p.throwOnState = p.throwOnReset = false;
        const auto out = renderNote (*inst, 69, 960);
        EXPECT_EQ (rms (out.left), 0.0);
        EXPECT_EQ (inst->latencySamples(), 0);
        EXPECT_FLOAT_EQ (inst->getParameter (0), -1.0f);
        EXPECT_FALSE (inst->captureState().has_value());
        EXPECT_EQ (pluginCrashCount(), crashes + 1);
    }
}

TEST_F (HostFixture, CrashedEffectPassesItsInputThrough)
{
    auto fx = std::dynamic_pointer_cast<PluginEffect> (host.makeEffect (refTo ("Test Gain"), 44100.0, nullptr));
    fx->setControlValue (0, 0.0f);
    processorOf (*fx).throwOnProcess = true;
    std::vector<float> l (100, 0.3f), r (100, 0.6f);
    fx->process (l.data(), r.data(), 100, nullptr, 120.0);
    EXPECT_TRUE (fx->isCrashed());
    EXPECT_EQ (l, std::vector<float> (100, 0.3f));
    EXPECT_EQ (r, std::vector<float> (100, 0.6f));
}

TEST_F (HostFixture, FlushResetFollowsTheResetOption)
{
    for (const bool resetOnFlush : { true, false })
    {
        auto ref = refTo ("Test Gain");
        ref.resetOnFlush = resetOnFlush;
        auto fx = std::dynamic_pointer_cast<PluginEffect> (host.makeEffect (ref, 44100.0, nullptr));
        fx->flushReset();
        EXPECT_EQ (processorOf (*fx).resetCount, resetOnFlush ? 1 : 0);
    }
}

TEST (PluginCrashRing, KeepsTheLatestSixteenOldestFirst)
{
    const int before = pluginCrashCount();
    for (int i = 0; i < 17; ++i)
        recordPluginCrash ("Plugin " + std::to_string (i) + std::string (200, 'x'), i);
    EXPECT_EQ (pluginCrashCount(), before + 17);
    const auto recent = recentPluginCrashes();
    ASSERT_EQ (recent.size(), 16u);
    EXPECT_EQ (recent.front().code, 1);
    EXPECT_EQ (recent.back().code, 16);
    EXPECT_EQ (recent.back().name.size(), 127u);
    EXPECT_EQ (recent.back().name.substr (0, 10), "Plugin 16x");
}

TEST_F (HostFixture, AvailabilityNeedsAKnownPluginWithItsFile)
{
    auto missingFile = TestPluginFormat::describe ("Test Gain");
    missingFile.name = "Gone";
    missingFile.fileOrIdentifier = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("gone.vst3").getFullPathName();
    host.knownPlugins.addType (missingFile);

    EXPECT_TRUE (host.isPluginAvailable (refTo ("Test Sine")));
    EXPECT_TRUE (host.isPluginAvailable (refTo ("Test Sine").id));
    EXPECT_FALSE (host.isPluginAvailable (std::string()));
    EXPECT_FALSE (host.isPluginAvailable (std::string ("Test-Nobody-0-0")));
    EXPECT_FALSE (host.isPluginAvailable (missingFile.createIdentifierString().toStdString()));
}

TEST (PluginHostSettings, PersistentHostKeepsItsKnownList)
{
    const auto file = dataFolder().getChildFile ("plugins.xml");
    {
        PluginHost writer (true);
        writer.knownPlugins.addType (TestPluginFormat::describe ("Test Sine"));
        writer.savePluginList();
    }
    EXPECT_TRUE (file.existsAsFile());
    {
        PluginHost reader (true);
        EXPECT_TRUE (reader.isPluginAvailable (refTo ("Test Sine")));
        PluginHost transient (false);
        EXPECT_FALSE (transient.isPluginAvailable (refTo ("Test Sine")));
    }
    file.deleteFile();

    // A damaged list leaves the host empty.
    dataFolder().createDirectory();
    file.replaceWithText ("<KNOWNPLUGINS><PLUGIN name=");
    PluginHost damaged (true);
    EXPECT_EQ (damaged.knownPlugins.getNumTypes(), 0);
    file.deleteFile();
}

TEST (PluginBlockSettings, ClampBlockAndKeepRateUnlessPositive)
{
    setPluginBlockSettings (8, 0.0);
    EXPECT_EQ (pluginBlockSize(), 16);
    setPluginBlockSettings (10000, 48000.0);
    EXPECT_EQ (pluginBlockSize(), 4096);
    EXPECT_DOUBLE_EQ (pluginSampleRate(), 48000.0);
    setPluginBlockSettings (256, -1.0);
    EXPECT_EQ (pluginBlockSize(), 256);
    EXPECT_DOUBLE_EQ (pluginSampleRate(), 48000.0);
    setPluginBlockSettings (512, 44100.0);
}
