#include "engine/rack/WorkerPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace
{
struct Batch
{
    std::vector<std::atomic<int>> hits;
    std::atomic<int> notOnCaller { 0 };
    std::thread::id caller;
    explicit Batch (int n) : hits ((size_t) n) {}
};

void countJob (void* data, int i)
{
    auto* b = static_cast<Batch*> (data);
    b->hits[(size_t) i].fetch_add (1);
    if (std::this_thread::get_id() != b->caller)
        b->notOnCaller.fetch_add (1);
}
} // namespace

TEST (WorkerPool, EveryJobRunsExactlyOnceAcrossManyBatches)
{
    for (int threads : { 0, 1, 3, 7 })
    {
        kelv::WorkerPool pool (threads);
        for (int batch = 0; batch < 300; ++batch)
        {
            const int n = 1 + (batch * 7) % 97;
            Batch b (n);
            b.caller = std::this_thread::get_id();
            pool.run (n, &b, countJob);
            for (int i = 0; i < n; ++i)
                ASSERT_EQ (b.hits[(size_t) i].load(), 1) << "threads " << threads << " batch " << batch << " job " << i;
            if (batch % 50 == 0)
                pool.park();
        }
    }
}

TEST (WorkerPool, ZeroThreadsAndSingleJobsRunOnTheCaller)
{
    kelv::WorkerPool none (0);
    Batch a (16);
    a.caller = std::this_thread::get_id();
    none.run (16, &a, countJob);
    EXPECT_EQ (a.notOnCaller.load(), 0);

    kelv::WorkerPool four (4);
    for (int k = 0; k < 50; ++k)
    {
        Batch b (1);
        b.caller = std::this_thread::get_id();
        four.run (1, &b, countJob);
        EXPECT_EQ (b.notOnCaller.load(), 0);
    }
    EXPECT_EQ (four.getWorkerJobs(), 0u);

    Batch empty (1);
    four.run (0, &empty, countJob);
    EXPECT_EQ (empty.hits[0].load(), 0);
}

TEST (WorkerPool, StartHookRunsOncePerThreadAndWorkersTakeJobs)
{
    std::atomic<int> started { 0 };
    {
        kelv::WorkerPool pool (3, [&] { started.fetch_add (1); });
        // Jobs long enough that the workers must help.
        struct Slow
        {
            std::atomic<int> done { 0 };
        } slow;
        for (int k = 0; k < 20; ++k)
            pool.run (64, &slow, [] (void* d, int) {
                volatile double x = 0;
                for (int i = 0; i < 20000; ++i)
                    x = x + i * 0.5;
                static_cast<Slow*> (d)->done.fetch_add (1);
            });
        EXPECT_EQ (slow.done.load(), 64 * 20);
        EXPECT_GT (pool.getWorkerJobs(), 0u);
    }
    EXPECT_EQ (started.load(), 3);
}

TEST (WorkerPool, DestroyingWhileWorkersSleepJoinsThem)
{
    // Each worker marks its own end: a pool that returned from destruction before joining, or
    // left a thread behind, shows fewer ends than workers.
    static std::atomic<int> ended;
    ended = 0;
    struct EndMark
    {
        ~EndMark() { ended.fetch_add (1); }
    };
    auto pool = std::make_unique<kelv::WorkerPool> (4, [] { thread_local EndMark mark; (void) &mark; });
    Batch b (8);
    pool->run (8, &b, countJob);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ (b.hits[(size_t) i].load(), 1) << i;
    pool->park();
    std::this_thread::sleep_for (std::chrono::milliseconds (20));
    EXPECT_EQ (ended.load(), 0);
    pool.reset();
    EXPECT_EQ (ended.load(), 4);
}

TEST (WorkerPool, SleepingWorkersAllWakeForABatchThatNeedsThemAtOnce)
{
    // Every job waits until all jobs of the batch have started, so the batch finishes only when
    // every worker woke, whoever woke it. The hang guard fails the test instead of blocking.
    constexpr int threads = 7;
    struct Barrier
    {
        std::atomic<int> arrived { 0 };
        std::atomic<bool> timedOut { false };
    };
    kelv::WorkerPool pool (threads);
    for (int round = 0; round < 20; ++round)
    {
        pool.park();
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
        Barrier barrier;
        pool.run (threads + 1, &barrier, [] (void* d, int) {
            auto* b = static_cast<Barrier*> (d);
            b->arrived.fetch_add (1);
            const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds (60);
            while (b->arrived.load() < threads + 1)
                if (std::chrono::steady_clock::now() > giveUp)
                {
                    b->timedOut.store (true);
                    break;
                }
        });
        ASSERT_FALSE (barrier.timedOut.load()) << "round " << round;
    }
    EXPECT_GT (pool.getWakeups(), 0u);
}
