// How many processors the process may use, for the worker pools and build helpers.
#include "engine/platform/ProcessorCount.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <fstream>
#include <sched.h>
#include <string>
#include <thread>

namespace kelv
{
int cgroupProcessorLimit (std::string_view text) noexcept
{
    const auto skipSpaces = [&text]
    {
        while (! text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\n'))
            text.remove_prefix (1);
    };
    const auto readNumber = [&text] (long long& out)
    {
        const auto r = std::from_chars (text.data(), text.data() + text.size(), out);
        if (r.ec != std::errc() || r.ptr == text.data())
            return false;
        text.remove_prefix ((size_t) (r.ptr - text.data()));
        return true;
    };
    skipSpaces();
    long long quota = 0, period = 0;
    if (! readNumber (quota))
        return 0; // "max" or unreadable: no limit
    skipSpaces();
    if (! readNumber (period))
        period = 100000; // the kernel's default period when only the quota is written
    if (quota <= 0 || period <= 0)
        return 0;
    return (int) std::clamp (quota / period + (quota % period != 0 ? 1 : 0), 1LL, 1LL << 20);
}

namespace
{
int envWorkerCount (const char* env) { return std::clamp (std::atoi (env), 0, 31); }
} // namespace

int allowedProcessorCount()
{
    int count = 0;
    cpu_set_t set;
    CPU_ZERO (&set);
    if (sched_getaffinity (0, sizeof (set), &set) == 0)
        count = CPU_COUNT (&set);
    if (count < 1)
        count = (int) std::thread::hardware_concurrency();

    std::ifstream file ("/sys/fs/cgroup/cpu.max");
    std::string line;
    if (file && std::getline (file, line))
        if (const int limit = cgroupProcessorLimit (line); limit > 0)
            count = std::min (count, limit);
    return std::max (1, count);
}

int renderWorkerCount (const char* env, int allowedProcessors)
{
    if (env != nullptr && *env != 0)
        return envWorkerCount (env);
    return std::clamp (allowedProcessors - 2, 0, 7);
}

int offlineRenderWorkerCount (const char* env, int allowedProcessors)
{
    if (env != nullptr && *env != 0)
        return envWorkerCount (env);
    return std::clamp (allowedProcessors - 1, 0, 63);
}
} // namespace kelv
