#include "engine/rack/ModuleWarmUp.h"

#include <gtest/gtest.h>

#include <mutex>
#include <thread>

using kelv::modulewarm::Registry;

TEST (ModuleWarmUp, StatesAcrossFailureAbandonAndPrune)
{
    double now = 100.0;
    bool succeed = false;
    int calls = 0;
    Registry reg ([&] (const std::string&) { ++calls; return succeed; }, [&] { return now; }, 0);
    EXPECT_EQ (reg.warmUp ("a.vst3"), 3);
    EXPECT_EQ (reg.warmUp ("a.vst3"), 3);
    EXPECT_EQ (calls, 1);
    reg.prune();
    succeed = true;
    EXPECT_EQ (reg.warmUp ("a.vst3"), 2);
    EXPECT_EQ (calls, 2);

    Registry thrower ([] (const std::string&) -> bool { throw 1; }, [&] { return now; }, 0);
    EXPECT_EQ (thrower.warmUp ("x"), 3);
}

TEST (ModuleWarmUp, StatusNamesTheLongestRunningModule)
{
    double now = 100.0;
    Registry reg ([] (const std::string&) { return true; }, [&] { return now; }, 0);
    EXPECT_EQ (reg.status().module, "");
    EXPECT_EQ (reg.status().running, 0);
    EXPECT_EQ (kelv::warmUpStatusText (reg.status()), "");

    // A warm-up that never returns while the test looks at it: run it threaded on a gate.
    std::mutex gate;
    gate.lock();
    Registry slow ([&] (const std::string&) { std::lock_guard<std::mutex> l (gate); return true; }, [&] { return now; }, 1);
    now = 91.0;
    EXPECT_EQ (slow.warmUp ("b"), 1);
    now = 97.0;
    EXPECT_EQ (slow.warmUp ("a"), 1);
    EXPECT_EQ (slow.warmUp ("a"), 1);
    now = 100.0;
    const auto s = slow.status();
    EXPECT_EQ (s.module, "b");
    EXPECT_EQ (s.running, 2);
    EXPECT_NE (kelv::warmUpStatusText (s).find ("slow to start"), std::string::npos);
    gate.unlock();
    while (slow.state ("a") == 1 || slow.state ("b") == 1)
        std::this_thread::yield();
    EXPECT_EQ (slow.state ("a"), 2);
}

TEST (ModuleWarmUp, AbandonedWhileLoading)
{
    Registry* self = nullptr;
    bool ok = true;
    Registry reg ([&] (const std::string&) { self->abandonRunning(); return ok; }, [] { return 1.0; }, 0);
    self = &reg;
    EXPECT_EQ (reg.warmUp ("a"), 4);
    EXPECT_TRUE (reg.isAbandoned ("a"));
    reg.prune();
    EXPECT_EQ (reg.state ("a"), 2);
    ok = false;
    EXPECT_EQ (reg.warmUp ("b"), 3);
}

TEST (ModuleWarmUp, ModuleNames)
{
    using namespace kelv::modulewarm;
    EXPECT_TRUE (isWaveShellModule ("VST3", "C:\\Program Files\\Common Files\\VST3\\WaveShell1-VST3 14.12_x64.vst3"));
    EXPECT_FALSE (isWaveShellModule ("VST", "WaveShell1-VST3 14.12_x64.vst3"));
    EXPECT_FALSE (isWaveShellModule ("VST3", "waveshell.dll"));
    EXPECT_EQ (moduleDisplayName ("C:/x/WaveShell1-VST3 14.12_x64.vst3"), "WaveShell1-VST3 14.12");
    EXPECT_EQ (moduleDisplayName (".hidden"), ".hidden");
}
