#pragma once

#include "model/Song.h"

#include <string>
#include <vector>

namespace kelv
{
/** The process-wide new-project options (message thread). */
NewProjectOptions& newProjectOptions();

/** Names of the built-in templates, in template order. */
std::vector<std::string> newProjectTemplates();
/** The song of a built-in template (0 Empty, 1 Basic beat, 2 Trap with 808, 3 and others House). */
Song makeTemplateSong (int number);
/** A template song (Empty for numbers of 0 or less) with the new-project options applied. */
Song makeNewProjectSong (int number);

/** What the new-project window asks for. */
struct NewProjectSettings
{
    std::string name;
    std::string folder;
    bool ownFolder = false;
    double tempo = 130.0;
    std::int32_t beatsPerBar = 4;
    std::string title;
};

/** A project name with the characters that files cannot hold replaced; "Untitled" when empty. */
std::string safeProjectName (const std::string& name);
/** folder/[name/]name + extension; empty without a folder. */
std::string newProjectFilePath (const NewProjectSettings& settings, const char* extension);
/** Tempo, metre and title of the new-project window. */
void applyNewProjectSettings (Song& song, const NewProjectSettings& settings);
/** A template file's display name: the file name without folders and extension. */
std::string templateNameFromPath (const std::string& path);
} // namespace kelv
