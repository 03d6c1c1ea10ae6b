#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace kelv
{
/** Runs batches of short indexed jobs on a fixed set of real-time worker threads; the calling
    (audio) thread takes part in every batch. A batch is published with one atomic exchange,
    workers claim indexes with one atomic add each, spin for the idle spin time between batches
    and sleep on a semaphore otherwise. The caller wakes at most two sleepers; each woken worker
    wakes up to two more while work is left, so no thread pays for every wake. run() allocates
    nothing and takes no lock. */
class WorkerPool
{
public:
    using JobFn = void (*) (void* userData, int index);

    /** Starts threadCount threads (0 allowed: every batch then runs on the caller). Each thread
        calls threadStart once before it waits for work. Throws std::system_error when a thread
        cannot be created. */
    WorkerPool (int threadCount, std::function<void()> threadStart = {});
    ~WorkerPool();

    WorkerPool (const WorkerPool&) = delete;
    WorkerPool& operator= (const WorkerPool&) = delete;

    /** Runs job (userData, i) for i in 0..count-1 and returns when all have finished. One batch
        at a time, from one caller. */
    void run (int count, void* userData, JobFn job) noexcept;

    /** Lets idle workers go to sleep at once instead of spinning (called after each device block). */
    void park() noexcept { parkedEpoch.store (epoch, std::memory_order_release); }

    /** How long an idle worker that took a job in the last batch spins for the next batch before
        it sleeps (one that took none spins at most the default). Device blocks keep it short
        (they park the pool anyway); an offline render, whose batches follow each other closely,
        spins longer so that no block pays for waking sleepers. */
    void setIdleSpinNanoseconds (std::int64_t ns) noexcept { idleSpinNs.store (ns, std::memory_order_relaxed); }

    static constexpr std::int64_t defaultIdleSpinNs = 60000;
    static constexpr std::int64_t offlineIdleSpinNs = 250000;

    int getNumThreads() const noexcept { return (int) threads.size(); }
    std::uint64_t getWorkerJobs() const noexcept { return workerJobs.load (std::memory_order_relaxed); }
    std::uint64_t getWakeups() const noexcept { return wakeups.load (std::memory_order_relaxed); }

    static constexpr std::uint64_t maxJobs = (1u << 20) - 1;

private:
    struct Semaphore;

    void workerLoop (const std::function<void()>& threadStart) noexcept;
    bool claimAndRun() noexcept;
    /** Wakes up to two sleepers while more jobs than one are left unclaimed. */
    void wakeHelpers() noexcept;

    // The batch word every thread polls, the completion count every job writes and the sleeper
    // count sit on lines of their own, so that claiming, finishing and sleeping do not contend.
    alignas (64) std::atomic<std::uint64_t> packed { 0 };
    std::atomic<void*> userData { nullptr };
    std::atomic<JobFn> job { nullptr };
    std::atomic<std::int64_t> parkedEpoch { -1 };
    std::atomic<std::int64_t> idleSpinNs { defaultIdleSpinNs };
    std::atomic<bool> stopping { false };
    alignas (64) std::atomic<int> completed { 0 };
    alignas (64) std::atomic<int> sleepers { 0 };
    alignas (64) std::atomic<std::uint64_t> workerJobs { 0 };
    std::atomic<std::uint64_t> wakeups { 0 };
    std::int64_t epoch = 0;
    std::unique_ptr<Semaphore> semaphore;
    std::vector<std::thread> threads;
};

/** Sets flush-to-zero and denormals-are-zero for the calling thread and restores the previous
    floating-point control word when it goes out of scope. */
class ScopedDenormalsOff
{
public:
    ScopedDenormalsOff() noexcept;
    ~ScopedDenormalsOff();

    ScopedDenormalsOff (const ScopedDenormalsOff&) = delete;
    ScopedDenormalsOff& operator= (const ScopedDenormalsOff&) = delete;

private:
    unsigned int saved = 0;
};

/** The processor's pause hint for spin loops. */
void spinPause() noexcept;
} // namespace kelv
