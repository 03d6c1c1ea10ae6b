#include "services/SampleSafety.h"

#include <algorithm>
#include <cctype>
#include <set>

namespace kelv::safety
{
namespace
{
    /** Kinds whose `sample` names a file of the user's that the instrument plays from: the
        sample players, the three-oscillator synth's custom wave and the SoundFont player's font.
        (Other kinds keep paths into the DO Rodive installation there, which do not travel.) */
    bool channelSampleIsUserFile (int kind)
    {
        return kind == 5 || kind == 6 || kind == 26 || kind == 35 || kind == 42 || kind == 49;
    }

    /** Calls fn on every sample path field of a slot and the slots nested in it. */
    template <typename Slot, typename Fn>
    void forEachSlotSample (Slot& slot, Fn&& fn, int depth = 0)
    {
        if (depth > 64)
            return;
        fn (slot.sample);
        for (auto& branch : slot.branches)
            for (auto& inner : branch.chain)
                forEachSlotSample (inner, fn, depth + 1);
        for (auto& node : slot.patcher.nodes)
            if (node.kind != PatchNode::channelNode)
                forEachSlotSample (node.effect, fn, depth + 1);
    }

    template <typename SongT, typename Fn>
    void forEachSample (SongT& song, Fn&& fn)
    {
        for (auto& c : song.channels)
        {
            if (channelSampleIsUserFile (c.instrument))
                fn (c.sample);
            for (auto& z : c.zones)
                fn (z.sample);
            for (auto& s : c.standIns)
                fn (s.path);
        }
        for (auto& in : song.mixer)
        {
            for (auto& s : in.standIns)
                fn (s.path);
            for (auto& slot : in.effects)
                forEachSlotSample (slot, fn);
        }
    }

    bool isRelative (const std::string& p)
    {
        if (p.empty() || p[0] == '/' || p[0] == '\\')
            return false;
        if (p.size() >= 2 && p[1] == ':' && std::isalpha ((unsigned char) p[0]))
            return false;
        return p.find ("://") == std::string::npos;
    }

    std::string fileNameOf (const std::string& p)
    {
        auto end = p.find_last_not_of ("/\\");
        if (end == std::string::npos)
            return {};
        auto start = p.find_last_of ("/\\", end);
        return p.substr (start == std::string::npos ? 0 : start + 1, end - (start == std::string::npos ? 0 : start + 1) + 1);
    }

    std::string join (const std::string& folder, const std::string& name)
    {
        const char sep = folder.find ('\\') != std::string::npos && folder.find ('/') == std::string::npos ? '\\' : '/';
        if (folder.empty())
            return name;
        if (folder.back() == '/' || folder.back() == '\\')
            return folder + name;
        return folder + sep + name;
    }

    std::string lowerAscii (std::string s)
    {
        for (auto& c : s)
            if (c >= 'A' && c <= 'Z')
                c = (char) (c - 'A' + 'a');
        return s;
    }
} // namespace

std::string normalisedPath (const std::string& path)
{
    std::string out;
    out.reserve (path.size());
    for (char c : path)
    {
        const char d = c == '\\' ? '/' : c;
        if (d == '/' && ! out.empty() && out.back() == '/' && out.size() > 1)
            continue;
        out += d;
    }
    return lowerAscii (out);
}

std::vector<std::string> referencedSamples (const Song& song)
{
    std::vector<std::string> out;
    std::set<std::string> seen;
    forEachSample (song, [&] (const std::string& p)
    {
        if (! p.empty() && seen.insert (normalisedPath (p)).second)
            out.push_back (p);
    });
    return out;
}

int relinkSamples (Song& song, const PathMap& moved)
{
    if (moved.empty())
        return 0;
    std::map<std::string, std::string> byNormalised;
    for (const auto& [from, to] : moved)
        byNormalised.emplace (normalisedPath (from), to);
    int changed = 0;
    forEachSample (song, [&] (std::string& p)
    {
        if (p.empty())
            return;
        auto it = byNormalised.find (normalisedPath (p));
        if (it != byNormalised.end() && p != it->second)
        {
            p = it->second;
            ++changed;
        }
    });
    return changed;
}

int locateMissingSamples (Song& song, const std::string& projectFolder, const std::function<bool (const std::string&)>& exists)
{
    if (projectFolder.empty() || ! exists)
        return 0;
    PathMap moved;
    for (const auto& p : referencedSamples (song))
    {
        if (isRelative (p))
        {
            moved[p] = join (projectFolder, p);
            continue;
        }
        if (exists (p))
            continue;
        const auto name = fileNameOf (p);
        if (name.empty())
            continue;
        for (const char* sub : { "", "samples", "Samples", "Audio", "Audio/Recorded" })
        {
            const auto candidate = join (*sub == 0 ? projectFolder : join (projectFolder, sub), name);
            if (exists (candidate))
            {
                moved[p] = candidate;
                break;
            }
        }
    }
    return moved.empty() ? 0 : relinkSamples (song, moved);
}

std::string uniqueName (const std::string& stem, const std::function<bool (const std::string&)>& taken)
{
    if (! taken || ! taken (stem))
        return stem;
    for (int n = 2;; ++n)
    {
        auto candidate = stem + "_" + std::to_string (n);
        if (! taken (candidate))
            return candidate;
    }
}

PathMap packagePlan (const Song& song, const std::string& folder)
{
    PathMap plan;
    std::set<std::string> used;
    for (const auto& p : referencedSamples (song))
    {
        const auto name = fileNameOf (p);
        if (name.empty())
            continue;
        const auto dot = name.find_last_of ('.');
        const bool splits = dot != std::string::npos && dot > 0;
        const auto stem = splits ? name.substr (0, dot) : name;
        const auto ext = splits ? name.substr (dot) : std::string();
        const auto unique = uniqueName (stem, [&] (const std::string& c) { return used.count (lowerAscii (c + ext)) > 0; });
        used.insert (lowerAscii (unique + ext));
        plan[p] = folder.empty() ? unique + ext : folder + "/" + unique + ext;
    }
    return plan;
}
} // namespace kelv::safety
