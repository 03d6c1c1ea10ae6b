#pragma once

#include <juce_events/juce_events.h>

#include <functional>
#include <memory>
#include <vector>

namespace kelv
{
/** One-shot calls on the message thread that belong to their owner: a call still waiting when
    the owner goes is dropped with it, so it never runs on a dead component and nothing is left
    behind at exit. */
class DelayedCalls
{
public:
    DelayedCalls();
    ~DelayedCalls();

    void after (int delayMs, std::function<void()> call);
    int pending() const;

private:
    class Call;
    std::vector<std::unique_ptr<Call>> calls;
};
} // namespace kelv
