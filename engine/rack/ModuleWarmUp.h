#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace kelv
{
namespace modulewarm
{
    /** The module that has been starting longest. */
    struct Status
    {
        std::string module;
        double seconds = 0.0;
        std::int32_t running = 0;
    };

    /** Loads slow plugin modules ahead of time on their own threads and remembers per module
        whether the load runs (1), succeeded (2), failed (3) or was abandoned by the user (4).
        Callable from any thread; the table and its mutex are shared with running warm-ups so a
        warm-up may outlive the registry. */
    class Registry
    {
    public:
        struct Entry
        {
            std::int32_t state = 0;
            double startSeconds = 0.0;
        };

        Registry (std::function<bool (const std::string&)> warmUpFn, std::function<double()> clockFn, std::int32_t threadedMode);

        std::int32_t warmUp (const std::string& modulePath);
        std::int32_t state (const std::string& modulePath) const;
        Status status() const;
        void abandonRunning();
        bool isAbandoned (const std::string& modulePath) const;
        void prune();

    private:
        std::function<bool (const std::string&)> warmUpFunction;
        std::function<double()> clock;
        std::int32_t threaded = 1;
        std::shared_ptr<std::map<std::string, Entry>> entries;
        std::shared_ptr<std::mutex> lock;
    };

    /** A VST3 module whose file name begins with "waveshell" and ends with ".vst3" (any case). */
    bool isWaveShellModule (const std::string& format, const std::string& modulePath);

    /** The file name without its extension and a trailing architecture suffix. */
    std::string moduleDisplayName (const std::string& modulePath);
} // namespace modulewarm

/** The untranslated status template of a running warm-up ("{0}" module, "{1}" seconds). */
std::string warmUpStatusText (const modulewarm::Status& status);
} // namespace kelv
