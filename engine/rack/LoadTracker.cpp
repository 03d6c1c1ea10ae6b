#include "engine/rack/LoadTracker.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace kelv
{
namespace
{
struct TrackerState
{
    std::mutex mutex;
    std::string operation;
    bool active = false;
    std::int64_t startTicks = 0;
    double totalMs = -1.0;
    std::vector<LoadPhase> phases;
    double progress = 0.0;
    double windowFrom = 0.0;
    double windowTo = 1.0;
    LoadStatus status;
};

TrackerState& tracker()
{
    static TrackerState state;
    return state;
}

std::string formatMs (double ms)
{
    char buf[64];
    std::snprintf (buf, sizeof (buf), "%.0f", ms);
    return buf;
}

double totalMsLocked (const TrackerState& t)
{
    if (t.totalMs >= 0.0)
        return t.totalMs;
    if (t.active)
        return LoadTracker::msSince (t.startTicks);
    return 0.0;
}
} // namespace

namespace LoadTracker
{
std::int64_t nowTicks()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds> (std::chrono::steady_clock::now().time_since_epoch()).count();
}

double msSince (std::int64_t ticks)
{
    return (double) (nowTicks() - ticks) / 1e6;
}

void start (const std::string& name)
{
    auto& t = tracker();
    std::lock_guard<std::mutex> lock (t.mutex);
    t.operation = name;
    t.active = true;
    t.startTicks = nowTicks();
    t.totalMs = -1.0;
    t.phases.clear();
    t.progress = 0.0;
    t.windowFrom = 0.0;
    t.windowTo = 1.0;
    t.status = {};
}

void finish()
{
    auto& t = tracker();
    std::lock_guard<std::mutex> lock (t.mutex);
    if (! t.active)
        return;
    t.active = false;
    t.totalMs = msSince (t.startTicks);
    t.progress = 1.0;
}

bool isActive()
{
    auto& t = tracker();
    std::lock_guard<std::mutex> lock (t.mutex);
    return t.active;
}

void addPhaseTime (const std::string& phase, double ms, std::int32_t count)
{
    auto& t = tracker();
    std::lock_guard<std::mutex> lock (t.mutex);
    auto it = std::find_if (t.phases.begin(), t.phases.end(), [&] (const LoadPhase& p) { return p.name == phase; });
    if (it == t.phases.end())
    {
        t.phases.push_back ({ phase, 0.0, 0 });
        it = t.phases.end() - 1;
    }
    it->ms += ms;
    it->count += count;
}

void setStage (double from, double to, const std::string& stage, const std::string& detail)
{
    auto& t = tracker();
    std::lock_guard<std::mutex> lock (t.mutex);
    t.windowFrom = std::clamp (from, 0.0, 1.0);
    t.windowTo = std::clamp (std::max (to, from), 0.0, 1.0);
    t.progress = std::max (t.progress, std::max (0.0, t.windowFrom));
    t.status.stage = stage;
    t.status.detail = detail;
    t.status.step.clear();
    t.status.stepDone = 0;
    t.status.stepTotal = 0;
}

void setStepProgress (std::int32_t done, std::int32_t total, const std::string& step, std::int32_t shownDone)
{
    auto& t = tracker();
    std::lock_guard<std::mutex> lock (t.mutex);
    double fraction = total < 1 ? 0.0 : (double) done / (double) total;
    if (! (fraction >= 0.0))
        fraction = 0.0;
    fraction = std::min (fraction, 1.0);
    const double p = std::clamp (t.windowFrom + (t.windowTo - t.windowFrom) * fraction, 0.0, 1.0);
    t.progress = std::max (t.progress, p);
    if (! step.empty())
    {
        t.status.step = step;
        t.status.stepDone = shownDone >= 0 ? shownDone : done;
        t.status.stepTotal = total;
    }
}

double progress()
{
    auto& t = tracker();
    std::lock_guard<std::mutex> lock (t.mutex);
    return t.progress;
}

LoadStatus status()
{
    auto& t = tracker();
    std::lock_guard<std::mutex> lock (t.mutex);
    return t.status;
}

std::string statusText (const LoadStatus& s, const std::function<std::string (const std::string&)>& translate)
{
    if (! s.step.empty() && ! s.detail.empty())
    {
        const auto templ = translate ? translate (s.detail) : s.detail;
        std::string out;
        for (size_t i = 0; i < templ.size(); ++i)
        {
            if (templ[i] == '{' && i + 2 < templ.size() && templ[i + 2] == '}' && templ[i + 1] >= '0' && templ[i + 1] <= '2')
            {
                const char d = templ[i + 1];
                out += d == '0' ? s.step : std::to_string (d == '1' ? s.stepDone : s.stepTotal);
                i += 2;
                continue;
            }
            out += templ[i];
        }
        return out;
    }
    return translate ? translate (s.stage) : s.stage;
}

std::vector<LoadPhase> phases()
{
    auto& t = tracker();
    std::lock_guard<std::mutex> lock (t.mutex);
    return t.phases;
}

double totalMs()
{
    auto& t = tracker();
    std::lock_guard<std::mutex> lock (t.mutex);
    return totalMsLocked (t);
}

std::string operation()
{
    auto& t = tracker();
    std::lock_guard<std::mutex> lock (t.mutex);
    return t.operation;
}

std::string reportLines()
{
    auto& t = tracker();
    std::lock_guard<std::mutex> lock (t.mutex);
    std::string out = "load_total_ms=" + formatMs (totalMsLocked (t)) + "\n";
    for (const auto& p : t.phases)
    {
        out += "load_" + p.name + "_ms=" + formatMs (p.ms) + "\n";
        out += "load_" + p.name + "_count=" + std::to_string (p.count) + "\n";
    }
    return out;
}

std::string summary()
{
    auto& t = tracker();
    std::lock_guard<std::mutex> lock (t.mutex);
    auto sorted = t.phases;
    std::stable_sort (sorted.begin(), sorted.end(), [] (const LoadPhase& a, const LoadPhase& b) { return a.ms > b.ms; });
    std::string out = "open: " + t.operation + "\ntotal: " + formatMs (totalMsLocked (t)) + " ms\n";
    for (const auto& p : sorted)
    {
        char buf[256];
        std::snprintf (buf, sizeof (buf), "  %-28s %9.0f ms  x%d\n", p.name.c_str(), p.ms, (int) p.count);
        out += buf;
    }
    return out;
}

ScopedPhase::ScopedPhase (std::string phaseName)
    : name (std::move (phaseName)), startTicks (nowTicks())
{
}

ScopedPhase::~ScopedPhase()
{
    addPhaseTime (name, msSince (startTicks), 1);
}
} // namespace LoadTracker

namespace loadtrace
{
std::string volumeRootOf (const std::string& path)
{
    std::string p = path;
    std::replace (p.begin(), p.end(), '/', '\\');
    const auto isLetter = [] (char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };

    if (p.size() >= 2 && p[1] == ':' && isLetter (p[0]))
    {
        std::string root (1, (char) (p[0] >= 'a' && p[0] <= 'z' ? p[0] - 32 : p[0]));
        return root + ":\\";
    }

    if (p.size() > 2 && p[0] == '\\' && p[1] == '\\' && p[2] != '.' && p[2] != '?')
    {
        const auto serverEnd = p.find ('\\', 2);
        if (serverEnd == std::string::npos || serverEnd == 2)
            return {};
        const auto shareEnd = p.find ('\\', serverEnd + 1);
        std::string root;
        if (shareEnd == std::string::npos)
        {
            if (serverEnd + 1 >= p.size())
                return {};
            root = p + "\\";
        }
        else
        {
            if (shareEnd == serverEnd + 1)
                return {};
            root = p.substr (0, shareEnd + 1);
        }
        for (auto& c : root)
            if (c >= 'A' && c <= 'Z')
                c = (char) (c + 32);
        return root;
    }

    if (! path.empty() && path[0] == '/')
    {
        const auto next = path.find ('/', 1);
        return next == std::string::npos ? std::string ("/") : path.substr (0, next + 1);
    }
    return {};
}

RootProbe::RootProbe (std::function<bool (const std::string&)> probeFn)
    : probe (std::move (probeFn))
{
}

bool RootProbe::allows (const std::string& path)
{
    const auto root = volumeRootOf (path);
    if (root.empty() || ! probe)
        return true;
    {
        std::lock_guard<std::mutex> l (lock);
        const auto it = roots.find (root);
        if (it != roots.end())
        {
            if (! it->second)
                ++skipped;
            return it->second;
        }
    }
    const bool result = probe (root);
    std::lock_guard<std::mutex> l (lock);
    const auto [it, inserted] = roots.emplace (root, result);
    if (inserted)
        ++probed;
    else if (! it->second)
        ++skipped;
    return it->second;
}

std::vector<std::string> RootProbe::unavailableRoots()
{
    std::lock_guard<std::mutex> l (lock);
    std::vector<std::string> out;
    for (const auto& [root, ok] : roots)
        if (! ok)
            out.push_back (root);
    return out;
}
} // namespace loadtrace
} // namespace kelv
