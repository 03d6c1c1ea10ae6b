#include "engine/AudioEngine.h"

#include <pthread.h>
#include <sched.h>

namespace kelv
{
void registerProAudioThread()
{
    sched_param param {};
    param.sched_priority = std::max (1, sched_get_priority_max (SCHED_FIFO) - 10);
    if (pthread_setschedparam (pthread_self(), SCHED_FIFO, &param) != 0)
    {
        param.sched_priority = 0;
        pthread_setschedparam (pthread_self(), SCHED_OTHER, &param);
    }
}
} // namespace kelv
