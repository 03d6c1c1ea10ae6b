#pragma once

#include "instruments/soundfont/SampleFont.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kelv::sf
{
/** One font file of the library with its preset list. */
struct LibraryFont
{
    std::string path;
    std::string name;
    std::uint64_t fileSize = 0;
    std::int64_t modifiedTime = 0; // nanoseconds since 1970
    std::vector<PresetInfo> presets;
};

/** One preset found by a library search. */
struct PresetHit
{
    std::string path;
    std::string fontName;
    std::string name;
    std::string category;
    int bank = 0;
    int program = 0;
    int score = 0;
};

/** The user's SoundFont files and their presets: loaded from an index file, kept up to date by
    one background scan at a time, and searched on the calling thread. */
class FontLibrary
{
public:
    FontLibrary() = default;
    ~FontLibrary();

    static FontLibrary& instance();

    void loadIndex (const std::string& path);
    void saveIndex();
    /** Scans the folders on the library's thread unless nothing asks for it; a request while a
        scan runs makes it run once more. */
    void startScan (std::vector<std::string> folders, bool force);
    void addFile (const std::string& path);
    std::vector<LibraryFont> fontsCopy();
    std::vector<PresetHit> search (const std::string& query, std::size_t maxCount);
    int presetCount();

    std::atomic<std::int32_t> generation { 0 };
    std::atomic<bool> scanning { false };
    std::atomic<bool> stopRequested { false };
    std::atomic<bool> rescanRequested { false };

private:
    void scanPass (const std::vector<std::string>& scanFolders);

    std::mutex mutex;
    std::vector<LibraryFont> fonts;
    std::vector<std::string> folders;
    std::string indexPath;
    std::thread thread;
};

/** The .sf2 and .sf3 files below a folder (at most 12 folders deep), in byte order. */
std::vector<std::string> findSoundFontFiles (const std::string& folder, std::size_t maxCount);
/** Size and last-write time (nanoseconds since 1970); false when either cannot be read. */
bool fileStamp (const std::string& path, std::uint64_t& size, std::int64_t& time);

std::string formatIndex (const std::vector<LibraryFont>& fonts);
std::vector<LibraryFont> parseIndex (const std::string& text);

/** Presets matching a query, best first, at most maxCount. */
std::vector<PresetHit> searchPresets (const std::vector<LibraryFont>& fonts, const std::string& query, std::size_t maxCount);
/** The file name up to its last "." (a leading "." starts no extension). */
std::string fileStem (const std::string& path);
/** The folders the library scans unless the user changes them. */
std::vector<std::string> defaultFolders();
/** Loads the index once per process and asks for a scan of the default folders. */
void startLibrary (bool rescan);
} // namespace kelv::sf
