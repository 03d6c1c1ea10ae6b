#pragma once

#include "instruments/soundfont/SampleFont.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace kelv::sf
{
/** One font file version's load result, shared by every holder. Published once: `font` first,
    then `live` for the render thread, then `ready`. */
struct FontHandle
{
    std::string path;
    std::shared_ptr<Font> font;
    std::atomic<const Font*> live { nullptr };
    std::atomic<bool> ready { false };
    std::mutex errorMutex;
    std::string error;

    std::string errorText();
    /** True once ready; false when the time passed first. */
    bool waitReady (int milliseconds);
    void publish (std::shared_ptr<Font> loaded, const std::string& errorMessage);
};

/** The process-wide cache: each file version loads once on its own thread and is shared while
    anything holds its handle. Keeps only weak references. */
class FontCache
{
public:
    static FontCache& instance();

    /** The handle of a file; a new file version starts loading (on the calling thread when
        waiting or for an empty path, else on a new detached thread). */
    std::shared_ptr<FontHandle> acquire (const std::string& path, bool wait);
    void setOnLoaded (std::function<void (FontHandle&)> callback);

    /** Path, "|" and the file's size and write time ("missing" when unreadable). */
    static std::string keyOf (const std::string& path);

private:
    struct Entry
    {
        std::string key;
        std::weak_ptr<FontHandle> handle;
    };
    static void runLoad (FontCache& cache, const std::shared_ptr<FontHandle>& handle);

    std::mutex mutex;
    std::vector<Entry> entries;
    std::function<void (FontHandle&)> onLoaded;
};

std::shared_ptr<FontHandle> acquireFont (FontCache& cache, const std::string& path);
std::shared_ptr<FontHandle> acquireFontAndWait (FontCache& cache, const std::string& path);
} // namespace kelv::sf
