#include "engine/JobWorker.h"

namespace kelv
{
JobWorker::~JobWorker() { stop(); }

void JobWorker::post (std::function<void()> job)
{
    std::unique_lock lock (mutex);
    if (stopping)
    {
        lock.unlock();
        try
        {
            job();
        }
        catch (...)
        {
        }
        return;
    }
    queue.push_back (std::move (job));
    if (! thread.joinable())
        thread = std::thread ([this] { loop(); });
    wake.notify_one();
}

void JobWorker::loop()
{
    std::unique_lock lock (mutex);
    for (;;)
    {
        wake.wait (lock, [this] { return ! queue.empty() || stopping; });
        if (queue.empty())
            return;
        auto job = std::move (queue.front());
        queue.pop_front();
        busy = true;
        lock.unlock();
        try
        {
            job();
        }
        catch (...)
        {
        }
        job = nullptr;
        lock.lock();
        busy = false;
        if (queue.empty())
            idle.notify_all();
    }
}

void JobWorker::waitIdle()
{
    std::unique_lock lock (mutex);
    idle.wait (lock, [this] { return queue.empty() && ! busy; });
}

void JobWorker::stop()
{
    {
        std::lock_guard lock (mutex);
        stopping = true;
        wake.notify_all();
    }
    if (thread.joinable() && thread.get_id() != std::this_thread::get_id())
        thread.join();
    else if (thread.joinable())
        thread.detach();
}
} // namespace kelv
