#pragma once

#include "model/Song.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace kelv::safety
{
using PathMap = std::map<std::string, std::string>;

/** A path text in the form used to compare references: "/" separators, no doubled separators,
    ASCII lower case. */
std::string normalisedPath (const std::string& path);

/** Every sample file path the song refers to, once per normalised path, in the order met:
    channel by channel (its sample when its kind plays one, the three-oscillator synth's custom
    wave and the SoundFont player's font included, its zones, its StandIn renders), then
    insert by insert (its StandIn renders, then the samples of its effect slots, nested slots
    included). Empty paths are skipped. */
std::vector<std::string> referencedSamples (const Song& song);

/** Replaces every sample reference whose normalised path equals that of a key of `moved`;
    returns the number of references changed. */
int relinkSamples (Song& song, const PathMap& moved);

/** Finds samples again after a project moved: relative paths are joined to the project folder;
    missing absolute paths are looked for by file name in the folder and its "samples",
    "Samples", "Audio" and "Audio/Recorded" subfolders. Returns what relinkSamples reports (the
    number of references changed), 0 when nothing was found. */
int locateMissingSamples (Song& song, const std::string& projectFolder, const std::function<bool (const std::string&)>& exists);

/** The stem itself when free, else the first free of stem_2, stem_3, ... */
std::string uniqueName (const std::string& stem, const std::function<bool (const std::string&)>& taken);

/** The package entry name of every referenced sample: folder + "/" + a unique file name
    (unique without regard to ASCII case). Looks at no file. */
PathMap packagePlan (const Song& song, const std::string& folder);
} // namespace kelv::safety
