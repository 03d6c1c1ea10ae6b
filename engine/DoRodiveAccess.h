#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kelv
{
namespace natives
{
/** DO Rodive's folders as UTF-8 paths; a folder that was not found is empty. */
struct DrFolders
{
    std::string installFolder, installDataFolder, userDataFolder, homeFolder;
};

/** The folders and the file operations the DR-native emulations and the DRP import use. */
struct DrAccess
{
    std::string installFolder, installDataFolder, userDataFolder, homeFolder;
    std::function<bool (const std::string&)> fileExists;
    std::function<std::vector<std::uint8_t> (const std::string&)> readFile;
    std::function<std::vector<std::string> (const std::string&)> listPresetFiles;
    std::function<std::string (const std::vector<std::uint8_t>&, const std::string&)> writeEmbeddedSample;
};

/** The folders, worked out afresh on every call. */
DrFolders drFolders();

/** Stores sample data a DR project carries inside itself as a file of its own in "drp-embedded"
    (the same data and name reuse the same file); its full path, empty when it cannot be written. */
std::string writeEmbeddedSample (const std::vector<std::uint8_t>& data, const std::string& name);
} // namespace natives

/** The process-wide access object, built on first use. */
const natives::DrAccess& doRodiveAccess();
} // namespace kelv
