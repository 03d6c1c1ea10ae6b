#include "presets/banks/PresetFolders.h"

#include <algorithm>
#include <map>
#include <system_error>

namespace kelv
{
namespace
{
char lowerAscii (char c) { return c >= 'A' && c <= 'Z' ? (char) (c - 'A' + 'a') : c; }

std::string lowerAscii (std::string text)
{
    for (auto& c : text)
        c = lowerAscii (c);
    return text;
}

bool isDigit (char c) { return c >= '0' && c <= '9'; }

int byteOrder (const std::string& a, const std::string& b)
{
    const int c = a.compare (b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

std::string joinFolder (const std::string& base, const char* middle, const char* kindFolder, const std::string& plugin)
{
    std::string path = base;
    if (path.back() != '/' && path.back() != '\\')
        path += '/';
    return path + middle + kindFolder + "/" + plugin;
}

/** The extension from the last dot of a file name; none when that dot is its first character. */
std::string extensionOf (const std::string& fileName)
{
    const auto dot = fileName.rfind ('.');
    if (dot == std::string::npos || dot == 0)
        return {};
    return fileName.substr (dot);
}
} // namespace

std::vector<std::string> drPresetFolders (const natives::DrAccess& dr, bool generator, const std::string& pluginName)
{
    std::vector<std::string> folders;
    if (pluginName.empty())
        return folders;
    const char* kindFolder = generator ? "Generators" : "Effects";
    if (! dr.installDataFolder.empty())
        folders.push_back (joinFolder (dr.installDataFolder, "Patches/Plugin presets/", kindFolder, pluginName));
    if (! dr.userDataFolder.empty())
        folders.push_back (joinFolder (dr.userDataFolder, "Presets/Plugin presets/", kindFolder, pluginName));
    return folders;
}

std::string pathToUtf8 (const std::filesystem::path& path)
{
    const auto text = path.u8string();
    return std::string (text.begin(), text.end());
}

std::vector<PresetListEntry> listPresetFiles (const std::vector<std::string>& folders, const std::string& extension)
{
    namespace fs = std::filesystem;
    std::map<std::string, PresetListEntry> found;
    for (const auto& folderText : folders)
    {
        if (folderText.empty())
            continue;
        std::error_code ec;
        const fs::path folder = fs::u8path (folderText);
        if (! fs::is_directory (folder, ec) || ec)
            continue;
        fs::recursive_directory_iterator it (folder, fs::directory_options::skip_permission_denied, ec);
        for (; ! ec && it != fs::recursive_directory_iterator(); it.increment (ec))
        {
            std::error_code fileError;
            if (! it->is_regular_file (fileError) || fileError)
                continue;
            const auto& path = it->path();
            if (lowerAscii (extensionOf (pathToUtf8 (path.filename()))) != extension)
                continue;
            std::string relative = pathToUtf8 (path.lexically_relative (folder));
            std::replace (relative.begin(), relative.end(), '\\', '/');
            PresetListEntry entry { pathToUtf8 (path), relative, splitMenuPath (relative).second };
            found[lowerAscii (relative)] = std::move (entry);
        }
    }
    std::vector<PresetListEntry> list;
    list.reserve (found.size());
    for (auto& [key, entry] : found)
        list.push_back (std::move (entry));
    std::sort (list.begin(), list.end(), [] (const auto& a, const auto& b) { return menuPathLess (a.menuPath, b.menuPath); });
    return list;
}

int findPresetByLabel (const std::vector<PresetListEntry>& list, const std::string& text)
{
    const auto wanted = lowerAscii (text);
    for (size_t i = 0; i < list.size(); ++i)
        if (lowerAscii (list[i].label) == wanted)
            return (int) i;
    return -1;
}

int presetStep (int current, int delta, int count)
{
    if (count <= 0)
        return -1;
    const int start = current >= 0 && current < count ? current : (delta > 0 ? -1 : 0);
    return ((start + delta) % count + count) % count;
}

std::string presetCounterText (int index, int count)
{
    return std::to_string ((long long) index + 1) + " / " + std::to_string (count);
}

std::pair<std::string, std::string> splitMenuPath (const std::string& menuPath)
{
    const auto slash = menuPath.rfind ('/');
    std::string folder = slash == std::string::npos ? std::string() : menuPath.substr (0, slash + 1);
    std::string name = slash == std::string::npos ? menuPath : menuPath.substr (slash + 1);
    const auto dot = name.rfind ('.');
    if (dot != std::string::npos && dot != 0)
        name.resize (dot);
    return { std::move (folder), std::move (name) };
}

int naturalCompare (const std::string& a, const std::string& b)
{
    size_t i = 0, j = 0;
    while (i < a.size())
    {
        if (j >= b.size())
            return 1;
        if (isDigit (a[i]) && isDigit (b[j]))
        {
            while (i < a.size() && a[i] == '0')
                ++i;
            while (j < b.size() && b[j] == '0')
                ++j;
            size_t endA = i, endB = j;
            while (endA < a.size() && isDigit (a[endA]))
                ++endA;
            while (endB < b.size() && isDigit (b[endB]))
                ++endB;
            const size_t lenA = endA - i, lenB = endB - j;
            if (lenA != lenB)
                return lenA < lenB ? -1 : 1;
            for (size_t k = 0; k < lenA; ++k)
                if (a[i + k] != b[j + k])
                    return a[i + k] < b[j + k] ? -1 : 1;
            i = endA;
            j = endB;
            continue;
        }
        const auto ca = (unsigned char) lowerAscii (a[i]), cb = (unsigned char) lowerAscii (b[j]);
        if (ca != cb)
            return ca < cb ? -1 : 1;
        ++i;
        ++j;
    }
    if (j < b.size())
        return -1;
    return byteOrder (a, b);
}

bool menuPathLess (const std::string& a, const std::string& b)
{
    const auto [folderA, nameA] = splitMenuPath (a);
    const auto [folderB, nameB] = splitMenuPath (b);
    if (folderA == folderB)
    {
        const int c = naturalCompare (nameA, nameB);
        return c != 0 ? c < 0 : a < b;
    }
    if (folderB.compare (0, folderA.size(), folderA) == 0)
        return true;
    if (folderA.compare (0, folderB.size(), folderB) == 0)
        return false;
    return naturalCompare (folderA, folderB) < 0;
}
} // namespace kelv
