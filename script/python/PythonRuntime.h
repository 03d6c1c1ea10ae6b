#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

struct _object; // the interpreter's object type, for the callers that build modules of their own

// Every Python script of the program runs on one Python thread, in one of sixteen interpreter
// slots (0 the default, 1..15 for scripts). Scripts are untrusted: each slot sees a reduced set
// of builtins, imports only allowed modules, cannot reach files, processes, the network or the
// environment, and runs under a time budget that a watchdog enforces and a memory budget that
// the allocation functions enforce.
namespace kelv::python
{
/** Something polled on the Python thread after every wake (see `watch`). */
class Service
{
public:
    virtual ~Service() = default;
    virtual void poll() = 0;
};

/** Runs the job on the Python thread and returns when it has finished; on the Python thread
    itself it runs the job at once. The job must not throw. */
void runSync (const std::function<void()>& job);

/** Wakes the Python thread once to run queued jobs and poll the watched services. Neither locks
    nor allocates once the runtime exists: usable from the audio thread. */
void post() noexcept;

void watch (Service* service);
/** When this returns the service is not being polled and will not be again. */
void unwatch (Service* service);

// Python thread only (inside a `runSync` job or a `poll`):

/** Takes the lowest free slot among 1..15, resets and prepares it and makes it current; -1 when
    all fifteen are in use. */
int acquireVm();
void releaseVm (int slot);
void switchVm (int index);
int currentVm();
/** Prepares the current slot's interpreter afresh. */
void initVm();
/** Print output of the current slot; empty drops it. */
void setOutput (std::function<void (const std::string&)> sink);
/** The pending error's text (with its traceback), or the memory text after the memory budget
    was passed; clears the error. "error" when none is pending. */
std::string takeError();

/** Runs source text in the current slot's main module; false on failure (the error stays
    pending for `takeError`). Source that reaches for what scripts may not touch is refused
    before it runs. */
bool execute (const std::string& source, const char* fileName);

/** Lets scripts import a module that the program made (by name, created inside a job). */
void allowModule (const std::string& name);

/** A new, empty module that scripts of the current slot import by this name (replacing an earlier
    one); its code sees the slot's builtins. It lives until the slot is reset. Borrowed. */
_object* addModule (const std::string& name);
/** The current slot's module of this name made by `addModule`; null when there is none. Borrowed. */
_object* findModule (const std::string& name);
/** Runs trusted source of the program in a module made by `addModule`; false on failure (the
    error stays pending for `takeError`). */
bool executeIn (_object* module, const std::string& source, const char* fileName);
/** The global names of the current slot's main module. Borrowed. */
_object* mainGlobals();

/** Arms (ms > 0) or disarms the time budget of the script about to run; clears both flags. */
void setBudget (double ms);

/** Bytes held by the interpreter, across all slots. */
std::uint64_t usedBytes() noexcept;
constexpr std::uint64_t memoryBudget = 805306368; // 768 MB
extern std::atomic<std::int32_t> stopFlag;
extern std::atomic<std::int32_t> memoryFlag;

/** Thread id of the Python thread (0 before it started); for tests and checks. */
bool onPythonThread() noexcept;
} // namespace kelv::python
