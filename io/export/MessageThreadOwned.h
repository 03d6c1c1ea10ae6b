#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

namespace kelv
{
/** Lets a worker thread have an object (an export job with its engine) built and destroyed on
    the message thread while it waits, staying responsive to a request to stop: an abandoned
    wait returns at once and the message thread still finishes the posted work later. */
template <typename Owned>
class MessageThreadOwned
{
public:
    using Post = std::function<void (std::function<void()>)>;

    MessageThreadOwned (Post postToMessageThread, std::function<bool()> shouldAbandon)
        : post (std::move (postToMessageThread)), abandonCheck (std::move (shouldAbandon)), state (std::make_shared<State>())
    {
    }

    ~MessageThreadOwned() { release(); }

    MessageThreadOwned (const MessageThreadOwned&) = delete;
    MessageThreadOwned& operator= (const MessageThreadOwned&) = delete;

    /** Builds the object on the message thread; null when the wait was abandoned. */
    Owned* create (std::function<std::unique_ptr<Owned>()> factory)
    {
        release();
        auto step = std::make_shared<Step>();
        post ([state = state, step, factory = std::move (factory)]
              {
                  if (! step->abandoned.load())
                      state->owned = factory();
                  step->finish();
              });
        created = true;
        return wait (*step) ? state->owned.get() : nullptr;
    }

    /** Destroys the object on the message thread and waits for it. */
    void release()
    {
        if (! created)
            return;
        created = false;
        auto step = std::make_shared<Step>();
        post ([state = state, step]
              {
                  state->owned.reset();
                  step->finish();
              });
        wait (*step);
    }

private:
    struct State
    {
        std::unique_ptr<Owned> owned;
    };

    struct Step
    {
        std::mutex lock;
        std::condition_variable changed;
        bool done = false;
        std::atomic<bool> abandoned { false };

        void finish()
        {
            {
                const std::lock_guard<std::mutex> guard (lock);
                done = true;
            }
            changed.notify_all();
        }
    };

    bool wait (Step& step)
    {
        std::unique_lock<std::mutex> guard (step.lock);
        while (! step.done)
        {
            if (abandonCheck && abandonCheck())
            {
                step.abandoned.store (true);
                return false;
            }
            step.changed.wait_for (guard, std::chrono::milliseconds (20));
        }
        return true;
    }

    Post post;
    std::function<bool()> abandonCheck;
    std::shared_ptr<State> state;
    bool created = false;
};
} // namespace kelv
