#include "instruments/soundfont/FontCache.h"

#include <chrono>
#include <filesystem>
#include <system_error>
#include <thread>

namespace kelv::sf
{
namespace
{
/** Waits for a handle, looking every 2 ms. */
bool waitFor (const FontHandle& handle, int milliseconds)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds (milliseconds);
    while (! handle.ready.load (std::memory_order_acquire))
    {
        if (std::chrono::steady_clock::now() >= until)
            return false;
        std::this_thread::sleep_for (std::chrono::milliseconds (2));
    }
    return true;
}
} // namespace

std::string FontHandle::errorText()
{
    std::lock_guard<std::mutex> lock (errorMutex);
    return error;
}

bool FontHandle::waitReady (int milliseconds) { return waitFor (*this, milliseconds); }

void FontHandle::publish (std::shared_ptr<Font> loaded, const std::string& errorMessage)
{
    {
        std::lock_guard<std::mutex> lock (errorMutex);
        error = errorMessage;
    }
    font = std::move (loaded);
    live.store (font.get(), std::memory_order_release);
    ready.store (true, std::memory_order_release);
}

FontCache& FontCache::instance()
{
    static FontCache* cache = new FontCache(); // lives to the end of the process
    return *cache;
}

std::string FontCache::keyOf (const std::string& path)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path file = fs::path (path);
    const auto size = fs::file_size (file, ec);
    if (ec)
        return path + "|missing";
    const auto written = fs::last_write_time (file, ec);
    const long long ticks = ec ? 0 : (long long) written.time_since_epoch().count();
    return path + "|" + std::to_string (size) + ":" + std::to_string (ticks);
}

void FontCache::setOnLoaded (std::function<void (FontHandle&)> callback)
{
    std::lock_guard<std::mutex> lock (mutex);
    onLoaded = std::move (callback);
}

void FontCache::runLoad (FontCache& cache, const std::shared_ptr<FontHandle>& handle)
{
    std::string error;
    auto font = loadFile (handle->path, &error);
    if (font != nullptr)
        error.clear();
    handle->publish (std::move (font), error);
    std::function<void (FontHandle&)> callback;
    {
        std::lock_guard<std::mutex> lock (cache.mutex);
        callback = cache.onLoaded;
    }
    if (callback)
        callback (*handle);
}

std::shared_ptr<FontHandle> FontCache::acquire (const std::string& path, bool wait)
{
    const auto key = keyOf (path);
    std::shared_ptr<FontHandle> handle;
    {
        std::lock_guard<std::mutex> lock (mutex);
        std::erase_if (entries, [] (const Entry& e) { return e.handle.expired(); });
        for (const auto& e : entries)
        {
            if (e.key != key)
                continue;
            if (auto existing = e.handle.lock())
            {
                if (wait)
                    waitFor (*existing, 60000);
                return existing;
            }
        }
        handle = std::make_shared<FontHandle>();
        handle->path = path;
        entries.push_back ({ key, handle });
    }
    if (wait || path.empty())
        runLoad (*this, handle);
    else
    {
        try
        {
            std::thread ([this, handle] { runLoad (*this, handle); }).detach();
        }
        catch (const std::system_error&)
        {
            throw std::runtime_error ("thread constructor failed");
        }
    }
    return handle;
}

std::shared_ptr<FontHandle> acquireFont (FontCache& cache, const std::string& path) { return cache.acquire (path, false); }
std::shared_ptr<FontHandle> acquireFontAndWait (FontCache& cache, const std::string& path) { return cache.acquire (path, true); }
} // namespace kelv::sf
