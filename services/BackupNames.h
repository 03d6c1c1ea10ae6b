#pragma once

#include <cstdint>
#include <string>
#include <vector>

/** Names of the dated copies the autosave folder keeps of each project, and which of them go
    when a project has more than the user keeps. Pure functions of names and times. */
namespace kelv::safety
{
enum class BackupKind
{
    autosaved = 0,
    overwritten = 1
};

/** One project file of a folder: its name without extension and its modification time (ms). */
struct BackupEntry
{
    std::string name;
    std::int64_t modified = 0;
};

/** name + " (autosaved on 2024-05-01 at 13h05)" (or "overwritten"). */
std::string backupFileName (const std::string& name, BackupKind kind, int year, int month, int day, int hour, int minute);

/** True when candidate is base itself, a dated copy of base, or one of its backups (with an
    optional "_N" counter after the backup suffix). */
bool isBackupNameOf (const std::string& candidate, const std::string& base);

bool isOverwriteBackup (const std::string& name);

/** The backups of base, oldest first (equal times by name). */
std::vector<BackupEntry> backupsOf (const std::vector<BackupEntry>& entries, const std::string& base);

/** The oldest backups of base beyond the newest keep (at least one always stays). */
std::vector<std::string> backupsToPrune (const std::vector<BackupEntry>& entries, const std::string& base, int keep);

/** The newest backup of base, overwrite backups only when asked; empty when none. */
std::string newestBackupOf (const std::vector<BackupEntry>& entries, const std::string& base, bool includeOverwritten);
} // namespace kelv::safety
