#include "ui/widgets/DelayedCalls.h"

#include <algorithm>

namespace kelv
{
class DelayedCalls::Call : public juce::Timer
{
public:
    explicit Call (std::function<void()> f) : call (std::move (f)) {}

    void timerCallback() override
    {
        stopTimer();
        done = true;
        if (auto f = std::exchange (call, nullptr))
            f();
    }

    std::function<void()> call;
    bool done = false;
};

DelayedCalls::DelayedCalls() = default;
DelayedCalls::~DelayedCalls() = default;

void DelayedCalls::after (int delayMs, std::function<void()> call)
{
    // Finished calls are only cleared here, never from inside their own callback.
    calls.erase (std::remove_if (calls.begin(), calls.end(), [] (const auto& c) { return c->done; }), calls.end());
    calls.push_back (std::make_unique<Call> (std::move (call)));
    calls.back()->startTimer (std::max (1, delayMs));
}

int DelayedCalls::pending() const
{
    return (int) std::count_if (calls.begin(), calls.end(), [] (const auto& c) { return ! c->done; });
}
} // namespace kelv
