#include "services/BackupNames.h"

#include <algorithm>
#include <cstdio>

namespace kelv::safety
{
namespace
{
bool isDigit (char c) { return c >= '0' && c <= '9'; }

/** Each 'd' of the pattern stands for one ASCII digit, every other character for itself. */
bool matchesShape (const std::string& text, size_t from, const char* pattern)
{
    const std::string shape (pattern);
    if (text.size() - from != shape.size())
        return false;
    for (size_t i = 0; i < shape.size(); ++i)
        if (shape[i] == 'd' ? ! isDigit (text[from + i]) : text[from + i] != shape[i])
            return false;
    return true;
}

bool isDatedCopyOf (const std::string& name, const std::string& base)
{
    if (name == base)
        return true;
    return name.size() == base.size() + 22 && name.compare (0, base.size(), base) == 0
           && matchesShape (name, base.size(), " (dddd-dd-dd dd.dd.dd)");
}

bool nameBefore (const std::string& a, const std::string& b)
{
    return std::lexicographical_compare (a.begin(), a.end(), b.begin(), b.end(),
                                         [] (char x, char y) { return (unsigned char) x < (unsigned char) y; });
}
} // namespace

std::string backupFileName (const std::string& name, BackupKind kind, int year, int month, int day, int hour, int minute)
{
    char suffix[64];
    std::snprintf (suffix, sizeof (suffix), " (%s on %04d-%02d-%02d at %02dh%02d)",
                   kind == BackupKind::overwritten ? "overwritten" : "autosaved", year, month, day, hour, minute);
    return name + suffix;
}

bool isBackupNameOf (const std::string& candidate, const std::string& base)
{
    if (isDatedCopyOf (candidate, base))
        return true;
    if (candidate.size() <= base.size() || candidate.compare (0, base.size(), base) != 0)
        return false;

    std::string tail = candidate.substr (base.size());
    size_t digitsFrom = tail.size();
    while (digitsFrom > 0 && isDigit (tail[digitsFrom - 1]))
        --digitsFrom;
    if (digitsFrom < tail.size() && digitsFrom >= 2 && tail[digitsFrom - 1] == '_')
        tail.resize (digitsFrom - 1);

    for (const char* prefix : { " (autosaved on ", " (overwritten on " })
    {
        const std::string start (prefix);
        if (tail.size() == start.size() + 20 && tail.compare (0, start.size(), start) == 0
            && matchesShape (tail, start.size(), "dddd-dd-dd at ddhdd)"))
            return true;
    }
    return false;
}

bool isOverwriteBackup (const std::string& name)
{
    return name.find (" (overwritten on ") != std::string::npos;
}

std::vector<BackupEntry> backupsOf (const std::vector<BackupEntry>& entries, const std::string& base)
{
    std::vector<BackupEntry> result;
    for (const auto& entry : entries)
        if (isBackupNameOf (entry.name, base))
            result.push_back (entry);
    std::sort (result.begin(), result.end(), [] (const BackupEntry& a, const BackupEntry& b) {
        return a.modified != b.modified ? a.modified < b.modified : nameBefore (a.name, b.name);
    });
    return result;
}

std::vector<std::string> backupsToPrune (const std::vector<BackupEntry>& entries, const std::string& base, int keep)
{
    const auto backups = backupsOf (entries, base);
    const size_t kept = (size_t) std::max (keep, 1);
    std::vector<std::string> names;
    for (size_t i = 0; i + kept < backups.size(); ++i)
        names.push_back (backups[i].name);
    return names;
}

std::string newestBackupOf (const std::vector<BackupEntry>& entries, const std::string& base, bool includeOverwritten)
{
    const auto backups = backupsOf (entries, base);
    for (auto it = backups.rbegin(); it != backups.rend(); ++it)
        if (includeOverwritten || ! isOverwriteBackup (it->name))
            return it->name;
    return {};
}
} // namespace kelv::safety
