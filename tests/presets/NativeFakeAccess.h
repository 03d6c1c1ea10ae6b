#pragma once

#include "engine/DoRodiveAccess.h"

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace kelv::test
{
/** An installation held in memory: files by full path, with counters of what was read. */
struct FakeDrInstallation
{
    std::map<std::string, std::vector<std::uint8_t>> files;
    std::vector<std::string> reads;

    /** An access record whose folders lie under "/dr" and whose callbacks work on the map. */
    natives::DrAccess access()
    {
        natives::DrAccess a;
        a.installFolder = "/dr";
        a.installDataFolder = "/dr/Data";
        a.userDataFolder = "/user";
        a.homeFolder = "/home";
        a.fileExists = [this] (const std::string& path) { return files.count (path) != 0; };
        a.readFile = [this] (const std::string& path) {
            reads.push_back (path);
            const auto it = files.find (path);
            return it == files.end() ? std::vector<std::uint8_t>() : it->second;
        };
        a.listPresetFiles = [this] (const std::string& folder) {
            std::vector<std::string> out;
            for (const auto& [path, bytes] : files)
                if (path.rfind (folder + "/", 0) == 0)
                    out.push_back (path);
            return out;
        };
        return a;
    }
};

/** The access of a machine without DO Rodive. */
inline natives::DrAccess noInstallation()
{
    natives::DrAccess a;
    a.homeFolder = "/home";
    a.fileExists = [] (const std::string&) { return false; };
    a.readFile = [] (const std::string&) { return std::vector<std::uint8_t>(); };
    a.listPresetFiles = [] (const std::string&) { return std::vector<std::string>(); };
    return a;
}
} // namespace kelv::test
