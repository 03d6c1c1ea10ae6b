#pragma once

#include <cstdint>

namespace kelv::warmup
{
/** How long hosted plugins are warmed up before an export (seconds). */
struct Settings
{
    double minAudioSeconds = 1.0;
    double minWallSeconds = 1.0;
    double stableSeconds = 0.3;
    double maxWallSeconds = 10.0;
};

/** What a warm-up did; all zero when nothing was warmed up. */
struct Result
{
    std::int32_t blocks = 0;
    double audioSeconds = 0.0;
    double wallSeconds = 0.0;
    std::int32_t changes = 0;
    bool timedOut = false;
    bool cancelled = false;
};
} // namespace kelv::warmup
