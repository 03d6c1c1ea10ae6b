#pragma once

#include <atomic>

namespace kelv
{
/** The transport values a followed MIDI clock steers: whether it plays, where it stands (ticks)
    and the tempo it imposes (0 = none). The engine's transport record is one of these, so the
    sync service needs nothing else of the engine. */
struct SyncTransport
{
    std::atomic<bool> playing { false };
    std::atomic<double> position { 0.0 };
    std::atomic<double> tempoOverride { 0.0 };
};
} // namespace kelv
