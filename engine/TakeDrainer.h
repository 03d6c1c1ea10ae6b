#pragma once

#include "engine/AudioEngine.h"

namespace kelv
{
/** Moves recorded frames from each take's ring into its file, on the "KELV recording" thread. */
class AudioEngine::Drainer : public juce::TimeSliceClient
{
public:
    explicit Drainer (AudioEngine& e) : engine (e) {}

    int useTimeSlice() override
    {
        std::vector<std::shared_ptr<Take>> copy;
        {
            const juce::ScopedLock sl (engine.takesLock);
            copy = engine.drainTakes;
        }
        for (auto& take : copy)
        {
            const juce::ScopedLock sl (take->lock);
            take->drain();
        }
        return copy.empty() ? 50 : 5;
    }

private:
    AudioEngine& engine;
};
} // namespace kelv
