#include "io/export/MessageThreadOwned.h"

#include <gtest/gtest.h>

#include <deque>
#include <thread>

using namespace kelv;

namespace
{
/** A stand-in message thread: a queue of tasks that the test runs when it chooses. */
struct Queue
{
    std::mutex lock;
    std::deque<std::function<void()>> tasks;

    void post (std::function<void()> task)
    {
        const std::lock_guard<std::mutex> guard (lock);
        tasks.push_back (std::move (task));
    }
    bool runOne()
    {
        std::function<void()> task;
        {
            const std::lock_guard<std::mutex> guard (lock);
            if (tasks.empty())
                return false;
            task = std::move (tasks.front());
            tasks.pop_front();
        }
        task();
        return true;
    }
};

struct Counted
{
    static inline std::atomic<int> alive { 0 };
    static inline std::atomic<std::thread::id> lastThread {};
    Counted() { ++alive; lastThread = std::this_thread::get_id(); }
    ~Counted() { --alive; lastThread = std::this_thread::get_id(); }
};

} // namespace

TEST (MessageThreadOwned, BuildsAndDestroysOnTheServingThread)
{
    Queue queue;
    const auto me = std::this_thread::get_id();
    std::atomic<int> aliveDuringRun { -1 };
    std::thread worker ([&]
                        {
                            MessageThreadOwned<Counted> owner ([&queue] (std::function<void()> t) { queue.post (std::move (t)); }, {});
                            auto* first = owner.create ([] { return std::make_unique<Counted>(); });
                            EXPECT_NE (first, nullptr);
                            auto* second = owner.create ([] { return std::make_unique<Counted>(); });
                            EXPECT_NE (second, nullptr);
                            aliveDuringRun = Counted::alive.load(); // the first was destroyed before the second
                        });
    std::thread::id workerId = worker.get_id();
    // The worker's owner is destroyed at the end of its lambda, which waits for the queue too.
    std::atomic<bool> done { false };
    std::thread watcher ([&] { worker.join(); done = true; });
    while (! done.load())
        if (! queue.runOne())
            std::this_thread::yield();
    watcher.join();
    EXPECT_EQ (aliveDuringRun.load(), 1);
    EXPECT_EQ (Counted::alive.load(), 0);
    EXPECT_EQ (Counted::lastThread.load(), me);
    EXPECT_NE (workerId, me);
}

TEST (MessageThreadOwned, AnAbandonedWaitBuildsNothingAndAReleaseStillDestroys)
{
    Queue queue;
    std::atomic<bool> exitRequested { true };
    {
        MessageThreadOwned<Counted> owner ([&queue] (std::function<void()> t) { queue.post (std::move (t)); },
                                           [&exitRequested] { return exitRequested.load(); });
        EXPECT_EQ (owner.create ([] { return std::make_unique<Counted>(); }), nullptr);
        while (queue.runOne()) {}
        EXPECT_EQ (Counted::alive.load(), 0) << "the late task sees the abandoned step";
    }

    // A job built, then an abandoned release: the object goes once the queue runs, owner or not.
    exitRequested = false;
    auto owner = std::make_unique<MessageThreadOwned<Counted>> ([&queue] (std::function<void()> t) { queue.post (std::move (t)); },
                                                                [&exitRequested] { return exitRequested.load(); });
    std::atomic<bool> built { false };
    std::thread worker ([&] { built = owner->create ([] { return std::make_unique<Counted>(); }) != nullptr; });
    std::atomic<bool> finished { false };
    std::thread watcher ([&] { worker.join(); finished = true; });
    while (! finished.load())
        queue.runOne();
    watcher.join();
    EXPECT_TRUE (built.load());
    EXPECT_EQ (Counted::alive.load(), 1);
    exitRequested = true;
    owner.reset();
    EXPECT_EQ (Counted::alive.load(), 1);
    while (queue.runOne()) {}
    EXPECT_EQ (Counted::alive.load(), 0);
}
