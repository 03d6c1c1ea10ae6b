#include "instruments/RoReveIndex.h"
#include "app/platform/Utf8Text.h"

#include "instruments/RoReveState.h"
#include "model/ChannelDef.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <map>

namespace kelv::drkeys
{
namespace
{
std::string trim (const std::string& s)
{
    const char* ws = " \t\r\n";
    const auto a = s.find_first_not_of (ws);
    if (a == std::string::npos)
        return {};
    const auto b = s.find_last_not_of (ws);
    return s.substr (a, b - a + 1);
}

std::string lower (std::string s)
{
    for (auto& c : s)
        c = (char) std::tolower ((unsigned char) c);
    return s;
}

using Sections = std::map<std::string, std::map<std::string, std::string>>;

Sections parseSections (const std::string& text)
{
    Sections sections;
    std::string current;
    size_t start = 0;
    while (start <= text.size())
    {
        auto end = text.find ('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const auto line = trim (text.substr (start, end - start));
        start = end + 1;
        if (line.empty())
        {
            if (end == text.size())
                break;
            continue;
        }
        if (line.size() > 1 && line.front() == '[' && line.back() == ']')
            current = lower (trim (line.substr (1, line.size() - 2)));
        else
        {
            const auto eq = line.find ('=');
            if (eq != std::string::npos)
            {
                const auto key = lower (trim (line.substr (0, eq)));
                if (! key.empty())
                    sections[current].emplace (key, trim (line.substr (eq + 1)));
            }
        }
        if (end == text.size())
            break;
    }
    return sections;
}

const std::string* find (const Sections& s, const std::string& section, const std::string& key)
{
    const auto sec = s.find (section);
    if (sec == s.end())
        return nullptr;
    const auto k = sec->second.find (key);
    return k == sec->second.end() || k->second.empty() ? nullptr : &k->second;
}

std::optional<std::int64_t> readInt (const std::string* v)
{
    if (v == nullptr)
        return std::nullopt;
    size_t i = 0;
    bool negative = false;
    if (i < v->size() && ((*v)[i] == '+' || (*v)[i] == '-'))
        negative = (*v)[i++] == '-';
    if (i == v->size())
        return std::nullopt;
    std::int64_t value = 0;
    for (; i < v->size(); ++i)
    {
        if (! std::isdigit ((unsigned char) (*v)[i]))
            return std::nullopt;
        value = value * 10 + ((*v)[i] - '0');
        if (value > 4000000000LL)
            return std::nullopt;
    }
    return negative ? -value : value;
}

std::optional<double> readReal (const std::string* v)
{
    if (v == nullptr)
        return std::nullopt;
    char* endPtr = nullptr;
    const double d = std::strtod (v->c_str(), &endPtr);
    if (endPtr == v->c_str() || *endPtr != '\0' || ! std::isfinite (d))
        return std::nullopt;
    return d;
}

std::optional<bool> readBool (const std::string* v)
{
    if (v == nullptr)
        return std::nullopt;
    return lower (*v) == "true";
}

std::string baseName (const std::string& name)
{
    const auto p = name.find_last_of ("/\\:");
    return lower (p == std::string::npos ? name : name.substr (p + 1));
}

std::uint32_t u32 (const std::vector<std::uint8_t>& b, size_t off)
{
    return (std::uint32_t) b[off] | ((std::uint32_t) b[off + 1] << 8) | ((std::uint32_t) b[off + 2] << 16) | ((std::uint32_t) b[off + 3] << 24);
}
} // namespace

std::optional<WtiIndex> parseWti (const std::string& text, std::vector<std::string>& files)
{
    files.clear();
    const auto s = parseSections (validUtf8 (text)); // DR's index files: names reach JUCE as paths
    WtiIndex index;
    const auto count = readInt (find (s, "info", "samples")).value_or (0);
    if (count < 1 || count > 4096)
        return std::nullopt;
    const std::string sampleFile = find (s, "info", "samplefile") != nullptr ? *find (s, "info", "samplefile") : std::string();
    const std::string fileType = find (s, "info", "filetype") != nullptr ? lower (*find (s, "info", "filetype")) : std::string();
    if (fileType == "riff")
    {
        if (! sampleFile.empty())
            return std::nullopt;
    }
    else if (fileType == "raw")
    {
        if (sampleFile.empty())
            return std::nullopt;
        index.raw = true;
    }
    else
        return std::nullopt;
    std::string path = find (s, "info", "path") != nullptr ? *find (s, "info", "path") : std::string();
    if (! path.empty() && path.back() != '\\')
        path += '\\';
    index.velocityFactor = (float) readReal (find (s, "info", "velocityfactor")).value_or (1.0);
    index.releaseHighNotes = readBool (find (s, "info", "releasehighnotes")).value_or (false);
    index.resample = readBool (find (s, "info", "resample")).value_or (true);
    const bool infoCanLoop = readBool (find (s, "info", "canloop")).value_or (true);
    index.sampleRate = (float) readReal (find (s, "info", "samplerate")).value_or (44100.0);
    if (index.raw)
    {
        files.push_back (path + sampleFile);
        index.files.push_back ({});
    }

    std::vector<std::string> seen;
    std::int32_t previousRoot = 60, previousHigh = 999;
    bool anyFile = false;
    for (std::int64_t j = 0; j < count; ++j)
    {
        const auto section = "sample" + std::to_string (j);
        WtiSample e;
        const auto root = readInt (find (s, section, "root"));
        e.root = (! root || *root == -1) ? previousRoot : (std::int32_t) *root;
        const auto high = readInt (find (s, section, "high"));
        e.high = ! high ? 0 : (*high == -1 ? previousHigh : (std::int32_t) *high);
        if (const auto v = readInt (find (s, section, "pos")))
        {
            e.pos = (std::int32_t) *v;
            e.posSet = true;
        }
        if (const auto v = readInt (find (s, section, "end")))
        {
            e.end = (std::int32_t) *v;
            e.endSet = true;
        }
        if (const auto v = readInt (find (s, section, "loop")))
        {
            e.loop = (std::int32_t) *v;
            e.loopSet = true;
        }
        e.canLoop = infoCanLoop ? readBool (find (s, section, "canloop")).value_or (true) : false;
        const std::string name = find (s, section, "name") != nullptr ? *find (s, section, "name") : std::string();
        const auto base = baseName (name);
        if (! index.raw && ! name.empty())
        {
            const auto match = std::find (seen.begin(), seen.end(), base);
            if (match != seen.end())
                e.sharedWith = (std::int32_t) (match - seen.begin());
            else
            {
                e.fileIndex = (std::int32_t) files.size();
                files.push_back (path + name);
                index.files.push_back ({});
            }
            anyFile = true;
        }
        seen.push_back (base);
        previousRoot = e.root;
        previousHigh = e.high;
        index.samples.push_back (e);
    }
    if (! index.raw && ! anyFile)
        return std::nullopt;

    auto layers = readInt (find (s, "velocitylayers", "count")).value_or (1);
    layers = std::clamp<std::int64_t> (layers, 1, 255);
    index.velocityLayers.clear();
    for (std::int64_t l = 0; l < layers; ++l)
        index.velocityLayers.push_back ((std::int32_t) readInt (find (s, "velocitylayers", std::to_string (l))).value_or (128));
    index.velocityLayers[0] = 0;
    return index;
}

WtiFile readWavLoop (const std::vector<std::uint8_t>& b)
{
    WtiFile f;
    if (b.size() < 12 || std::memcmp (b.data(), "RIFF", 4) != 0 || std::memcmp (b.data() + 8, "WAVE", 4) != 0)
        return f;
    size_t pos = 12;
    while (pos + 8 <= b.size())
    {
        const std::uint32_t size = u32 (b, pos + 4);
        const size_t body = pos + 8;
        const size_t usable = std::min<size_t> (size, b.size() - body);
        if (std::memcmp (b.data() + pos, "fmt ", 4) == 0 && usable >= 2)
        {
            const std::uint32_t tag = (std::uint32_t) b[body] | ((std::uint32_t) b[body + 1] << 8);
            if (tag == 0x674F || tag == 0x6750 || tag == 0x6751)
                f.scale = 32767.0f;
        }
        else if (std::memcmp (b.data() + pos, "smpl", 4) == 0 && usable >= 60)
        {
            const std::uint32_t loops = u32 (b, body + 28);
            const std::uint32_t start = u32 (b, body + 44), end = u32 (b, body + 48);
            if (loops != 0 && start < 2147483647u && end < 2147483647u)
            {
                f.loopStart = (std::int32_t) start;
                f.loopEnd = (std::int32_t) end;
            }
        }
        const size_t next = body + (size_t) size + (size & 1);
        if (next <= pos)
            break;
        pos = next;
    }
    return f;
}

std::vector<float> encodeIndex (const WtiIndex& index)
{
    std::vector<float> v { 69.0f, index.raw ? 1.0f : 0.0f, index.resample ? 1.0f : 0.0f, index.sampleRate, index.velocityFactor,
                           index.releaseHighNotes ? 1.0f : 0.0f, (float) index.velocityLayers.size() };
    for (auto l : index.velocityLayers)
        v.push_back ((float) l);
    v.push_back ((float) index.samples.size());
    for (const auto& e : index.samples)
    {
        const int flags = (e.posSet ? 1 : 0) + (e.endSet ? 2 : 0) + (e.loopSet ? 4 : 0) + (e.canLoop ? 8 : 0);
        for (float x : { (float) e.root, (float) e.high, (float) e.pos, (float) e.end, (float) e.loop, (float) flags,
                         (float) e.fileIndex, (float) e.sharedWith })
            v.push_back (x);
    }
    v.push_back ((float) index.files.size());
    for (const auto& f : index.files)
        for (float x : { (float) f.loopStart, (float) f.loopEnd, f.scale })
            v.push_back (x);
    return v;
}

std::optional<WtiIndex> decodeIndex (const std::vector<float>& v)
{
    size_t p = 0;
    bool ok = true;
    auto take = [&] () -> float {
        if (p >= v.size())
        {
            ok = false;
            return 0.0f;
        }
        return v[p++];
    };
    auto takeInt = [&] () -> std::int32_t {
        const float x = take();
        if (! std::isfinite (x) || std::abs (x) >= 2147483648.0f)
        {
            ok = false;
            return 0;
        }
        return (std::int32_t) x;
    };
    if (v.size() < 7 || v[0] != 69.0f)
        return std::nullopt;
    p = 1;
    WtiIndex index;
    index.raw = take() != 0.0f;
    index.resample = take() != 0.0f;
    index.sampleRate = take();
    index.velocityFactor = take();
    index.releaseHighNotes = take() != 0.0f;
    const auto layers = takeInt();
    if (! ok || layers < 1 || layers > 255)
        return std::nullopt;
    index.velocityLayers.clear();
    for (int i = 0; i < layers; ++i)
        index.velocityLayers.push_back (takeInt());
    const auto m = takeInt();
    if (! ok || m < 1 || m > 4096)
        return std::nullopt;
    for (int i = 0; i < m && ok; ++i)
    {
        WtiSample e;
        e.root = takeInt();
        e.high = takeInt();
        e.pos = takeInt();
        e.end = takeInt();
        e.loop = takeInt();
        const auto flags = takeInt();
        e.posSet = (flags & 1) != 0;
        e.endSet = (flags & 2) != 0;
        e.loopSet = (flags & 4) != 0;
        e.canLoop = (flags & 8) != 0;
        e.fileIndex = takeInt();
        e.sharedWith = takeInt();
        index.samples.push_back (e);
    }
    const auto k = takeInt();
    if (! ok || k < 0 || k > 4096)
        return std::nullopt;
    for (int i = 0; i < k && ok; ++i)
    {
        WtiFile f;
        f.loopStart = takeInt();
        f.loopEnd = takeInt();
        f.scale = take();
        index.files.push_back (f);
    }
    if (! ok)
        return std::nullopt;
    return index;
}

std::vector<std::uint8_t> wrapRawSamples (const std::vector<std::uint8_t>& file, float sampleRate)
{
    const std::uint32_t length = (std::uint32_t) (file.size() & ~(size_t) 1);
    const auto rate = (std::uint32_t) std::clamp (std::isfinite (sampleRate) ? sampleRate : 44100.0f, 8000.0f, 192000.0f);
    std::vector<std::uint8_t> out;
    out.reserve (44 + length);
    auto put = [&] (std::uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            out.push_back ((std::uint8_t) (v >> (8 * i)));
    };
    auto tag = [&] (const char* t) {
        for (int i = 0; i < 4; ++i)
            out.push_back ((std::uint8_t) t[i]);
    };
    tag ("RIFF");
    put (length + 36, 4);
    tag ("WAVE");
    tag ("fmt ");
    put (16, 4);
    put (1, 2);
    put (1, 2);
    put (rate, 4);
    put (rate * 2, 4);
    put (2, 2);
    put (16, 2);
    tag ("data");
    put (length, 4);
    out.insert (out.end(), file.begin(), file.begin() + length);
    return out;
}

bool importChannel (ChannelDef& channel, const std::vector<std::uint8_t>& stateBytes, const std::string& folder,
                    const FileReader& readFile, const SampleLocator& locateSample, const SampleStore& storeSample)
{
    const auto state = parseState (stateBytes);
    if (! state || state->name.find_first_of ("/\\:") != std::string::npos || ! readFile || ! locateSample)
        return false;
    auto bytes = readFile (folder + "\\" + state->name + ".wti");
    if (bytes.empty())
    {
        auto fallback = readFile (folder + "\\default.wti");
        const std::string text (fallback.begin(), fallback.end());
        const auto at = text.find ("file=");
        bytes = fallback;
        if (at != std::string::npos)
        {
            const auto start = at + 5;
            const auto end = text.find_first_of ("\r\n", start);
            const auto name = text.substr (start, end == std::string::npos ? std::string::npos : end - start);
            if (! name.empty() && name.find_first_of ("/\\:") == std::string::npos)
                bytes = readFile (folder + "\\" + name);
        }
    }
    std::vector<std::string> files;
    auto index = parseWti (std::string (bytes.begin(), bytes.end()), files);
    if (! index)
        return false;

    std::vector<SampleZone> zones;
    for (size_t i = 0; i < files.size(); ++i)
    {
        SampleZone zone;
        zone.rootKey = 60;
        zone.lowKey = 0;
        zone.highKey = 127;
        zone.lowVelocity = 0;
        zone.highVelocity = 127;
        zone.tune = 0.0f;
        zone.gain = 1.0f;
        zone.start = zone.end = 0;
        zone.loop = 0;
        if (index->raw)
        {
            const auto data = readFile (folder + "\\" + files[i]);
            if (data.size() < 2 || ! storeSample)
                return false;
            zone.sample = storeSample (wrapRawSamples (data, index->sampleRate), "RO Reve " + state->name);
        }
        else
        {
            zone.sample = locateSample (folder + "\\" + files[i]);
            if (! zone.sample.empty())
                index->files[i] = readWavLoop (readFile (zone.sample));
        }
        if (zone.sample.empty())
            return false;
        zones.push_back (zone);
    }
    channel.instrument = 34;
    channel.zones = std::move (zones);
    channel.modelParams = encodeIndex (*index);
    channel.pluginState = stateBytes;
    return true;
}
} // namespace kelv::drkeys
