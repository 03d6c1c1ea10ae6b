#pragma once

#include <string_view>

namespace kelv
{
/** The whole processors a cgroup v2 CPU quota allows ("<quota> <period>" as in cpu.max, quota
    divided by period and rounded up), or 0 when the text sets no limit ("max ...") or does not
    parse. */
int cgroupProcessorLimit (std::string_view cpuMax) noexcept;

/** The processors this process may run on: its CPU affinity mask, lowered by the cgroup CPU
    quota of /sys/fs/cgroup/cpu.max when there is one; at least 1. Asks the system on every call
    (a few microseconds), so it follows affinity changes. */
int allowedProcessorCount();

/** Render worker threads for the device callback: "KELV_WORKERS" when set (clamped 0..31), else
    the allowed processors minus 2, clamped 0..7. */
int renderWorkerCount (const char* envValue, int allowedProcessors);

/** Worker threads for offline renders, which may use every allowed processor but one (the
    rendering thread takes part in every batch): "KELV_WORKERS" when set, as for the device,
    else the allowed processors minus 1, at most 63. */
int offlineRenderWorkerCount (const char* envValue, int allowedProcessors);
} // namespace kelv
