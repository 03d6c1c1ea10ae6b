#pragma once

#include <juce_events/juce_events.h>

#include <functional>

namespace kelv
{
class AudioEngine;
}

namespace kelv::ui
{
/** Calls onGone once, as soon as an effect slot is gone or holds another kind (checked 4 times
    a second). A slot missing at construction is never reported. */
class SlotGoneWatcher : private juce::Timer
{
public:
    SlotGoneWatcher (AudioEngine& engine, int insert, int slot, std::function<void()> onGone);
    ~SlotGoneWatcher() override;
    /** One check, as the timer makes it. */
    void check();

private:
    void timerCallback() override { check(); }

    AudioEngine& engine;
    const int insert, slot;
    int kind = -1;
    std::function<void()> onGone;
};
} // namespace kelv::ui
