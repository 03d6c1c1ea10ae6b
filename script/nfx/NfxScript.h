#pragma once

#include "script/nfx/ScriptInfo.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kelv::nfx
{
class Processor;
}

// The Script note effect: a user's Python script run on the notes of a channel. The audio thread
// hands each block to the Python thread through a ring of preallocated frames and never waits
// for it beyond a short, bounded time while rendering in real time.
namespace kelv::nfx::script
{
/** A running script as its editor sees it; every operation is for the message thread. */
class Monitor
{
public:
    virtual ~Monitor() = default;
    virtual std::string log() = 0;
    /** Goes up on every change of the log or the status. */
    virtual std::uint64_t version() = 0;
    virtual void clearLog() = 0;
    /** Empty after a good compilation; else the compilation error, or after a fatal error a text
        that begins with "Stopped: ". */
    virtual std::string status() = 0;
    virtual Values values() = 0;
    virtual std::vector<float> outputs() = 0;
    /** Compiles the preset again, keeping the current values of controls of the same name. */
    virtual void restart() = 0;
};

/** The processor of a Script channel (message thread); returned even when the payload does not
    decode, idle until an update succeeds. */
std::unique_ptr<Processor> makeProcessor (const std::vector<std::uint8_t>& payload);

/** The running script registered under the channel's tag; empty when it is gone. */
std::shared_ptr<Monitor> findMonitor (std::uint32_t tag);
} // namespace kelv::nfx::script
