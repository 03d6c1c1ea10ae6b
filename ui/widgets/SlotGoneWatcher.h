#pragma once

#include <juce_events/juce_events.h>

#include <functional>

namespace kelv
{
class AudioEngine;
}

namespace kelv::ui
{
/** Watches a mixer slot four times a second and calls back once when the insert or slot is
    gone or holds another kind than when watching began; then it stops. */
class SlotGoneWatcher final : private juce::Timer
{
public:
    SlotGoneWatcher (AudioEngine& engine, int insert, int slot, std::function<void()> gone);
    ~SlotGoneWatcher() override;

    /** One check now (the timer calls it too). */
    void check();

private:
    void timerCallback() override { check(); }
    int kindNow() const;

    AudioEngine& engine;
    const int insert, slot;
    const int kind;
    std::function<void()> gone;
};
} // namespace kelv::ui
