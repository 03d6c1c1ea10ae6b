#include "model/NewProjectTemplates.h"

#include "fx/EffectFactory.h"
#include "model/SynthPresets.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace kelv
{
void Pattern::addStepNotes (int channel, const std::vector<int>& steps, float velocity)
{
    for (int step : steps)
    {
        Note n;
        n.position = (std::int64_t) step * 240;
        n.length = 240;
        n.channel = channel;
        n.key = 60;
        n.velocity = velocity;
        notes.push_back (n);
    }
}

void Pattern::addNotes (int channel, const std::vector<std::array<int, 3>>& list)
{
    for (auto& [step, length, key] : list)
    {
        Note n;
        n.position = (std::int64_t) step * 240;
        n.length = (std::int64_t) length * 240;
        n.channel = channel;
        n.key = key;
        n.velocity = 0.78f;
        notes.push_back (n);
    }
}

//==============================================================================
namespace
{
    /** Leading integer text as the standard conversion reads it; none when absent or out of 32 bits. */
    bool readInt (const std::string& text, std::int32_t& value)
    {
        errno = 0;
        char* end = nullptr;
        const long long v = std::strtoll (text.c_str(), &end, 10);
        if (end == text.c_str() || errno == ERANGE || v < INT_MIN || v > INT_MAX)
            return false;
        value = (std::int32_t) v;
        return true;
    }
} // namespace

std::string NewProjectOptions::toText() const
{
    const char* chain = newMasterChain == 0 ? "empty" : newMasterChain == 1 ? "clipper" : "default";
    return "newInserts=" + std::to_string (newInserts) + "\nnewMasterChain=" + chain + "\nnewCleanMixer="
           + (newCleanMixer ? "1" : "0") + "\nplaylistTracks=" + std::to_string (playlistTracks)
           + "\nnewAutoCrossfades=" + (newAutoCrossfades ? "1" : "0") + "\n";
}

void NewProjectOptions::parseLine (const std::string& key, const std::string& value)
{
    std::int32_t v = 0;
    if (key == "newInserts")
        newInserts = readInt (value, v) ? std::clamp (v, 0, 500) : 16;
    else if (key == "newMasterChain")
        newMasterChain = value == "clipper" ? 1 : value == "empty" ? 0 : 2;
    else if (key == "newCleanMixer")
        newCleanMixer = value == "1";
    else if (key == "playlistTracks")
        playlistTracks = readInt (value, v) ? std::clamp (v, 1, 500) : 16;
    else if (key == "newAutoCrossfades")
        newAutoCrossfades = value != "0";
}

NewProjectOptions& newProjectOptions()
{
    static NewProjectOptions options;
    return options;
}

std::vector<std::string> newProjectTemplates()
{
    return { "Empty", "Basic beat", "Trap with 808", "House" };
}

Song makeTemplateSong (int number)
{
    Song song = makeDefaultSong();
    if (number == 1)
        return song;
    auto& p = song.patterns[0];
    p.notes.clear();
    if (number == 0)
        return song;

    if (number == 2)
    {
        song.bpm = 140.0;
        p.name = "Trap";
        p.length = 7680;
        p.addStepNotes (0, { 0, 10, 16, 26 }, 0.9f);
        p.addStepNotes (3, { 8, 24 }, 0.78f);
        for (int step = 0; step < 32; step += 2)
            p.addStepNotes (2, { step }, step % 4 == 0 ? 0.7f : 0.45f);
        p.addStepNotes (2, { 13, 29 }, 0.5f);
        song.channels[4] = makeSynthChannel ("808", "808 Bass", 5, 0.85f);
        p.addNotes (4, { { 0, 6, 36 }, { 10, 4, 36 }, { 16, 6, 39 }, { 26, 6, 34 } });
        Note glide;
        glide.position = 6720;
        glide.length = 480;
        glide.channel = 4;
        glide.key = 41;
        glide.velocity = 0.78f;
        glide.slide = true;
        p.notes.push_back (glide);
        song.swing = 0.0f;
        p.sortNotes();
        return song;
    }

    song.bpm = 124.0;
    p.name = "House";
    p.addStepNotes (0, { 0, 4, 8, 12 }, 0.9f);
    p.addStepNotes (1, { 4, 12 }, 0.78f);
    p.addStepNotes (2, { 2, 6, 10, 14 }, 0.6f);
    song.channels[4] = makeSynthChannel ("Bass", "Reese Bass", 5, 0.78f);
    p.addNotes (4, { { 2, 2, 33 }, { 6, 2, 33 }, { 10, 2, 36 }, { 14, 2, 31 } });
    song.channels.push_back (makeSynthChannel ("Chord", "Pluck", 6, 0.6f));
    p.addNotes (5, { { 3, 1, 57 }, { 7, 1, 57 }, { 11, 1, 57 }, { 3, 1, 60 }, { 7, 1, 60 }, { 11, 1, 60 },
                     { 3, 1, 64 }, { 7, 1, 64 }, { 11, 1, 64 } });
    song.swing = 0.15f;
    p.sortNotes();
    return song;
}

Song makeNewProjectSong (int number)
{
    Song song = makeTemplateSong (number <= 0 ? 0 : number);
    song.applyNewProjectOptions (newProjectOptions());
    return song;
}

void Song::applyNewProjectOptions (const NewProjectOptions& options)
{
    const int n = std::clamp (options.newInserts, 0, maxInserts);
    if (mixer.empty())
    {
        mixer = makeMixerInserts (n);
    }
    else
    {
        if ((int) mixer.size() > n + 1)
            mixer.resize ((size_t) n + 1);
        while ((int) mixer.size() < n + 1)
        {
            Insert ins;
            ins.name = defaultInsertName ((int) mixer.size());
            mixer.push_back (std::move (ins));
        }
    }
    for (auto& c : channels)
        if (c.mixer > n)
            c.mixer = 0;
    for (auto& ins : mixer)
        ins.sends.erase (std::remove_if (ins.sends.begin(), ins.sends.end(), [n] (const Send& s) { return s.target > n; }),
                         ins.sends.end());
    for (auto& t : playlistTracks)
        if (t.insert > n)
            t.insert = -1;

    if (options.newMasterChain == 0 || options.newMasterChain == 1)
    {
        mixer[0].effects.clear();
        if (options.newMasterChain == 1)
            mixer[0].effects.push_back (initEffectSlot (EffectKind::rurodiSoftClipper));
    }
    cleanMixer = options.newCleanMixer;
    autoCrossfades = options.newAutoCrossfades;
    playTruncatedNotes = true;
}

//==============================================================================
std::string safeProjectName (const std::string& name)
{
    std::string s = name;
    for (auto& ch : s)
    {
        const auto b = (unsigned char) ch;
        if (b < 0x20 || std::string ("<>:\"/\\|?*").find (ch) != std::string::npos)
            ch = '_';
    }
    auto isTrim = [] (char c) { return c == '.' || c == ' '; };
    size_t first = 0;
    while (first < s.size() && isTrim (s[first]))
        ++first;
    size_t last = s.size();
    while (last > first && isTrim (s[last - 1]))
        --last;
    s = s.substr (first, last - first);
    return s.empty() ? std::string ("Untitled") : s;
}

std::string newProjectFilePath (const NewProjectSettings& settings, const char* extension)
{
    if (settings.folder.empty())
        return {};
    std::string folder = settings.folder;
    while (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\'))
        folder.pop_back();
    const auto name = safeProjectName (settings.name);
    std::string path = folder + "/";
    if (settings.ownFolder)
        path += name + "/";
    return path + name + (extension != nullptr ? extension : "");
}

void applyNewProjectSettings (Song& song, const NewProjectSettings& settings)
{
    song.bpm = std::isnan (settings.tempo) ? song.bpm : std::clamp (settings.tempo, 10.0, 522.0);
    song.beatsPerBar = std::clamp (settings.beatsPerBar, 1, 16);
    song.info.title = settings.title.empty() ? settings.name : settings.title;
}

std::string templateNameFromPath (const std::string& path)
{
    const auto slash = path.find_last_of ("/\\");
    std::string name = slash == std::string::npos ? path : path.substr (slash + 1);
    const auto dot = name.find_last_of ('.');
    if (dot != std::string::npos && dot > 0)
        name.erase (dot);
    return name;
}
} // namespace kelv
