#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace kelv
{
/** One named phase of a tracked load: accumulated milliseconds and count. */
struct LoadPhase
{
    std::string name;
    double ms = 0.0;
    std::int32_t count = 0;
};

/** The texts of the current load stage and step. detail is a template with "{0}" (step text),
    "{1}" (stepDone) and "{2}" (stepTotal). */
struct LoadStatus
{
    std::string stage;
    std::string detail;
    std::string step;
    std::int32_t stepDone = 0;
    std::int32_t stepTotal = 0;
};

/** The process-wide record of a project load: progress, status texts and phase timing. Every
    function takes the tracker's own mutex; callable from any thread. */
namespace LoadTracker
{
    void start (const std::string& operation);
    void finish();
    /** Milliseconds since a reading of nowTicks(). Takes no lock. */
    double msSince (std::int64_t ticks);
    /** The monotonic clock in nanoseconds. */
    std::int64_t nowTicks();
    bool isActive();
    void addPhaseTime (const std::string& phase, double ms, std::int32_t count);
    void setStage (double from, double to, const std::string& stage, const std::string& detail);
    void setStepProgress (std::int32_t done, std::int32_t total, const std::string& step, std::int32_t shownDone = -1);
    double progress();
    LoadStatus status();
    std::string statusText (const LoadStatus& status, const std::function<std::string (const std::string&)>& translate);
    std::vector<LoadPhase> phases();
    double totalMs();
    std::string operation();
    std::string reportLines();
    std::string summary();

    /** Times a named phase from construction to destruction (count 1). */
    class ScopedPhase
    {
    public:
        explicit ScopedPhase (std::string phaseName);
        ~ScopedPhase();
        ScopedPhase (const ScopedPhase&) = delete;
        ScopedPhase& operator= (const ScopedPhase&) = delete;

    private:
        std::string name;
        std::int64_t startTicks;
    };
} // namespace LoadTracker

namespace loadtrace
{
    /** The volume root of a path: "D:\", "\\server\share\" (lower case), "/Volumes/", or empty. */
    std::string volumeRootOf (const std::string& path);
    inline std::string rootOf (const std::string& path) { return volumeRootOf (path); }

    /** Remembers, during one import, whether the volume of a path is reachable, so that many
        files on a missing drive are refused after one probe. */
    class RootProbe
    {
    public:
        explicit RootProbe (std::function<bool (const std::string& root)> probeFn);

        bool allows (const std::string& path);
        bool check (const std::string& path) { return allows (path); }
        std::vector<std::string> unavailableRoots();
        std::vector<std::string> missingRoots() { return unavailableRoots(); }

        std::function<bool (const std::string&)> probe;
        std::map<std::string, bool> roots;
        std::mutex lock;
        std::int32_t probed = 0;
        std::int32_t skipped = 0;
    };
} // namespace loadtrace
} // namespace kelv
