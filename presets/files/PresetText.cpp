#include "presets/files/PresetText.h"

#include "fx/EffectDescriptors.h"
#include "fx/EffectSlotRules.h"
#include "fx/drbasic/SendTarget.h"
#include "io/ProjectJson.h"
#include "presets/files/EffectNames.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace kelv
{
namespace
{
constexpr const char* nativeHeader = "KELV preset 1";
constexpr const char* pluginHeader = "KELV plugin preset 1";
constexpr const char* spanKey = "Send to span";
constexpr const char* stateKey = "state (hex)";
constexpr int maxParams = 192;
constexpr int sendTargetParam = 3;

struct KeyValue
{
    std::string key, value;
};

std::vector<std::string> splitLines (const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start <= text.size())
    {
        const auto end = text.find ('\n', start);
        if (end == std::string::npos)
        {
            lines.push_back (text.substr (start));
            break;
        }
        lines.push_back (text.substr (start, end - start));
        start = end + 1;
    }
    return lines;
}

/** The key and value lines after the header, split at their first "=" and trimmed; blank lines and
    lines without "=" are left out. */
std::vector<KeyValue> keyValueLines (const std::vector<std::string>& lines, std::string (*trim) (const std::string&))
{
    std::vector<KeyValue> pairs;
    for (size_t l = 1; l < lines.size(); ++l)
    {
        const auto& line = lines[l];
        const auto equals = line.find ('=');
        if (! line.empty() && equals != std::string::npos)
            pairs.push_back ({ trim (line.substr (0, equals)), trim (line.substr (equals + 1)) });
    }
    return pairs;
}

std::string trimWhiteSpace (const std::string& text)
{
    return trimSpaces (text);
}

/** Shortest of "%.6g" and "%.9g" that reads back as the same float; a full stop whatever the locale. */
std::string valueText (float value)
{
    char buffer[32] {};
    const auto wide = (double) value;
    auto result = std::to_chars (buffer, buffer + sizeof (buffer) - 1, wide, std::chars_format::general, 6);
    double back = 0.0;
    std::from_chars (buffer, result.ptr, back);
    if (std::isnan (value) || (float) back != value)
        result = std::to_chars (buffer, buffer + sizeof (buffer) - 1, wide, std::chars_format::general, 9);
    return std::string (buffer, result.ptr);
}

/** The longest leading decimal number of the text, 0 when there is none or it is not a number. */
double leadingNumber (const std::string& text)
{
    const char* begin = text.data();
    const char* end = begin + text.size();
    while (begin < end && (*begin == ' ' || *begin == '\t'))
        ++begin;
    if (begin < end && *begin == '+')
        ++begin;
    double value = 0.0;
    const auto result = std::from_chars (begin, end, value, std::chars_format::general);
    if (result.ec != std::errc() || std::isnan (value))
        return 0.0;
    return value;
}

float clampedParam (const std::string& text)
{
    return (float) std::clamp (leadingNumber (text), 0.0, 1.0);
}

/** The leading decimal integer of the text (atoi), saturated instead of overflowing. */
long long leadingInteger (const std::string& text, size_t from = 0)
{
    size_t i = from;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        value = std::min (value * 10 + (text[i] - '0'), 1000000000LL);
    return negative ? -value : value;
}

std::optional<std::vector<std::uint8_t>> decodeHex (const std::string& text)
{
    if (text.size() % 2 != 0)
        return std::nullopt;
    std::vector<std::uint8_t> bytes;
    bytes.reserve (text.size() / 2);
    for (size_t i = 0; i < text.size(); i += 2)
    {
        const auto high = juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) (unsigned char) text[i]);
        const auto low = juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) (unsigned char) text[i + 1]);
        if (high < 0 || low < 0)
            return std::nullopt;
        bytes.push_back ((std::uint8_t) (high * 16 + low));
    }
    return bytes;
}

std::string singleLine (std::string text)
{
    std::replace (text.begin(), text.end(), '\r', ' ');
    std::replace (text.begin(), text.end(), '\n', ' ');
    return text;
}

/** Decodes base64 leniently: line breaks, spaces and padding are skipped anywhere; false when a
    character outside the alphabet stopped it (the bytes before it are kept). */
bool decodeBase64Into (const std::string& text, std::vector<std::uint8_t>& out)
{
    std::uint32_t bits = 0;
    int bitCount = 0;
    for (const char c : text)
    {
        if (c == '\n' || c == '\r' || c == ' ' || c == '=')
            continue;
        int sextet = -1;
        if (c >= 'A' && c <= 'Z')
            sextet = c - 'A';
        else if (c >= 'a' && c <= 'z')
            sextet = c - 'a' + 26;
        else if (c >= '0' && c <= '9')
            sextet = c - '0' + 52;
        else if (c == '+')
            sextet = 62;
        else if (c == '/')
            sextet = 63;
        if (sextet < 0)
            return false;
        bits = ((bits << 6) | (std::uint32_t) sextet) & 0xffffffu;
        bitCount += 6;
        if (bitCount >= 8)
        {
            bitCount -= 8;
            out.push_back ((std::uint8_t) ((bits >> bitCount) & 0xffu));
        }
    }
    return true;
}

bool isForbiddenInFileName (unsigned char c) noexcept
{
    return c < 0x20 || c == '\\' || c == '/' || c == ':' || c == '*' || c == '?' || c == '"' || c == '<' || c == '>' || c == '|';
}

std::string replaceForbidden (std::string text)
{
    for (auto& c : text)
        if (isForbiddenInFileName ((unsigned char) c))
            c = '_';
    return text;
}

bool equalsIgnoringCase (const std::string& a, const char* b)
{
    const std::string other (b);
    return a.size() == other.size()
        && std::equal (a.begin(), a.end(), other.begin(), [] (char x, char y) { return std::tolower ((unsigned char) x) == std::tolower ((unsigned char) y); });
}
} // namespace

namespace
{
constexpr std::pair<const char*, const char*> renamedEffects[] = {
        { "Apex Limiter", "Zirovav Limiter" },
        { "Crest Compressor", "Ravuderez Compressor" },
        { "Prism Multiband", "Dorazi Multiband" },
        { "Sentry Gate", "Ravodorivu" },
        { "Radaz EQ", "Rezuz ER" },
        { "Ridge Strip", "Dezodavu Zevuv" },
        { "Hush De-esser", "Diroziv De-esser" },
        { "Glow Leveler", "Redide Viradev" },
        { "Quell Denoiser", "Calm Denoiser" },
        { "Gemini Doubler", "Twin Doubler" },
        { "Didiz Udeduzovi", "Deduv Saturator" },
        { "Kiln Channel", "Rara Channel" },
        { "Aether", "Davuri" },
        { "Epoch Verb", "Rezevu Zada" },
        { "Atrium", "Great Hall" },
        { "Rede Duvir", "Iron Plate" },
        { "Nebula", "Night Sky" },
        { "Halo", "Sunrise" },
        { "Horizon", "Savanna" },
        { "Vadovavo", "Echo Drum" },
        { "Spiral Echo", "Whirlwind Echo" },
        { "Orbit", "Drift" },
        { "Lattice Mod", "Weave Mod" },
};

/** The current name of an old name written with any case and spacing; nothing when none fits. */
std::optional<std::string> renamedByKey (const std::string& name)
{
    const auto key = nameKey (name);
    for (const auto& [oldName, newName] : renamedEffects)
        if (nameKey (oldName) == key)
            return newName;
    return std::nullopt;
}
} // namespace

std::string writeNativePreset (EffectKind kind, const std::string& name, const float params[192],
                               const std::vector<std::uint8_t>* state)
{
    const auto& descriptor = describeNativeEffect (kind);
    const auto named = namedParamCount (kind);

    EffectSlot probe;
    probe.kind = (std::uint8_t) kind;
    std::copy (params, params + maxParams, probe.params.begin());
    const auto count = (int) std::min<std::uint64_t> (std::max<std::uint64_t> ((std::uint64_t) named, probe.storedParamCount()), maxParams);

    std::string text = std::string (nativeHeader) + "\n";
    text += "engine = " + std::string (descriptor.name != nullptr ? descriptor.name : "") + "\n";
    text += "name = " + singleLine (name) + "\n";

    int span = 0;
    if (kind == EffectKind::rurodiSend)
    {
        span = drbasic::sendSpanForValues ({ params[sendTargetParam] });
        text += std::string (spanKey) + " = " + std::to_string (span) + "\n";
    }

    for (int i = 0; i < count; ++i)
    {
        const char* paramName = i < named ? descriptor.params[(size_t) i].name : nullptr;
        const auto key = paramName != nullptr ? std::string (paramName) : "#" + std::to_string (i);
        auto value = params[i];
        if (kind == EffectKind::rurodiSend && i == sendTargetParam)
            value = drbasic::sendTargetToSpan (value, span);
        text += key + " = " + valueText (value) + "\n";
    }

    if (kind == EffectKind::gozoBeat && state != nullptr)
    {
        static constexpr char digits[] = "0123456789abcdef";
        std::string hex;
        hex.reserve (state->size() * 2);
        for (const auto b : *state)
        {
            hex.push_back (digits[b >> 4]);
            hex.push_back (digits[b & 15]);
        }
        text += std::string (stateKey) + " = " + hex + "\n";
    }
    return text;
}

std::optional<NativePreset> readNativePreset (EffectKind kind, const std::string& text)
{
    const auto lines = splitLines (text);
    if (lines.empty() || trimSpaces (lines.front()).rfind ("KELV preset", 0) != 0)
        return std::nullopt;

    const auto slot = initEffectSlot (kind);
    const auto named = namedParamCount (kind);
    const auto engineKey = nameKey (describeNativeEffect (kind).name != nullptr ? describeNativeEffect (kind).name : "");

    NativePreset preset;
    std::copy (slot.params.begin(), slot.params.end(), preset.params.begin());
    long long span = 127;
    int highest = 0;
    bool engineMatched = false;

    for (const auto& [key, value] : keyValueLines (lines, trimWhiteSpace))
    {
        if (key == "name")
            preset.name = value;
        else if (key == "engine")
            engineMatched = nameKey (currentEffectName (value)) == engineKey
                         || nameKey (renamedByKey (value).value_or (std::string())) == engineKey;
        else if (key == stateKey && kind == EffectKind::gozoBeat)
        {
            if (auto bytes = decodeHex (value))
            {
                preset.state = std::move (*bytes);
                preset.hasState = true;
            }
        }
        else if (key == spanKey)
            span = leadingInteger (value);
        else if (key.size() >= 2 && key[0] == '#' && key[1] >= '0' && key[1] <= '9')
        {
            const auto n = leadingInteger (key, 1);
            if (n <= maxParams - 1 && n >= named)
            {
                preset.params[(size_t) n] = clampedParam (value);
                highest = std::max (highest, (int) n + 1);
            }
        }
        else if (const auto index = findParamByName (kind, key); index >= 0)
        {
            preset.params[(size_t) index] = clampedParam (value);
            highest = std::max (highest, index + 1);
        }
    }

    if (! engineMatched)
        return std::nullopt;

    if (kind == EffectKind::rurodiSend)
        preset.params[sendTargetParam] = drbasic::sendTargetFromSpan (preset.params[sendTargetParam], (int) std::clamp (span, -1LL, 1000000LL));

    EffectSlot result;
    result.kind = (std::uint8_t) kind;
    std::copy (preset.params.begin(), preset.params.end(), result.params.begin());
    result.fillMissingParams ((std::uint64_t) highest);
    std::copy (result.params.begin(), result.params.end(), preset.params.begin());
    return preset;
}

std::string writePluginPreset (const PluginPreset& preset)
{
    const auto clean = [] (const std::string& field) { return trimmed (singleLine (field)); };
    std::string text = std::string (pluginHeader) + "\n";
    text += "name = " + clean (preset.name) + "\n";
    text += "plugin = " + clean (preset.plugin) + "\n";
    text += "id = " + clean (preset.id) + "\n";
    text += "format = " + clean (preset.format) + "\n";
    text += "state = " + pjson::base64Encode (preset.state) + "\n";
    return text;
}

std::optional<PluginPreset> readPluginPresetText (const std::string& text)
{
    const auto lines = splitLines (text);
    if (lines.empty() || trimmed (lines.front()) != pluginHeader)
        return std::nullopt;

    PluginPreset preset;
    bool stateComplete = false;
    for (const auto& [key, value] : keyValueLines (lines, trimmed))
    {
        if (key == "name")
            preset.name = value;
        else if (key == "plugin")
            preset.plugin = value;
        else if (key == "id")
            preset.id = value;
        else if (key == "format")
            preset.format = value;
        else if (key == "state")
        {
            preset.state.clear();
            stateComplete = decodeBase64Into (value, preset.state);
        }
    }
    if (! stateComplete)
        return std::nullopt;
    return preset;
}

std::string trimmed (const std::string& text)
{
    return trimChars (text, " \t\r\n");
}

std::string presetFileName (const std::string& name)
{
    auto result = trimSpaces (replaceForbidden (trimSpaces (name)));
    while (! result.empty() && result.back() == '.')
        result.pop_back();
    if (result.size() > 64)
        result.resize (64);
    return result.empty() ? "Preset" : result;
}

std::string safeFileName (const std::string& name)
{
    auto result = trimmed (replaceForbidden (name));
    while (! result.empty() && (result.back() == '.' || result.back() == ' '))
        result.pop_back();
    if (result.size() > 64)
    {
        result.resize (64);
        while (! result.empty() && ((unsigned char) result.back() & 0xc0) == 0x80)
            result.pop_back();
        if (! result.empty() && ((unsigned char) result.back() & 0xc0) == 0xc0)
            result.pop_back();
        result = trimmed (result);
    }
    return result.empty() ? "Plugin" : result;
}


std::string currentEffectName (const std::string& name)
{
    for (const auto& [oldName, newName] : renamedEffects)
        if (equalsIgnoringCase (name, oldName))
            return newName;
    if (name.size() > 5 && equalsIgnoringCase (name.substr (0, 5), "kelv "))
        return "Tavlen " + name.substr (5);
    return name;
}
} // namespace kelv
