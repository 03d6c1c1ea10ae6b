#include "engine/rack/ModuleWarmUp.h"

#include <chrono>
#include <thread>

namespace kelv
{
namespace modulewarm
{
namespace
{
std::string fileNameOf (std::string path)
{
    while (! path.empty() && (path.back() == '\\' || path.back() == '/'))
        path.pop_back();
    const auto slash = path.find_last_of ("\\/");
    return slash == std::string::npos ? path : path.substr (slash + 1);
}

std::string lowerAscii (std::string s)
{
    for (auto& c : s)
        if (c >= 'A' && c <= 'Z')
            c = (char) (c + 32);
    return s;
}
} // namespace

Registry::Registry (std::function<bool (const std::string&)> warmUpFn, std::function<double()> clockFn, std::int32_t threadedMode)
    : warmUpFunction (std::move (warmUpFn)), clock (std::move (clockFn)), threaded (threadedMode),
      entries (std::make_shared<std::map<std::string, Entry>>()), lock (std::make_shared<std::mutex>())
{
    if (! clock)
        clock = []
        {
            return (double) std::chrono::duration_cast<std::chrono::nanoseconds> (std::chrono::steady_clock::now().time_since_epoch()).count() / 1e9;
        };
}

std::int32_t Registry::warmUp (const std::string& modulePath)
{
    {
        std::lock_guard<std::mutex> l (*lock);
        auto& e = (*entries)[modulePath];
        if (e.state != 0)
            return e.state;
        e.state = 1;
        e.startSeconds = clock();
    }

    auto task = [fn = warmUpFunction, table = entries, mutex = lock, path = modulePath]
    {
        bool ok = false;
        try
        {
            ok = fn ? fn (path) : false;
        }
        catch (...)
        {
            ok = false;
        }
        std::lock_guard<std::mutex> l (*mutex);
        auto& e = (*table)[path];
        if (e.state == 4)
        {
            e.state = ok ? 4 : 3;
            if (ok)
                e.startSeconds = -1.0;
        }
        else
        {
            e.state = ok ? 2 : 3;
        }
    };

    if (threaded == 1)
        std::thread (std::move (task)).detach();
    else
        task();

    std::lock_guard<std::mutex> l (*lock);
    const auto it = entries->find (modulePath);
    return it == entries->end() ? 0 : it->second.state;
}

std::int32_t Registry::state (const std::string& modulePath) const
{
    std::lock_guard<std::mutex> l (*lock);
    const auto it = entries->find (modulePath);
    return it == entries->end() ? 0 : it->second.state;
}

Status Registry::status() const
{
    const double now = clock();
    Status s;
    double best = -1.0;
    std::lock_guard<std::mutex> l (*lock);
    for (const auto& [path, e] : *entries)
    {
        if (e.state != 1)
            continue;
        ++s.running;
        const double elapsed = std::max (0.0, now - e.startSeconds);
        if (best < 0.0 || elapsed > best)
        {
            best = elapsed;
            s.module = path;
            s.seconds = elapsed;
        }
    }
    return s;
}

void Registry::abandonRunning()
{
    std::lock_guard<std::mutex> l (*lock);
    for (auto& [path, e] : *entries)
        if (e.state == 1)
            e.state = 4;
}

bool Registry::isAbandoned (const std::string& modulePath) const
{
    return state (modulePath) == 4;
}

void Registry::prune()
{
    std::lock_guard<std::mutex> l (*lock);
    for (auto it = entries->begin(); it != entries->end();)
    {
        if (it->second.state == 3)
        {
            it = entries->erase (it);
            continue;
        }
        if (it->second.state == 4)
            it->second.state = it->second.startSeconds < 0.0 ? 2 : 1;
        ++it;
    }
}

bool isWaveShellModule (const std::string& format, const std::string& modulePath)
{
    if (format != "VST3")
        return false;
    const auto name = lowerAscii (fileNameOf (modulePath));
    return name.rfind ("waveshell", 0) == 0 && name.size() >= 5 && name.compare (name.size() - 5, 5, ".vst3") == 0;
}

std::string moduleDisplayName (const std::string& modulePath)
{
    auto name = fileNameOf (modulePath);
    const auto dot = name.find_last_of ('.');
    if (dot != std::string::npos && dot != 0)
        name = name.substr (0, dot);
    const auto lower = lowerAscii (name);
    for (const char* suffix : { "_x64", "_x86", "_arm64", "_arm64ec" })
    {
        const std::string s (suffix);
        if (s.size() < name.size() && lower.compare (lower.size() - s.size(), s.size(), s) == 0)
        {
            name.resize (name.size() - s.size());
            break;
        }
    }
    return name;
}
} // namespace modulewarm

std::string warmUpStatusText (const modulewarm::Status& status)
{
    if (status.module.empty())
        return {};
    if (status.seconds >= 8.0)
        return "{0} is slow to start ({1} s): its vendor's service is starting. You can wait or continue without it.";
    return "Starting {0}...";
}
} // namespace kelv
