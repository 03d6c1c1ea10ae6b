#pragma once

#include "io/export/ExportJob.h"
#include "io/export/MessageThreadOwned.h"

#include <juce_events/juce_events.h>

namespace kelv
{
/** An export job built and destroyed on the message thread for one worker thread, which stops
    waiting when it is asked to exit. */
class JobOnMessageThread : public MessageThreadOwned<ExportJob>
{
public:
    explicit JobOnMessageThread (juce::Thread& thread)
        : MessageThreadOwned<ExportJob> ([] (std::function<void()> task) { juce::MessageManager::callAsync (std::move (task)); },
                                         [&thread] { return thread.threadShouldExit(); })
    {
    }
};
} // namespace kelv
