#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace kelv
{
/** One background thread for small file jobs, started by the first job; jobs run in the order
    posted. An exception from a job is dropped and the worker goes on. */
class JobWorker
{
public:
    JobWorker() = default;
    ~JobWorker();

    /** Queues a job; while stopping, runs it at once on the calling thread. */
    void post (std::function<void()> job);

    /** Blocks until the queue is empty and no job runs. */
    void waitIdle();

    /** Lets queued jobs finish and ends the thread. */
    void stop();

private:
    void loop();

    std::mutex mutex;
    std::condition_variable wake, idle;
    std::deque<std::function<void()>> queue;
    std::thread thread;
    bool busy = false;
    bool stopping = false;
};
} // namespace kelv
