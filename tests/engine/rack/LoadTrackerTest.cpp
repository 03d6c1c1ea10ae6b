#include "engine/rack/LoadTracker.h"

#include <gtest/gtest.h>

namespace lt = kelv::LoadTracker;

TEST (LoadTracker, ProgressWindowsNeverGoBack)
{
    lt::start ("song.kelv");
    lt::setStage (0.5, 0.2, "Reading", "");
    EXPECT_DOUBLE_EQ (lt::progress(), 0.5);
    lt::setStage (0.0, 1.0, "Loading", "{0} ({1}/{2})");
    lt::setStepProgress (3, 0, "", -1);
    EXPECT_DOUBLE_EQ (lt::progress(), 0.5);
    lt::setStepProgress (5, 4, "", -1);
    EXPECT_DOUBLE_EQ (lt::progress(), 1.0);
    lt::setStage (0.2, 0.3, "Later", "");
    lt::setStepProgress (1, 2, "x", -1);
    EXPECT_DOUBLE_EQ (lt::progress(), 1.0);
    lt::finish();
    EXPECT_FALSE (lt::isActive());
}

TEST (LoadTracker, StatusTextFillsOnlyExactPlaceholders)
{
    kelv::LoadStatus s;
    s.stage = "Loading samples";
    s.detail = "{0} ({1}/{2})";
    s.step = "kick.wav";
    s.stepDone = 3;
    s.stepTotal = 10;
    EXPECT_EQ (lt::statusText (s, {}), "kick.wav (3/10)");
    s.detail = "{3} {0";
    EXPECT_EQ (lt::statusText (s, {}), "{3} {0");
    s.step.clear();
    EXPECT_EQ (lt::statusText (s, [] (const std::string& t) { return "[" + t + "]"; }), "[Loading samples]");
}

TEST (LoadTracker, PhasesReportAndSummary)
{
    lt::start ("demo");
    lt::addPhaseTime ("import", 1234.4, 1);
    lt::addPhaseTime ("pdc", 10.0, 2);
    {
        lt::ScopedPhase phase ("pdc");
    }
    lt::finish();
    const auto phases = lt::phases();
    ASSERT_EQ (phases.size(), 2u);
    EXPECT_EQ (phases[1].count, 3);
    const auto report = lt::reportLines();
    EXPECT_NE (report.find ("load_import_ms=1234\nload_import_count=1\n"), std::string::npos);
    EXPECT_EQ (report.rfind ("load_total_ms=", 0), 0u);
    const auto summary = lt::summary();
    EXPECT_EQ (summary.rfind ("open: demo\ntotal: ", 0), 0u);
    EXPECT_LT (summary.find ("import"), summary.find ("pdc"));
}

TEST (LoadTracker, VolumeRoots)
{
    using kelv::loadtrace::volumeRootOf;
    EXPECT_EQ (volumeRootOf ("d:/Samples/kick.wav"), "D:\\");
    EXPECT_EQ (volumeRootOf ("\\\\NAS\\Audio\\x.wav"), "\\\\nas\\audio\\");
    EXPECT_EQ (volumeRootOf ("\\\\NAS"), "");
    EXPECT_EQ (volumeRootOf ("relative/x.wav"), "");
    EXPECT_EQ (volumeRootOf ("/Volumes/Disk/x.wav"), "/Volumes/");
    EXPECT_EQ (volumeRootOf (""), "");
}

TEST (LoadTracker, RootProbeAsksOncePerRoot)
{
    int calls = 0;
    kelv::loadtrace::RootProbe probe ([&] (const std::string& root) { ++calls; return root != "E:\\"; });
    EXPECT_FALSE (probe.allows ("e:/a.wav"));
    EXPECT_FALSE (probe.allows ("E:\\b.wav"));
    EXPECT_TRUE (probe.allows ("c:/a.wav"));
    EXPECT_TRUE (probe.allows ("rel.wav"));
    EXPECT_EQ (calls, 2);
    EXPECT_EQ (probe.probed, 2);
    EXPECT_EQ (probe.skipped, 1);
    EXPECT_EQ (probe.unavailableRoots(), std::vector<std::string> { "E:\\" });
}
