#include "services/BackupNames.h"

#include <gtest/gtest.h>

using namespace kelv::safety;

TEST (BackupNames, NamesAndTheirShapes)
{
    EXPECT_EQ (backupFileName ("song", BackupKind::overwritten, 2024, 5, 1, 13, 5), "song (overwritten on 2024-05-01 at 13h05)");
    EXPECT_EQ (backupFileName ("song", BackupKind::autosaved, 2024, 5, 1, 13, 5), "song (autosaved on 2024-05-01 at 13h05)");

    const std::pair<const char*, bool> cases[] = {
        { "song", true },
        { "song (2024-05-01 13.05.07)", true },
        { "song (autosaved on 2024-05-01 at 13h05)", true },
        { "song (overwritten on 2024-05-01 at 13h05)", true },
        { "song (autosaved on 2024-05-01 at 13h05)_12", true },
        { "song (autosaved on 2024-05-01 at 13h05)_", false },
        { "song (autosaved on 2024-05-01 at 13h05)_x", false },
        { "song (autosaved on 2024-05-01 at 13h5)", false },
        { "Song (autosaved on 2024-05-01 at 13h05)", false },
        { "song 2 (autosaved on 2024-05-01 at 13h05)", false },
        { "song (saved on 2024-05-01 at 13h05)", false },
        { "son", false },
        { "", false },
    };
    for (const auto& [name, backup] : cases)
        EXPECT_EQ (isBackupNameOf (name, "song"), backup) << name;
    EXPECT_TRUE (isOverwriteBackup ("song (overwritten on 2024-05-01 at 13h05)_2"));
    EXPECT_FALSE (isOverwriteBackup ("song (autosaved on 2024-05-01 at 13h05)"));
}

TEST (BackupNames, PruningKeepsTheNewestAndAtLeastOne)
{
    const std::vector<BackupEntry> entries = {
        { "song (autosaved on 2024-05-01 at 13h05)", 30 },
        { "other (autosaved on 2024-05-01 at 13h05)", 5 },
        { "song (overwritten on 2024-05-01 at 13h04)", 10 },
        { "song (autosaved on 2024-05-01 at 13h04)", 20 },
    };
    EXPECT_EQ (backupsToPrune (entries, "song", 2), std::vector<std::string> { "song (overwritten on 2024-05-01 at 13h04)" });
    for (int keep : { 0, 1, -3 })
        EXPECT_EQ (backupsToPrune (entries, "song", keep).size(), 2u) << keep;
    EXPECT_TRUE (backupsToPrune (entries, "song", 5).empty());

    // Equal times: a shorter name first.
    const std::vector<BackupEntry> tied = { { "song (autosaved on 2024-05-01 at 13h05)_2", 7 }, { "song (autosaved on 2024-05-01 at 13h05)", 7 } };
    EXPECT_EQ (backupsOf (tied, "song")[0].name, "song (autosaved on 2024-05-01 at 13h05)");

    EXPECT_EQ (newestBackupOf (entries, "song", true), "song (autosaved on 2024-05-01 at 13h05)");
    const std::vector<BackupEntry> overwrittenOnly = { { "song (overwritten on 2024-05-01 at 13h04)", 10 } };
    EXPECT_TRUE (newestBackupOf (overwrittenOnly, "song", false).empty());
    EXPECT_EQ (newestBackupOf (overwrittenOnly, "song", true), "song (overwritten on 2024-05-01 at 13h04)");
    EXPECT_TRUE (newestBackupOf ({}, "song", true).empty());
}
