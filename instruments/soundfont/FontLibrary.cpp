#include "instruments/soundfont/FontLibrary.h"

#include "app/platform/Folders.h"
#include "engine/DoRodiveAccess.h"
#include "instruments/soundfont/SoundFontParams.h"
#include "instruments/soundfont/SfzReader.h"
#include "ui/browser/SearchQuery.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sys/stat.h>

namespace kelv::sf
{
namespace
{
namespace fs = std::filesystem;

std::string lowerAscii (std::string s)
{
    for (auto& c : s)
        if (c >= 'A' && c <= 'Z')
            c = (char) (c - 'A' + 'a');
    return s;
}

std::string cleanField (std::string s)
{
    for (auto& c : s)
        if (c == '\t' || c == '\n' || c == '\r')
            c = ' ';
    return s;
}

std::vector<std::string> splitTabs (const std::string& line)
{
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;)
    {
        const auto tab = line.find ('\t', start);
        fields.push_back (line.substr (start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos)
            return fields;
        start = tab + 1;
    }
}

template <typename Number>
bool readNumber (const std::string& text, Number& out)
{
    const char* s = text.c_str();
    while (*s == ' ' || *s == '\t')
        ++s;
    if (! ((*s >= '0' && *s <= '9') || ((*s == '-' || *s == '+') && s[1] >= '0' && s[1] <= '9')))
        return false;
    char* end = nullptr;
    errno = 0;
    if constexpr (std::is_same_v<Number, std::uint64_t>)
    {
        if (*s == '-')
            return false;
        out = std::strtoull (s, &end, 10);
    }
    else
    {
        const long long v = std::strtoll (s, &end, 10);
        if (v < (long long) std::numeric_limits<Number>::min() || v > (long long) std::numeric_limits<Number>::max())
            return false;
        out = (Number) v;
    }
    return errno != ERANGE;
}

bool isWordByte (char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

int quality (const std::string& text, const std::string& word)
{
    if (word.empty())
        return 0;
    int best = 0;
    for (auto at = text.find (word); at != std::string::npos; at = text.find (word, at + 1))
    {
        const bool startsWord = at == 0 || ! isWordByte (text[at - 1]);
        const size_t after = at + word.size();
        const bool endsWord = after >= text.size() || ! isWordByte (text[after]);
        best = std::max (best, startsWord ? (endsWord ? 3 : 2) : 1);
    }
    return best;
}

std::vector<std::string> scoringWords (const std::string& query)
{
    std::vector<std::string> words;
    std::string word;
    const auto keep = [&]
    {
        if (! word.empty() && word != "or" && word != "and" && word != "not" && word[0] != '-')
        {
            std::erase (word, '"');
            words.push_back (word);
        }
        word.clear();
    };
    for (char c : lowerAscii (query))
    {
        if (std::isspace ((unsigned char) c))
            keep();
        else
            word += c;
    }
    keep();
    return words;
}

LibraryFont makeEntry (const std::string& path, std::uint64_t size, std::int64_t time, FontInfo info)
{
    LibraryFont font;
    font.path = path;
    font.name = info.name.empty() ? fileStem (path) : info.name;
    font.fileSize = size;
    font.modifiedTime = time;
    font.presets = std::move (info.presets);
    return font;
}
} // namespace

FontLibrary::~FontLibrary()
{
    stopRequested = true;
    if (thread.joinable())
        thread.join();
}

FontLibrary& FontLibrary::instance()
{
    static FontLibrary* library = new FontLibrary(); // lives to the end of the process
    return *library;
}

std::string fileStem (const std::string& path)
{
    const auto slash = path.find_last_of ('/');
    const std::string name = slash == std::string::npos ? path : path.substr (slash + 1);
    const auto dot = name.find_last_of ('.');
    return (dot == std::string::npos || dot == 0) ? name : name.substr (0, dot);
}

std::vector<std::string> findSoundFontFiles (const std::string& folder, std::size_t maxCount)
{
    std::vector<std::string> found;
    std::error_code ec;
    if (folder.empty() || ! fs::is_directory (fs::path (folder), ec))
        return found;
    fs::recursive_directory_iterator it (fs::path (folder), fs::directory_options::skip_permission_denied, ec), end;
    for (; ! ec && it != end && found.size() < maxCount; it.increment (ec))
    {
        if (it.depth() >= 12)
            it.disable_recursion_pending();
        std::error_code fileError;
        if (! it->is_regular_file (fileError))
            continue;
        const auto extension = lowerAscii (it->path().extension().string());
        if (extension == ".sf2" || extension == ".sf3")
            found.push_back (it->path().string());
    }
    std::sort (found.begin(), found.end());
    return found;
}

bool fileStamp (const std::string& path, std::uint64_t& size, std::int64_t& time)
{
    struct stat info {};
    if (::stat (path.c_str(), &info) != 0)
        return false;
    size = (std::uint64_t) info.st_size;
    time = (std::int64_t) ((std::uint64_t) info.st_mtim.tv_sec * 1000000000ull + (std::uint64_t) info.st_mtim.tv_nsec);
    return true;
}

std::string formatIndex (const std::vector<LibraryFont>& fonts)
{
    std::string text = "KELV-SF-INDEX\t1\n";
    for (const auto& f : fonts)
    {
        text += "F\t" + std::to_string (f.fileSize) + "\t" + std::to_string (f.modifiedTime) + "\t" + cleanField (f.path) + "\t"
                + cleanField (f.name) + "\n";
        for (const auto& p : f.presets)
            text += "P\t" + std::to_string (p.bank) + "\t" + std::to_string (p.program) + "\t" + cleanField (p.name) + "\n";
    }
    return text;
}

std::vector<LibraryFont> parseIndex (const std::string& text)
{
    std::vector<LibraryFont> fonts;
    const auto firstEnd = text.find ('\n');
    if (text.rfind ("KELV-SF-INDEX\t", 0) != 0 || firstEnd == std::string::npos)
        return fonts;
    size_t start = firstEnd + 1;
    while (start < text.size())
    {
        auto end = text.find ('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const auto fields = splitTabs (text.substr (start, end - start));
        start = end + 1;
        if (fields.size() >= 5 && fields[0] == "F")
        {
            LibraryFont f;
            if (! readNumber (fields[1], f.fileSize) || ! readNumber (fields[2], f.modifiedTime))
                continue;
            f.path = fields[3];
            f.name = fields[4];
            fonts.push_back (std::move (f));
        }
        else if (fields.size() >= 4 && fields[0] == "P" && ! fonts.empty())
        {
            PresetInfo p;
            if (! readNumber (fields[1], p.bank) || ! readNumber (fields[2], p.program))
                continue;
            p.name = fields[3];
            fonts.back().presets.push_back (std::move (p));
        }
    }
    return fonts;
}

void FontLibrary::loadIndex (const std::string& path)
{
    const auto text = sfz::readTextFile (path).value_or (std::string());
    std::lock_guard<std::mutex> lock (mutex);
    indexPath = path;
    if (fonts.empty() && ! text.empty())
    {
        fonts = parseIndex (text);
        ++generation;
    }
}

void FontLibrary::saveIndex()
{
    std::string path, text;
    {
        std::lock_guard<std::mutex> lock (mutex);
        path = indexPath;
        text = formatIndex (fonts);
    }
    if (path.empty())
        return;
    std::error_code ec;
    fs::create_directories (fs::path (path).parent_path(), ec);
    const auto temporary = path + ".tmp";
    {
        std::ofstream out (temporary, std::ios::binary | std::ios::trunc);
        if (! out)
            return;
        out.write (text.data(), (std::streamsize) text.size());
        out.close();
        if (! out)
            return;
    }
    fs::rename (temporary, path, ec);
}

void FontLibrary::scanPass (const std::vector<std::string>& scanFolders)
{
    std::map<std::string, LibraryFont> old;
    {
        std::lock_guard<std::mutex> lock (mutex);
        for (const auto& f : fonts)
            old[f.path] = f;
    }
    std::vector<LibraryFont> next;
    std::set<std::string> handled;
    for (const auto& folder : scanFolders)
        for (const auto& path : findSoundFontFiles (folder, 20000))
        {
            if (stopRequested)
                return;
            if (! handled.insert (path).second)
                continue;
            std::uint64_t size = 0;
            std::int64_t time = 0;
            if (! fileStamp (path, size, time))
                continue;
            if (const auto it = old.find (path); it != old.end() && it->second.fileSize == size && it->second.modifiedTime == time)
            {
                next.push_back (it->second);
                continue;
            }
            auto info = readPresetList (path);
            if (info.valid)
                next.push_back (makeEntry (path, size, time, std::move (info)));
        }
    for (const auto& [path, entry] : old)
    {
        if (handled.count (path) != 0)
            continue;
        const bool inFolder = std::any_of (scanFolders.begin(), scanFolders.end(),
                                           [&] (const std::string& f) { return ! f.empty() && path.rfind (f, 0) == 0; });
        std::uint64_t size = 0;
        std::int64_t time = 0;
        if (! inFolder && fileStamp (path, size, time))
            next.push_back (entry);
    }
    {
        std::lock_guard<std::mutex> lock (mutex);
        fonts = std::move (next);
    }
    ++generation;
    saveIndex();
}

void FontLibrary::startScan (std::vector<std::string> scanFolders, bool force)
{
    {
        std::lock_guard<std::mutex> lock (mutex);
        if (scanFolders == folders && ! force && generation.load() > 0 && ! fonts.empty())
            return;
        folders = std::move (scanFolders);
    }
    if (scanning.exchange (true))
    {
        rescanRequested = true;
        return;
    }
    if (thread.joinable())
        thread.join();
    thread = std::thread ([this]
    {
        do
        {
            rescanRequested = false;
            std::vector<std::string> current;
            {
                std::lock_guard<std::mutex> lock (mutex);
                current = folders;
            }
            scanPass (current);
        } while (rescanRequested && ! stopRequested);
        scanning = false;
    });
}

void FontLibrary::addFile (const std::string& path)
{
    std::uint64_t size = 0;
    std::int64_t time = 0;
    if (! fileStamp (path, size, time))
        return;
    auto info = readPresetList (path);
    if (! info.valid)
        return;
    auto entry = makeEntry (path, size, time, std::move (info));
    {
        std::lock_guard<std::mutex> lock (mutex);
        std::erase_if (fonts, [&] (const LibraryFont& f) { return f.path == path; });
        fonts.push_back (std::move (entry));
    }
    ++generation;
    saveIndex();
}

std::vector<LibraryFont> FontLibrary::fontsCopy()
{
    std::lock_guard<std::mutex> lock (mutex);
    return fonts;
}

std::vector<PresetHit> FontLibrary::search (const std::string& query, std::size_t maxCount)
{
    std::lock_guard<std::mutex> lock (mutex);
    return searchPresets (fonts, query, maxCount);
}

int FontLibrary::presetCount()
{
    std::lock_guard<std::mutex> lock (mutex);
    int n = 0;
    for (const auto& f : fonts)
        n += (int) f.presets.size();
    return n;
}

std::vector<PresetHit> searchPresets (const std::vector<LibraryFont>& fonts, const std::string& query, std::size_t maxCount)
{
    const auto parsed = search::parseQuery (query);
    const auto words = scoringWords (query);
    std::vector<PresetHit> hits;
    for (const auto& font : fonts)
    {
        const auto stem = fileStem (font.path);
        const auto display = font.name.empty() ? stem : font.name;
        for (const auto& preset : font.presets)
        {
            const std::string category = presetCategory (preset.bank, preset.program, preset.name);
            if (! query.empty() && ! parsed.matches (preset.name + " | " + font.name + " | " + stem + " | " + category))
                continue;
            PresetHit hit { font.path, display, preset.name, category, preset.bank, preset.program, 0 };
            const auto name = lowerAscii (preset.name), cat = lowerAscii (category), fontText = lowerAscii (display + " " + stem);
            for (const auto& w : words)
                hit.score += 10 * quality (name, w) + 2 * quality (cat, w) + quality (fontText, w);
            hits.push_back (std::move (hit));
        }
    }
    std::stable_sort (hits.begin(), hits.end(), [] (const PresetHit& a, const PresetHit& b)
    {
        if (a.score != b.score)
            return a.score > b.score;
        if (a.fontName == b.fontName)
        {
            if (a.path != b.path)
                return a.path < b.path;
            return a.bank != b.bank ? a.bank < b.bank : a.program < b.program;
        }
        return lowerAscii (a.fontName) < lowerAscii (b.fontName);
    });
    if (hits.size() > maxCount)
        hits.resize (maxCount);
    return hits;
}

std::vector<std::string> defaultFolders()
{
    std::vector<std::string> list;
    const auto consider = [&] (const juce::File& folder)
    {
        const auto path = folder.getFullPathName().toStdString();
        if (! path.empty() && folder.isDirectory() && std::find (list.begin(), list.end(), path) == list.end())
            list.push_back (path);
    };
    const auto considerLines = [&] (const juce::File& file)
    {
        const auto text = sfz::readTextFile (file.getFullPathName().toStdString());
        if (! text)
            return;
        for (const auto& line : juce::StringArray::fromLines (juce::String::fromUTF8 (text->data(), (int) text->size())))
            if (const auto trimmed = line.trim(); trimmed.isNotEmpty() && juce::File::isAbsolutePath (trimmed))
                consider (juce::File (trimmed));
    };
    const auto& dr = doRodiveAccess();
    if (! dr.installDataFolder.empty())
        consider (juce::File (juce::String::fromUTF8 (dr.installDataFolder.c_str())).getChildFile ("Patches").getChildFile ("Soundfonts"));
    if (! dr.userDataFolder.empty())
        consider (juce::File (juce::String::fromUTF8 (dr.userDataFolder.c_str())));
    const auto data = dataFolder();
    considerLines (data.getChildFile ("soundfont-folders.txt"));
    consider (juce::File::getSpecialLocation (juce::File::userDocumentsDirectory));
    consider (juce::File::getSpecialLocation (juce::File::userMusicDirectory));
    consider (juce::File::getSpecialLocation (juce::File::userDesktopDirectory));
    consider (juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("Downloads"));
    considerLines (data.getChildFile ("browser-folders.txt"));
    return list;
}

void startLibrary (bool rescan)
{
    static bool indexLoaded = false;
    auto& library = FontLibrary::instance();
    if (! indexLoaded)
    {
        indexLoaded = true;
        library.loadIndex (dataFolder().getChildFile ("soundfont-index.txt").getFullPathName().toStdString());
    }
    library.startScan (defaultFolders(), rescan);
}
} // namespace kelv::sf
