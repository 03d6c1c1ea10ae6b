// Render worker pool. run() and the worker loop are real-time code: no allocation, no lock.
#include "engine/rack/WorkerPool.h"

#include <chrono>
#include <semaphore.h>

#if defined(__SSE__) || defined(__x86_64__)
#include <immintrin.h>
#define KELV_HAS_SSE 1
#endif

namespace kelv
{
namespace
{
constexpr std::uint64_t indexMask = (1u << 20) - 1;

inline std::uint64_t nextIndexOf (std::uint64_t v) noexcept { return v & indexMask; }
inline std::uint64_t countOf (std::uint64_t v) noexcept { return (v >> 20) & indexMask; }
inline std::int64_t epochOf (std::uint64_t v) noexcept { return (std::int64_t) (v >> 40); }

std::int64_t nowNs() noexcept
{
    return std::chrono::duration_cast<std::chrono::nanoseconds> (std::chrono::steady_clock::now().time_since_epoch()).count();
}
} // namespace

void spinPause() noexcept
{
#if KELV_HAS_SSE
    _mm_pause();
#endif
}

ScopedDenormalsOff::ScopedDenormalsOff() noexcept
{
#if KELV_HAS_SSE
    saved = _mm_getcsr();
    _mm_setcsr (saved | 0x8040u);
#endif
}

ScopedDenormalsOff::~ScopedDenormalsOff()
{
#if KELV_HAS_SSE
    _mm_setcsr (saved);
#endif
}

// The platform's counting semaphore (initial count 0).
struct WorkerPool::Semaphore
{
    Semaphore() { sem_init (&sem, 0, 0); }
    ~Semaphore() { sem_destroy (&sem); }
    void release (int n) noexcept
    {
        for (int i = 0; i < n; ++i)
            sem_post (&sem);
    }
    void wait() noexcept
    {
        while (sem_wait (&sem) != 0)
        {
        }
    }
    sem_t sem;
};

WorkerPool::WorkerPool (int threadCount, std::function<void()> threadStart)
    : semaphore (std::make_unique<Semaphore>())
{
    threadCount = threadCount < 0 ? 0 : threadCount;
    threads.reserve ((size_t) threadCount);
    try
    {
        for (int i = 0; i < threadCount; ++i)
        {
            threads.emplace_back ([this, threadStart, i]
            {
                const auto name = "KELV render " + std::to_string (i + 1);
                pthread_setname_np (pthread_self(), name.substr (0, 15).c_str());
                workerLoop (threadStart);
            });
        }
    }
    catch (...)
    {
        stopping.store (true);
        semaphore->release ((int) threads.size());
        for (auto& t : threads)
            t.join();
        throw;
    }
}

WorkerPool::~WorkerPool()
{
    stopping.store (true);
    semaphore->release ((int) threads.size());
    for (auto& t : threads)
        t.join();
}

bool WorkerPool::claimAndRun() noexcept
{
    std::uint64_t ran = 0;
    for (;;)
    {
        const auto v = packed.load (std::memory_order_acquire);
        if (nextIndexOf (v) >= countOf (v))
            break;
        const auto claimed = packed.fetch_add (1, std::memory_order_acq_rel);
        if (nextIndexOf (claimed) >= countOf (claimed))
            break;
        job.load (std::memory_order_acquire) (userData.load (std::memory_order_acquire), (int) nextIndexOf (claimed));
        completed.fetch_add (1, std::memory_order_acq_rel);
        ++ran;
    }
    if (ran > 0)
        workerJobs.fetch_add (ran, std::memory_order_relaxed);
    return ran > 0;
}

void WorkerPool::wakeHelpers() noexcept
{
    const auto v = packed.load (std::memory_order_seq_cst);
    const auto next = nextIndexOf (v), count = countOf (v);
    if (next + 1 >= count)
        return;
    const int asleep = sleepers.load (std::memory_order_seq_cst);
    const int wanted = (int) std::min<std::uint64_t> (count - next - 1, 2);
    if (asleep > 0)
        semaphore->release (std::min (wanted, asleep));
}

void WorkerPool::run (int count, void* data, JobFn fn) noexcept
{
    if (count < 1)
        return;
    if (count == 1 || (std::uint64_t) count > maxJobs || threads.empty())
    {
        for (int i = 0; i < count; ++i)
            fn (data, i);
        return;
    }

    userData.store (data, std::memory_order_release);
    job.store (fn, std::memory_order_release);
    completed.store (0, std::memory_order_release);
    ++epoch;
    packed.exchange (((std::uint64_t) epoch << 40) | ((std::uint64_t) count << 20), std::memory_order_seq_cst);

    wakeHelpers();

    for (;;)
    {
        const auto claimed = packed.fetch_add (1, std::memory_order_acq_rel);
        const auto i = nextIndexOf (claimed);
        if (i >= countOf (claimed))
            break;
        fn (data, (int) i);
        completed.fetch_add (1, std::memory_order_acq_rel);
    }

    unsigned spins = 0;
    while (completed.load (std::memory_order_acquire) < count)
    {
        spinPause();
        if ((++spins & 1023u) == 0)
            std::this_thread::yield();
    }

    packed.store ((std::uint64_t) epoch << 40, std::memory_order_release);
}

void WorkerPool::workerLoop (const std::function<void()>& threadStart) noexcept
{
    ScopedDenormalsOff denormals;
    if (threadStart)
    {
        try
        {
            threadStart();
        }
        catch (...)
        {
        }
    }

    while (! stopping.load (std::memory_order_acquire))
    {
        // A worker that found nothing to take is one more than the batches need: it spins only
        // briefly, so that idle workers do not take cores from busy ones.
        const bool ran = claimAndRun();
        const auto t0 = nowNs();
        const auto spinLimit = ran ? idleSpinNs.load (std::memory_order_relaxed) : std::min (idleSpinNs.load (std::memory_order_relaxed), defaultIdleSpinNs);

        bool workAppeared = false;
        for (unsigned spins = 1;; ++spins)
        {
            spinPause();
            const auto v = packed.load (std::memory_order_acquire);
            if (nextIndexOf (v) < countOf (v))
            {
                workAppeared = true;
                break;
            }
            if ((spins & 63u) == 0)
            {
                if (stopping.load (std::memory_order_acquire))
                    return;
                if (epochOf (v) == parkedEpoch.load (std::memory_order_acquire) || nowNs() - t0 > spinLimit)
                    break;
                // A long spin lets other runnable threads on this core go first now and then.
                if ((spins & 1023u) == 0)
                    std::this_thread::yield();
            }
        }
        if (workAppeared)
            continue;

        sleepers.fetch_add (1, std::memory_order_seq_cst);
        const auto v = packed.load (std::memory_order_seq_cst);
        if (nextIndexOf (v) < countOf (v))
        {
            sleepers.fetch_sub (1, std::memory_order_seq_cst);
            continue;
        }
        semaphore->wait();
        sleepers.fetch_sub (1, std::memory_order_seq_cst);
        wakeups.fetch_add (1, std::memory_order_relaxed);
        wakeHelpers();
    }
}
} // namespace kelv
