// The embedded interpreter lives on one thread that keeps the interpreter lock for its whole
// life; no other thread ever touches the interpreter, so nothing else needs that lock.
#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include "script/python/PythonRuntime.h"
#include "script/python/PythonSandbox.h"

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <malloc.h>
#include <mutex>
#include <pthread.h>
#include <semaphore>
#include <thread>
#include <vector>

namespace kelv::python
{
std::atomic<std::int32_t> stopFlag { 0 };
std::atomic<std::int32_t> memoryFlag { 0 };

namespace
{
std::atomic<std::int64_t> heldBytes { 0 };

std::int64_t steadyNow()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds> (std::chrono::steady_clock::now().time_since_epoch()).count();
}

// ---- memory budget ----------------------------------------------------------------------

/** Whether an allocation of n more bytes may go ahead; past the budget it stops the script, past
    twice the budget it is refused. */
bool admit (size_t n)
{
    const auto t = (std::uint64_t) std::max<std::int64_t> (heldBytes.load (std::memory_order_relaxed), 0) + n;
    if (t > memoryBudget)
    {
        memoryFlag.store (1);
        stopFlag.store (1);
        if (t > 2 * memoryBudget)
            return false;
    }
    return true;
}

void* countedMalloc (void*, size_t n)
{
    if (! admit (n))
        return nullptr;
    void* p = std::malloc (n > 0 ? n : 1);
    if (p != nullptr)
        heldBytes.fetch_add ((std::int64_t) malloc_usable_size (p), std::memory_order_relaxed);
    return p;
}

void* countedCalloc (void*, size_t count, size_t size)
{
    if (size != 0 && count > SIZE_MAX / size)
        return nullptr;
    if (! admit (count * size))
        return nullptr;
    void* p = std::calloc (count > 0 ? count : 1, size > 0 ? size : 1);
    if (p != nullptr)
        heldBytes.fetch_add ((std::int64_t) malloc_usable_size (p), std::memory_order_relaxed);
    return p;
}

void* countedRealloc (void* ctx, void* p, size_t n)
{
    if (p == nullptr)
        return countedMalloc (ctx, n);
    const auto old = malloc_usable_size (p);
    if (n > old && ! admit (n - old)) // a shrinking reallocation is never refused
        return nullptr;
    void* q = std::realloc (p, n > 0 ? n : 1);
    if (q != nullptr)
        heldBytes.fetch_add ((std::int64_t) malloc_usable_size (q) - (std::int64_t) old, std::memory_order_relaxed);
    return q;
}

void countedFree (void*, void* p)
{
    if (p == nullptr)
        return;
    heldBytes.fetch_sub ((std::int64_t) malloc_usable_size (p), std::memory_order_relaxed);
    std::free (p);
}

// ---- the runtime ------------------------------------------------------------------------

struct Dispatcher
{
    Dispatcher()
    {
        pythonThread = std::thread ([this] { pythonThreadMain(); });
        watchdogThread = std::thread ([this] { watchdogMain(); });
    }

    ~Dispatcher()
    {
        stopping.store (true);
        wake.release();
        {
            std::lock_guard<std::mutex> lock (watchdogMutex);
        }
        watchdogWake.notify_all();
        // A script stuck in a native call cannot be waited for: its threads end with the process.
        const bool stuck = busy.load();
        for (auto* t : { &pythonThread, &watchdogThread })
            if (t->joinable())
                stuck ? t->detach() : t->join();
        // The interpreter is left as it is: finalising it at exit could run script code.
    }

    std::int64_t pythonCpuTime() const
    {
        if (! handleValid.load())
            return -1;
        timespec ts {};
        if (clock_gettime (cpuClock, &ts) != 0)
            return -1;
        return (std::int64_t) ts.tv_sec * 1000000000 + ts.tv_nsec;
    }

    void pythonThreadMain();
    void watchdogMain();
    void interrupt (std::uint64_t generation);
    void drainAndPoll();

    std::thread pythonThread, watchdogThread;
    std::counting_semaphore<2147483647> wake { 0 };
    std::atomic<bool> stopping { false };
    std::mutex queueMutex;
    std::deque<std::function<void()>> jobs;
    std::mutex watchedMutex;
    std::vector<Service*> watched;
    std::atomic<std::int64_t> wallDeadline { 0 }, cpuDeadline { -1 };
    clockid_t cpuClock {};
    std::atomic<bool> handleValid { false };
    std::mutex watchdogMutex;
    std::condition_variable watchdogWake;
    std::atomic<std::thread::id> pythonThreadId {};
    std::atomic<unsigned long> interpreterThread { 0 };
    std::atomic<std::uint64_t> budgetGeneration { 0 };
    std::atomic<bool> busy { false };
};

Dispatcher& dispatcher()
{
    static Dispatcher d;
    return d;
}

void Dispatcher::pythonThreadMain()
{
    if (pthread_getcpuclockid (pthread_self(), &cpuClock) == 0)
        handleValid.store (true);
    pythonThreadId.store (std::this_thread::get_id());

    PyPreConfig pre;
    PyPreConfig_InitIsolatedConfig (&pre);
    pre.allocator = PYMEM_ALLOCATOR_MALLOC;
    pre.utf8_mode = 1;
    Py_PreInitialize (&pre);
    PyMemAllocatorEx counted { nullptr, countedMalloc, countedCalloc, countedRealloc, countedFree };
    for (auto domain : { PYMEM_DOMAIN_RAW, PYMEM_DOMAIN_MEM, PYMEM_DOMAIN_OBJ })
        PyMem_SetAllocator (domain, &counted);
    sandbox::installAuditHook();

    PyConfig config;
    PyConfig_InitIsolatedConfig (&config);
    config.site_import = 0;
    config.install_signal_handlers = 0;
    config.write_bytecode = 0;
    config.buffered_stdio = 0;
    config.parse_argv = 0;
    Py_InitializeFromConfig (&config);
    PyConfig_Clear (&config);

    sandbox::prepareProcess();
    switchVm (0);
    initVm();
    interpreterThread.store (PyThread_get_thread_ident());

    while (! stopping.load())
    {
        // The interpreter lock is let go only while idle, so that the watchdog can always reach
        // a script that runs.
        PyThreadState* state = PyEval_SaveThread();
        wake.acquire();
        if (stopping.load())
            break; // the lock stays free, so a watchdog waiting for it is never stranded
        PyEval_RestoreThread (state);
        busy.store (true);
        drainAndPoll();
        busy.store (false);
    }
}

void Dispatcher::drainAndPoll()
{
    for (;;)
    {
        std::function<void()> job;
        {
            std::lock_guard<std::mutex> lock (queueMutex);
            if (jobs.empty())
                break;
            job = std::move (jobs.front());
            jobs.pop_front();
        }
        job();
    }
    std::lock_guard<std::mutex> lock (watchedMutex);
    for (auto* s : watched)
        s->poll();
}

void Dispatcher::watchdogMain()
{
    std::unique_lock<std::mutex> lock (watchdogMutex);
    while (! stopping.load())
    {
        watchdogWake.wait_for (lock, std::chrono::milliseconds (10));
        if (wallDeadline.load() == 0)
            continue;
        const auto cpuLimit = cpuDeadline.load();
        const auto cpu = pythonCpuTime();
        if ((cpu >= 0 && cpuLimit >= 0 && cpu > cpuLimit) || steadyNow() > wallDeadline.load())
        {
            stopFlag.store (1);
            wallDeadline.exchange (0); // one budget fires once
            const auto generation = budgetGeneration.load();
            lock.unlock();
            interrupt (generation);
            lock.lock();
        }
    }
}

void Dispatcher::interrupt (std::uint64_t generation)
{
    // The stop check runs on each new line; a loop that never leaves its line is reached through
    // an exception raised into the Python thread at its next instruction. Taking the lock waits
    // for that instruction; a native call that never returns is out of reach.
    if (stopping.load())
        return;
    PyGILState_STATE gil = PyGILState_Ensure();
    if (generation == budgetGeneration.load() && busy.load() && stopFlag.load() != 0)
        PyThreadState_SetAsyncExc (interpreterThread.load(), PyExc_TimeoutError);
    PyGILState_Release (gil);
}
} // namespace

void runSync (const std::function<void()>& job)
{
    auto& d = dispatcher();
    if (std::this_thread::get_id() == d.pythonThreadId.load())
    {
        job();
        return;
    }
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    {
        std::lock_guard<std::mutex> lock (d.queueMutex);
        d.jobs.emplace_back ([&]
        {
            job();
            std::lock_guard<std::mutex> l (mutex);
            finished = true;
            done.notify_all();
        });
    }
    d.wake.release();
    std::unique_lock<std::mutex> lock (mutex);
    done.wait (lock, [&] { return finished; });
}

void post() noexcept
{
    dispatcher().wake.release();
}

void watch (Service* service)
{
    auto& d = dispatcher();
    std::lock_guard<std::mutex> lock (d.watchedMutex);
    if (std::find (d.watched.begin(), d.watched.end(), service) == d.watched.end())
        d.watched.push_back (service);
}

void unwatch (Service* service)
{
    auto& d = dispatcher();
    std::lock_guard<std::mutex> lock (d.watchedMutex);
    d.watched.erase (std::remove (d.watched.begin(), d.watched.end(), service), d.watched.end());
}

void setBudget (double ms)
{
    auto& d = dispatcher();
    // Under the watchdog's lock, so that a budget it found spent cannot stop the next script;
    // a stop it already raised into the thread and that was not taken yet is dropped.
    std::unique_lock<std::mutex> lock (d.watchdogMutex);
    d.budgetGeneration.fetch_add (1);
    if (ms > 0)
    {
        const auto cpu = d.pythonCpuTime();
        const auto budget = (std::int64_t) (ms * 1000000.0);
        d.cpuDeadline.exchange (cpu >= 0 ? cpu + budget : -1);
        d.wallDeadline.exchange (steadyNow() + (cpu >= 0 ? 4 * budget : budget));
    }
    else
    {
        d.wallDeadline.exchange (0);
    }
    stopFlag.store (0);
    memoryFlag.store (0);
    lock.unlock();
    if (d.pythonThreadId.load() == std::this_thread::get_id())
        sandbox::settlePendingStop();
}

std::uint64_t usedBytes() noexcept
{
    return (std::uint64_t) std::max<std::int64_t> (heldBytes.load(), 0);
}

bool onPythonThread() noexcept
{
    return std::this_thread::get_id() == dispatcher().pythonThreadId.load();
}
} // namespace kelv::python
