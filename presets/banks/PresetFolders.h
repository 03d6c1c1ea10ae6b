#pragma once

#include "engine/DoRodiveAccess.h"

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace kelv
{
/** One entry of a preset list: a file path (or a bank reference), its path relative to the
    folder it was found in ('Bass/Deep sub.drst') and the text shown for it ('Deep sub'). */
struct PresetListEntry
{
    std::string id;
    std::string menuPath;
    std::string label;
};

/** DO Rodive's factory and user preset folders of a plugin, factory first; no disk access. */
std::vector<std::string> drPresetFolders (const natives::DrAccess& dr, bool generator, const std::string& pluginName);

/** Every file with the extension (lower case, with its dot) below the folders, one entry per
    relative path (case ignored, a later folder wins), sorted with menuPathLess. */
std::vector<PresetListEntry> listPresetFiles (const std::vector<std::string>& folders, const std::string& extension);

/** The first entry whose label equals the text, ASCII case ignored; -1 for none. */
int findPresetByLabel (const std::vector<PresetListEntry>& list, const std::string& text);

/** The index a step leads to, wrapping at both ends; from no current entry next gives the first
    and previous the last; -1 for an empty list. */
int presetStep (int current, int delta, int count);

/** "3 / 12": the index counted from 1 and the count. */
std::string presetCounterText (int index, int count);

/** Menu order: a folder's own files first, then its sub-folders, names in natural order. */
bool menuPathLess (const std::string& a, const std::string& b);

/** Natural order of two texts: digit runs by value, ASCII case ignored, then plain byte order. */
int naturalCompare (const std::string& a, const std::string& b);

/** The folder part of a menu path (through its last '/') and its name without extension. */
std::pair<std::string, std::string> splitMenuPath (const std::string& menuPath);

std::string pathToUtf8 (const std::filesystem::path& path);
} // namespace kelv
