#include "instruments/nfx/NoteEffectState.h"

#include "instruments/NoteEffectSettings.h"
#include "instruments/nfx/SequencerSettings.h"
#include "model/ChannelDef.h"

#include <algorithm>
#include <cstring>

namespace kelv::nfx
{
namespace
{
constexpr std::uint8_t magic[4] = { 'K', 'W', 'F', 'X' };
const std::string bom = "\xEF\xBB\xBF";

std::uint32_t readU32 (const std::uint8_t* p)
{
    return (std::uint32_t) p[0] | ((std::uint32_t) p[1] << 8) | ((std::uint32_t) p[2] << 16) | ((std::uint32_t) p[3] << 24);
}

void putU32 (std::vector<std::uint8_t>& out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back ((std::uint8_t) (v >> (8 * i)));
}

/** One line of a preset text: where it starts, its text without the line break, and where the
    next line starts. */
struct Line
{
    size_t begin = 0, end = 0, next = 0;
};

std::vector<Line> splitLines (const std::string& text)
{
    std::vector<Line> lines;
    size_t pos = text.compare (0, 3, bom) == 0 ? 3 : 0;
    while (pos < text.size())
    {
        const auto nl = text.find ('\n', pos);
        Line line { pos, nl == std::string::npos ? text.size() : nl, nl == std::string::npos ? text.size() : nl + 1 };
        if (line.end > line.begin && text[line.end - 1] == '\r')
            --line.end;
        lines.push_back (line);
        pos = line.next;
    }
    return lines;
}

std::optional<std::string> sectionName (const std::string& text, const Line& line)
{
    if (line.end - line.begin >= 2 && text[line.begin] == '[' && text[line.end - 1] == ']')
        return text.substr (line.begin + 1, line.end - line.begin - 2);
    return std::nullopt;
}

/** The lines of one section, by name (the first such section onwards: every section of that name). */
template <typename Visit>
void forSectionLines (const std::string& text, const char* section, Visit&& visit)
{
    bool inside = false;
    for (const auto& line : splitLines (text))
    {
        if (auto name = sectionName (text, line))
        {
            inside = *name == section;
            continue;
        }
        if (inside && ! visit (line))
            return;
    }
}

std::string replaceAll (std::string s, const std::string& from, const std::string& to)
{
    for (size_t pos = 0; (pos = s.find (from, pos)) != std::string::npos; pos += to.size())
        s.replace (pos, from.size(), to);
    return s;
}
} // namespace

std::optional<State> decodeState (const std::vector<std::uint8_t>& blob)
{
    if (blob.size() < 16 || std::memcmp (blob.data(), magic, 4) != 0)
        return std::nullopt;
    const auto kind = readU32 (blob.data() + 4);
    if (kind > 6)
        return std::nullopt;
    State s;
    s.kind = (Kind) kind;
    s.port = std::clamp ((std::int32_t) readU32 (blob.data() + 8), 0, 255);
    s.tag = readU32 (blob.data() + 12);
    s.payload.assign (blob.begin() + 16, blob.end());
    return s;
}

std::vector<std::uint8_t> encodeState (const State& state)
{
    std::vector<std::uint8_t> out (magic, magic + 4);
    out.reserve (16 + state.payload.size());
    putU32 (out, (std::uint32_t) state.kind);
    putU32 (out, (std::uint32_t) state.port);
    putU32 (out, state.tag);
    out.insert (out.end(), state.payload.begin(), state.payload.end());
    return out;
}

void initChannel (ChannelDef& channel, Kind kind)
{
    channel.instrument = 46;
    channel.name = kindName (kind);
    channel.pluginState = encodeState ({ kind, 0, defaultPayload (kind), 0 });
}

std::optional<Kind> channelKind (const ChannelDef& channel)
{
    if (channel.instrument != 46)
        return std::nullopt;
    if (auto s = decodeState (channel.pluginState))
        return s->kind;
    return std::nullopt;
}

const char* kindName (Kind kind) noexcept
{
    static const char* const names[] = { "NFX Key Mapper", "NFX Color Mapper",   "NFX Envelope", "NFX Keyboard Splitter",
                                         "NFX Level Scaler", "NFX Sequencer", "NFX Script" };
    return kind <= 6 ? names[kind] : "NFX";
}

std::optional<Kind> kindFromName (std::string_view name) noexcept
{
    const auto lower = [] (char c) { return c >= 'A' && c <= 'Z' ? (char) (c - 'A' + 'a') : c; };
    for (int k = 0; k <= 6; ++k)
    {
        const std::string_view title (kindName ((Kind) k));
        if (title.size() == name.size()
            && std::equal (title.begin(), title.end(), name.begin(), [&] (char a, char b) { return lower (a) == lower (b); }))
            return (Kind) k;
    }
    return std::nullopt;
}

std::vector<std::uint8_t> defaultPayload (Kind kind)
{
    switch (kind)
    {
        case keyMapper: return encodeKeyMapper (defaultKeyMapper());
        case colorMapper: return encodeColorMapper (defaultColorMapper());
        case levelScaler: return encodeLevelScaler (defaultLevelScaler());
        case sequencer: return encodeSequencer ({});
        case scriptKind: return encodeScriptPayload (defaultScriptPreset());
        default: return {}; // kinds without a codec of their own start from their processor's defaults
    }
}

int outputCount (Kind kind)
{
    return kind == colorMapper || kind == keyboardSplitter || kind == scriptKind ? 16 : 1;
}

int shownOutputCount (Kind kind)
{
    return kind == colorMapper || kind == keyboardSplitter ? 4 : 1;
}

std::string outputName (Kind kind, int index)
{
    const auto n = std::to_string (index + 1);
    switch (kind)
    {
        case colorMapper: return "Voice " + n;
        case keyboardSplitter: return "Zone " + n;
        case scriptKind: return "Voice output " + n;
        default: return "Voice output";
    }
}

std::optional<std::string> decodeScriptPayload (const std::vector<std::uint8_t>& payload)
{
    if (payload.size() < 4 || readU32 (payload.data()) != payload.size() - 4)
        return std::nullopt;
    return std::string (payload.begin() + 4, payload.end());
}

std::vector<std::uint8_t> encodeScriptPayload (const std::string& presetText)
{
    std::vector<std::uint8_t> out;
    out.reserve (4 + presetText.size());
    putU32 (out, (std::uint32_t) presetText.size());
    out.insert (out.end(), presetText.begin(), presetText.end());
    return out;
}

std::string defaultScriptPreset()
{
    return bom + "[Script]\r\nSource=import redaz as nfx\r\n";
}

std::string scriptSource (const std::string& presetText)
{
    std::string source;
    forSectionLines (presetText, "Script", [&] (const Line& line)
    {
        if (presetText.compare (line.begin, 7, "Source=") != 0 || line.end - line.begin < 7)
            return true;
        source = replaceAll (presetText.substr (line.begin + 7, line.end - line.begin - 7), "<linebreak>", "\n");
        return false;
    });
    return source;
}

void setScriptSource (std::string& presetText, const std::string& source)
{
    std::string encoded;
    for (char c : source)
        if (c == '\n')
            encoded += "<linebreak>";
        else if (c != '\r')
            encoded += c;
    std::optional<Line> found;
    forSectionLines (presetText, "Script", [&] (const Line& line)
    {
        if (line.end - line.begin < 7 || presetText.compare (line.begin, 7, "Source=") != 0)
            return true;
        found = line;
        return false;
    });
    if (found)
    {
        presetText.replace (found->begin, found->end - found->begin, "Source=" + encoded);
        return;
    }
    const auto rest = presetText.compare (0, 3, bom) == 0 ? presetText.substr (3) : presetText;
    presetText = bom + "[Script]\r\nSource=" + encoded + "\r\n" + rest;
}

std::vector<std::pair<std::string, std::string>> scriptParameters (const std::string& presetText)
{
    std::vector<std::pair<std::string, std::string>> result;
    forSectionLines (presetText, "Parameters", [&] (const Line& line)
    {
        const auto text = presetText.substr (line.begin, line.end - line.begin);
        const auto eq = text.find ('=');
        if (eq != std::string::npos)
            result.emplace_back (text.substr (0, eq), text.substr (eq + 1));
        return true;
    });
    return result;
}

void setScriptParameters (std::string& presetText, const std::vector<std::pair<std::string, std::string>>& parameters)
{
    const bool hadBom = presetText.compare (0, 3, bom) == 0;
    const std::string body = hadBom ? presetText.substr (3) : presetText;

    struct Section
    {
        std::optional<std::string> name;
        std::string text;
    };
    std::vector<Section> sections (1);
    for (size_t pos = 0; pos < body.size();)
    {
        const auto nl = body.find ('\n', pos);
        const size_t next = nl == std::string::npos ? body.size() : nl + 1;
        size_t end = nl == std::string::npos ? body.size() : nl;
        if (end > pos && body[end - 1] == '\r')
            --end;
        const auto name = sectionName (body, { pos, end, next });
        if (name)
            sections.push_back ({ name, {} });
        sections.back().text += body.substr (pos, next - pos);
        pos = next;
    }
    if (! sections.back().text.empty() && sections.back().text.back() != '\n')
        sections.back().text += "\r\n";

    std::string fresh = "[Parameters]\r\n";
    for (const auto& [key, value] : parameters)
        fresh += key + "=" + value + "\r\n";

    std::string out = hadBom ? bom : std::string();
    bool written = false;
    for (const auto& s : sections)
    {
        if (s.name && *s.name == "Parameters")
            continue;
        if (s.name && *s.name == "Surface" && ! written)
        {
            out += fresh;
            written = true;
        }
        out += s.text;
    }
    if (! written)
        out += fresh;
    presetText = out;
}

std::optional<size_t> findSurfaceSection (const std::string& presetText)
{
    auto pos = presetText.find ("\r\n[Surface]");
    if (pos == std::string::npos)
        pos = presetText.find ("\n[Surface]");
    if (pos == std::string::npos)
        return std::nullopt;
    return pos;
}
} // namespace kelv::nfx
