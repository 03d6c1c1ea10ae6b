// SFZ instruments into the sample-font model: one preset, a zone per region and channel.
#include "instruments/soundfont/SfzFiles.h"

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <set>

namespace kelv::sfz
{
namespace
{
const std::set<std::string>& supportedOpcodes()
{
    static const std::set<std::string> names = {
        "sample", "lokey", "hikey", "key", "lovel", "hivel", "pitch_keycenter", "pitch_keytrack", "transpose", "tune",
        "pitch", "volume", "gain", "amplitude", "pan", "offset", "end", "loop_mode", "loopmode", "loop_start",
        "loop_end", "loopstart", "loopend", "ampeg_delay", "ampeg_attack", "ampeg_hold", "ampeg_decay", "ampeg_sustain",
        "ampeg_release", "amp_veltrack", "fil_type", "filtype", "cutoff", "resonance", "fileg_delay", "fileg_attack",
        "fileg_hold", "fileg_decay", "fileg_sustain", "fileg_release", "fileg_depth", "pitcheg_delay", "pitcheg_attack",
        "pitcheg_hold", "pitcheg_decay", "pitcheg_sustain", "pitcheg_release", "pitcheg_depth", "amplfo_delay",
        "amplfo_freq", "amplfo_depth", "fillfo_delay", "fillfo_freq", "fillfo_depth", "pitchlfo_delay", "pitchlfo_freq",
        "pitchlfo_depth", "group", "off_by", "off_mode", "seq_length", "seq_position", "lorand", "hirand", "trigger",
        "sw_lokey", "sw_hikey", "sw_last", "sw_default", "delay",
    };
    return names;
}

std::string lower (std::string s)
{
    for (auto& c : s)
        if (c >= 'A' && c <= 'Z')
            c = (char) (c - 'A' + 'a');
    return s;
}

/** Reads the opcodes of one region map. */
class Region
{
public:
    Region (const OpcodeMap& m) : map (m)
    {
        offset = leadingInt (value ("__note_offset")) + 12 * leadingInt (value ("__octave_offset"));
    }

    std::string value (const char* name) const
    {
        const auto it = map.find (name);
        return it == map.end() ? std::string() : it->second;
    }
    bool has (const char* name) const { return map.count (name) != 0; }
    bool present (const char* name) const { return ! value (name).empty(); }

    /** The value as a float, read from its leading number; the default when there is none. */
    float number (const char* name, float fallback) const
    {
        static const locale_t cLocale = newlocale (LC_NUMERIC_MASK, "C", (locale_t) 0);
        const auto text = value (name);
        if (text.empty())
            return fallback;
        char* end = nullptr;
        errno = 0;
        const float v = cLocale != (locale_t) 0 ? strtof_l (text.c_str(), &end, cLocale) : std::strtof (text.c_str(), &end);
        if (end == text.c_str() || errno == ERANGE)
            return fallback;
        return v;
    }

    int key (const char* name, int fallback) const
    {
        const auto text = value (name);
        if (text.empty())
            return fallback;
        const int k = parseKey (text);
        return k >= 0 ? k + offset : fallback;
    }

    /** The lower-cased text of the first name present in the map, else the fallback. */
    std::string text (const char* name, const char* second, const char* fallback) const
    {
        if (has (name))
            return lower (value (name));
        if (second != nullptr && has (second))
            return lower (value (second));
        return fallback;
    }

    int offset = 0;

private:
    static int leadingInt (const std::string& s)
    {
        char* end = nullptr;
        const long v = std::strtol (s.c_str(), &end, 10);
        return end == s.c_str() ? 0 : (int) std::clamp (v, -100000L, 100000L);
    }

    const OpcodeMap& map;
};

std::int32_t truncated (float v) { return (std::int32_t) std::clamp ((double) v, -2147483648.0, 2147483647.0); }
std::int32_t rounded (double v) { return (std::int32_t) std::clamp (std::round (v), -2147483648.0, 2147483647.0); }
std::int32_t absoluteCents (float hz) { return rounded (1200.0 * std::log2 (std::max (hz, 1.0f) / 8.176)); }

void readEnvelope (const Region& r, const std::string& prefix, sf::Envelope& env)
{
    const auto n = [&] (const char* suffix) { return r.number ((prefix + suffix).c_str(), 0.0f); };
    env.delay = n ("_delay");
    env.attack = n ("_attack");
    env.hold = n ("_hold");
    env.decay = n ("_decay");
    env.release = n ("_release");
    env.sustain = std::clamp (n ("_sustain") / 100.0f, 0.0f, 1.0f);
    env.keyToHold = env.keyToDecay = 0.0f;
}

/** The zone values of a region, or false when its ranges drop it. */
bool convert (const Region& r, const SampleEntry& sample, sf::Zone& z)
{
    int lo = r.key ("lokey", 0), hi = r.key ("hikey", 127), centre = r.key ("pitch_keycenter", 60);
    const int single = r.key ("key", -1);
    if (single >= 0)
    {
        lo = hi = single;
        centre = r.key ("pitch_keycenter", single);
    }
    z.loKey = (std::uint8_t) std::clamp (lo, 0, 127);
    z.hiKey = (std::uint8_t) std::clamp (hi, 0, 127);
    const int loVel = truncated (r.number ("lovel", 1.0f));
    z.loVel = (std::uint8_t) std::clamp (loVel, 0, 127);
    z.hiVel = (std::uint8_t) std::clamp (truncated (r.number ("hivel", 127.0f)), 0, 127);
    if (z.loKey > z.hiKey || std::min (loVel, 127) > z.hiVel)
        return false;
    z.rootKey = std::clamp (centre, 0, 127);
    z.keyTrack = truncated (r.number ("pitch_keytrack", 100.0f));
    z.transpose = truncated (r.number ("transpose", 0.0f));
    z.tune = rounded (r.number ("tune", r.number ("pitch", 0.0f)));

    double level = (double) r.number ("volume", 0.0f) + r.number ("gain", 0.0f);
    const float amplitude = r.number ("amplitude", 100.0f);
    if (amplitude > 0.0f && amplitude != 100.0f)
        level += 20.0 * std::log10 (amplitude / 100.0);
    z.attenuation = (float) (level / -0.04);
    z.sampleRate = rounded (sample.sampleRate);

    const std::int64_t frames = sample.frames;
    const std::int64_t start = std::clamp<std::int64_t> (truncated (r.number ("offset", 0.0f)), 0, frames - 1);
    std::int64_t end = frames;
    if (r.present ("end"))
    {
        const std::int64_t e = truncated (r.number ("end", (float) frames));
        end = e < -1 ? 0 : std::min (e + 1, frames);
    }
    if (end <= start)
        return false;

    auto mode = r.text ("loop_mode", "loopmode", "");
    if (mode.empty())
        mode = (sample.loopStart >= 0 && sample.loopEnd > sample.loopStart) ? "loop_continuous" : "no_loop";
    std::int64_t s = truncated (r.number ("loop_start", r.number ("loopstart", (float) sample.loopStart)));
    std::int64_t l = (r.has ("loop_end") || r.has ("loopend")) ? (std::int64_t) truncated (r.number ("loop_end", r.number ("loopend", 0.0f))) + 1
                                                              : sample.loopEnd;
    const bool loops = mode == "loop_continuous" || mode == "loop_sustain";
    if (loops && (s < 0 || l <= s))
    {
        s = start;
        l = end;
    }
    const std::int64_t loopStart = s < 0 ? 0 : std::min (s, end);
    const std::int64_t loopEnd = std::clamp (l, loopStart, end);
    z.start = (std::uint32_t) start;
    z.end = (std::uint32_t) end;
    z.loopStart = (std::uint32_t) loopStart;
    z.loopEnd = (std::uint32_t) loopEnd;
    z.loopMode = (loops && loopEnd > loopStart) ? (mode == "loop_continuous" ? 1 : 2) : 0;
    z.oneShot = mode == "one_shot";

    z.volEnv.delay = r.number ("ampeg_delay", 0.0f) + r.number ("delay", 0.0f);
    z.volEnv.attack = r.number ("ampeg_attack", 0.0f);
    z.volEnv.hold = r.number ("ampeg_hold", 0.0f);
    z.volEnv.decay = r.number ("ampeg_decay", 0.0f);
    z.volEnv.sustain = std::clamp (r.number ("ampeg_sustain", 100.0f) / 100.0f, 0.0f, 1.0f);
    z.volEnv.release = std::max (r.number ("ampeg_release", 0.001f), 0.001f);
    z.volEnv.keyToHold = z.volEnv.keyToDecay = 0.0f;
    z.ampVelTrack = r.number ("amp_veltrack", 100.0f) / 100.0f;

    const auto filterType = r.text ("fil_type", "filtype", "lpf_2p");
    if (r.present ("cutoff") && filterType.rfind ("lpf", 0) == 0)
    {
        z.filterCutoff = std::clamp (absoluteCents (r.number ("cutoff", 20000.0f)), 1500, 13500);
        z.filterQ = rounded (10.0 * std::clamp (r.number ("resonance", 0.0f), 0.0f, 40.0f));
    }
    else
    {
        z.filterCutoff = 13500;
        z.filterQ = 0;
    }

    z.modEnv = {};
    z.modEnvToCutoff = z.modEnvToPitch = 0;
    if (r.present ("fileg_depth"))
    {
        readEnvelope (r, "fileg", z.modEnv);
        z.modEnvToCutoff = truncated (r.number ("fileg_depth", 0.0f));
    }
    else if (r.present ("pitcheg_depth"))
    {
        readEnvelope (r, "pitcheg", z.modEnv);
        z.modEnvToPitch = truncated (r.number ("pitcheg_depth", 0.0f));
    }

    const bool ampLfo = r.present ("amplfo_freq");
    if (ampLfo || r.present ("fillfo_freq"))
    {
        z.modLfoFreq = absoluteCents (ampLfo ? r.number ("amplfo_freq", 5.0f) : r.number ("fillfo_freq", 5.0f));
        z.modLfoDelay = ampLfo ? r.number ("amplfo_delay", 0.0f) : r.number ("fillfo_delay", 0.0f);
        z.modLfoToVolume = rounded ((double) r.number ("amplfo_depth", 0.0f) * -10.0);
        z.modLfoToCutoff = truncated (r.number ("fillfo_depth", 0.0f));
    }
    z.modLfoToPitch = 0;
    if (r.present ("pitchlfo_freq"))
    {
        z.vibLfoFreq = absoluteCents (r.number ("pitchlfo_freq", 5.0f));
        z.vibLfoDelay = r.number ("pitchlfo_delay", 0.0f);
        z.vibLfoToPitch = truncated (r.number ("pitchlfo_depth", 0.0f));
    }

    z.group = truncated (r.number ("group", 0.0f));
    z.offBy = truncated (r.number ("off_by", 0.0f));
    z.offFast = r.text ("off_mode", nullptr, "fast") != "normal";
    const int seqLength = truncated (r.number ("seq_length", 1.0f));
    z.seqLength = seqLength < 2 ? 1 : seqLength;
    const int seqPosition = truncated (r.number ("seq_position", 1.0f));
    z.seqPosition = std::min (seqPosition < 1 ? 1 : seqPosition, z.seqLength);
    z.loRand = r.number ("lorand", 0.0f);
    z.hiRand = r.number ("hirand", 1.0f);
    z.releaseTrigger = r.text ("trigger", nullptr, "attack") == "release";
    z.swLast = r.key ("sw_last", -1);
    const float pan = r.number ("pan", 0.0f);
    z.pan = pan < -100.0f ? -0.5f : std::min (pan, 100.0f) / 200.0f;
    z.exclusiveClass = 0;
    z.chorusSend = z.reverbSend = 0.0f;
    z.fromSfz = true;
    return true;
}
} // namespace

std::shared_ptr<sf::Font> loadText (const std::string& text, const std::string& folder, const std::string& name, std::string* error,
                                    Report* report)
{
    Report own;
    Report& r = report != nullptr ? *report : own;
    const auto loader = audioLoaderCopy();
    auto font = std::make_shared<sf::Font>();
    font->name = name;
    SampleTable table;
    std::vector<sf::Zone> zones;
    std::set<std::string> unsupported;

    for (const auto& map : parse (text, includeReader (folder, true)).regions)
    {
        for (const auto& [opcode, value] : map)
            if (opcode.rfind ("__", 0) != 0 && supportedOpcodes().count (opcode) == 0 && unsupported.insert (opcode).second)
                ++r.unsupportedOpcodes;
        const Region region (map);
        const int switchLo = region.key ("sw_lokey", -1);
        if (switchLo >= 0 && font->keySwitchLo == -1)
        {
            font->keySwitchLo = switchLo;
            font->keySwitchHi = std::max (switchLo, region.key ("sw_hikey", switchLo));
        }
        const int switchDefault = region.key ("sw_default", -1);
        if (switchDefault >= 0 && font->keySwitchDefault == -1)
            font->keySwitchDefault = switchDefault;

        const auto sampleName = region.value ("sample");
        if (sampleName.empty() || sampleName[0] == '*')
            continue;
        const auto& sample = sampleFor (folder, region.value ("__default_path"), sampleName, table, loader, *font, r);
        if (! sample.loaded)
            continue;
        sf::Zone zone;
        if (! convert (region, sample, zone))
            continue;
        const bool stereo = sample.channelStarts.size() == 2;
        for (size_t c = 0; c < sample.channelStarts.size(); ++c)
        {
            sf::Zone z = zone;
            const auto base = (std::uint32_t) sample.channelStarts[c];
            z.start += base;
            z.end += base;
            z.loopStart += base;
            z.loopEnd += base;
            if (stereo)
            {
                z.pan = std::clamp (zone.pan + (c == 0 ? -0.5f : 0.5f), -0.5f, 0.5f);
                z.attenuation += 75.2575f;
            }
            zones.push_back (z);
            ++r.zones;
        }
    }
    if (zones.empty())
    {
        if (error != nullptr)
            *error = r.samplesMissing <= 0 ? "no playable region" : "its samples were not found";
        return nullptr;
    }
    font->presets.push_back ({ name, 0, 0, std::move (zones) });
    return font;
}

std::shared_ptr<sf::Font> loadFile (const std::string& path, std::string* error, Report* report)
{
    const auto text = readTextFile (path);
    if (! text)
    {
        if (error != nullptr)
            *error = "file not found";
        return nullptr;
    }
    auto font = loadText (*text, folderOf (path), stemOf (path), error, report);
    if (font != nullptr)
        font->path = path;
    return font;
}
} // namespace kelv::sfz
