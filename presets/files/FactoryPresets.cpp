#include "presets/files/FactoryPresets.h"

#include "fx/EffectDescriptors.h"
#include "fx/EffectSlotRules.h"
#include "fx/ParamText.h"
#include "fx/classic5/GozoBeatState.h"
#include "presets/files/EffectNames.h"
#include "presets/files/PresetText.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace kelv
{
namespace
{
FactoryCatalogue builtMaps;

constexpr int valueSteps = 2000;

std::vector<std::string> splitAt (const std::string& text, char separator)
{
    std::vector<std::string> pieces;
    size_t start = 0;
    for (;;)
    {
        const auto end = text.find (separator, start);
        pieces.push_back (text.substr (start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            return pieces;
        start = end + 1;
    }
}

bool startsWith (const std::string& text, const char* prefix)
{
    return text.rfind (prefix, 0) == 0;
}

/** The kind a block header names: the exact display name first, then the name key. */
std::optional<EffectKind> kindForHeader (const std::string& header)
{
    const auto name = currentEffectName (header);
    for (int k = 0; k <= lastEffectKind; ++k)
        if (name == describeNativeEffect ((EffectKind) k).name)
            return (EffectKind) k;
    const auto key = nameKey (name);
    for (int k = 0; k <= lastEffectKind; ++k)
        if (key == nameKey (describeNativeEffect ((EffectKind) k).name))
            return (EffectKind) k;
    return std::nullopt;
}

/** A "#" starts a remark only at the line's start or after a space, so "Threshold =#0.75" stays whole. */
std::string withoutRemark (const std::string& line)
{
    const auto hash = line.find ('#');
    if (hash != std::string::npos && (hash == 0 || line[hash - 1] == ' '))
        return line.substr (0, hash);
    return line;
}

struct ZivezUzivRow
{
    const char* name;
    const char* folder;
    int timeSlot;
    int volumeSlot;
};

constexpr ZivezUzivRow zivezUzivPresets[] = {
    { "Default", "", 0, 0 },
    { "Repeat 1/2 beat", "Time", 1, 0 },
    { "Stutter 1/8", "Time", 3, 0 },
    { "Build-up roll", "Time", 6, 0 },
    { "Half speed", "Time", 7, 0 },
    { "Tape stop", "Time", 9, 0 },
    { "Reverse beats", "Time", 11, 0 },
    { "Scratch", "Time", 14, 0 },
    { "Vinyl brake", "Time", 18, 0 },
    { "Spin back", "Time", 19, 0 },
    { "Repeat 3-3-2", "Time", 21, 0 },
    { "Lo-fi wobble", "Time", 22, 0 },
    { "Triplet roll", "Time", 24, 0 },
    { "Gate 1/4 beat", "Volume", 0, 3 },
    { "Off-beat", "Volume", 0, 6 },
    { "Pump", "Volume", 0, 9 },
    { "Trance gate A", "Volume", 0, 11 },
    { "Tremolo", "Volume", 0, 17 },
    { "Build-up gate", "Volume", 0, 19 },
    { "Sidechain hard", "Volume", 0, 23 },
    { "Sidechain soft", "Volume", 0, 24 },
    { "Gate 3-3-2", "Volume", 0, 26 },
    { "Reverse swell", "Volume", 0, 27 },
    { "Stutter and gate", "Both", 3, 2 },
    { "Half speed pump", "Both", 7, 9 },
    { "Roll and build-up gate", "Both", 6, 19 },
    { "Lo-fi tape", "Both", 22, 24 },
    { "Trap stutter", "Both", 24, 23 },
    { "Spin back pump", "Both", 19, 23 },
};

std::string hashValue (float value)
{
    char buffer[32] {};
    std::snprintf (buffer, sizeof (buffer), "#%.9g", (double) value);
    return buffer;
}

void addZivezUzivPresets()
{
    const auto state = gozobeat::defaultStateBlob();
    auto& list = builtMaps.presets[EffectKind::gozoBeat];
    for (const auto& row : zivezUzivPresets)
        list.push_back ({ row.name, row.folder,
                          { { "Time slot", hashValue (gozobeat::paramFromValue (0, row.timeSlot)) },
                            { "Volume slot", hashValue (gozobeat::paramFromValue (1, row.volumeSlot)) } },
                          state });
}

/** Builds the maps once per process; a failed build empties them and the next call tries again. */
void ensureBuilt()
{
    static const bool built = []
    {
        try
        {
            buildFactoryPresets();
        }
        catch (...)
        {
            destroyFactoryPresetMaps();
            throw;
        }
        return true;
    }();
    (void) built;
}

/** The middle of the run of equal display texts around step i. */
float middleOfRun (const std::vector<std::string>& texts, size_t i)
{
    auto first = i, last = i;
    while (first > 0 && texts[first - 1] == texts[i])
        --first;
    while (last + 1 < texts.size() && texts[last + 1] == texts[i])
        ++last;
    return (float) ((double) (first + last) * 0.5 / valueSteps);
}
} // namespace

void destroyFactoryPresetMaps()
{
    builtMaps.presets.clear();
    builtMaps.kept.clear();
}

FactoryCatalogue parseFactoryCatalogue (const std::string& catalogue)
{
    FactoryCatalogue result;
    std::optional<EffectKind> kind;
    std::string folder;
    for (const auto& rawLine : splitAt (catalogue, '\n'))
    {
        const auto line = trimSpaces (withoutRemark (rawLine));
        if (line.empty())
            continue;
        if (line.front() == '[' && line.back() == ']' && line.size() >= 2)
        {
            kind = kindForHeader (line.substr (1, line.size() - 2));
            folder.clear();
        }
        else if (startsWith (line, "keep") && line.find ('=') != std::string::npos && line.find ('|') == std::string::npos)
        {
            if (! kind)
                continue;
            auto& kept = result.kept[*kind];
            for (const auto& name : splitAt (line.substr (line.find ('=') + 1), ';'))
                if (const auto index = findParamByName (*kind, trimSpaces (name)); index >= 0)
                    kept.push_back (index);
        }
        else if (startsWith (line, "folder "))
            folder = trimSpaces (line.substr (7));
        else if (const auto bar = line.find ('|'); bar != std::string::npos && kind)
        {
            FactoryPreset preset { trimSpaces (line.substr (0, bar)), folder, {}, {} };
            for (const auto& piece : splitAt (line.substr (bar + 1), ';'))
                if (const auto equals = piece.find ('='); equals != std::string::npos)
                    preset.values.emplace_back (trimSpaces (piece.substr (0, equals)), trimSpaces (piece.substr (equals + 1)));
            result.presets[*kind].push_back (std::move (preset));
        }
    }
    return result;
}

void buildFactoryPresets()
{
    destroyFactoryPresetMaps();
    builtMaps = parseFactoryCatalogue (factoryCatalogueText());
    addZivezUzivPresets();
}

const std::vector<FactoryPreset>& factoryPresets (EffectKind kind)
{
    static const std::vector<FactoryPreset> none;
    ensureBuilt();
    const auto found = builtMaps.presets.find (kind);
    return found != builtMaps.presets.end() ? found->second : none;
}

const std::vector<int>& factoryKeepParams (EffectKind kind)
{
    static const std::vector<int> none;
    ensureBuilt();
    const auto found = builtMaps.kept.find (kind);
    return found != builtMaps.kept.end() ? found->second : none;
}

std::vector<std::uint8_t> kindsWithFactoryPresets()
{
    ensureBuilt();
    std::vector<std::uint8_t> kinds;
    for (const auto& [kind, list] : builtMaps.presets)
        if (! list.empty())
            kinds.push_back ((std::uint8_t) kind);
    return kinds;
}

std::optional<double> parseNumberWithUnit (const std::string& text)
{
    std::string plain;
    for (size_t i = 0; i < text.size(); ++i)
    {
        if (text.compare (i, 3, "\xe2\x88\x92") == 0)
        {
            plain.push_back ('-');
            i += 2;
        }
        else
            plain.push_back (text[i]);
    }
    const auto start = plain.find_first_of ("+-.0123456789");
    if (start == std::string::npos)
        return std::nullopt;
    const char* begin = plain.c_str() + start;
    char* end = nullptr;
    auto number = std::strtod (begin, &end);
    if (end == begin || ! std::isfinite (number))
        return std::nullopt;
    if (*end == '/')
        return std::nullopt;
    const auto unit = nameKey (end);
    if (startsWith (unit, "k") || (startsWith (unit, "s") && ! startsWith (unit, "st")))
        number *= 1000.0;
    return number;
}

std::optional<float> valueFromText (EffectKind kind, int index, const std::string& rawText, double tempo)
{
    const auto text = trimSpaces (rawText);
    if (text.empty() || index < 0 || index >= namedParamCount (kind))
        return std::nullopt;
    if (text.front() == '#')
    {
        const char* begin = text.c_str() + 1;
        char* end = nullptr;
        const auto number = std::strtod (begin, &end);
        if (end == begin || std::isnan (number))
            return std::nullopt;
        return (float) std::clamp (number, 0.0, 1.0);
    }

    std::vector<std::string> texts;
    texts.reserve (valueSteps + 1);
    for (int i = 0; i <= valueSteps; ++i)
        texts.push_back (formatNativeParam (kind, (std::uint32_t) index, (float) i / (float) valueSteps, tempo));

    const auto key = nameKey (text);
    for (size_t i = 0; i < texts.size(); ++i)
        if (nameKey (texts[i]) == key)
        {
            auto last = i;
            while (last + 1 < texts.size() && nameKey (texts[last + 1]) == key)
                ++last;
            return (float) ((double) (i + last) * 0.5 / valueSteps);
        }

    const auto wanted = parseNumberWithUnit (text);
    if (! wanted)
        return std::nullopt;
    std::optional<size_t> best;
    double bestDistance = 0.0;
    for (size_t i = 0; i < texts.size(); ++i)
        if (const auto shown = parseNumberWithUnit (texts[i]))
        {
            const auto distance = std::abs (*shown - *wanted);
            if (! best || distance < bestDistance)
            {
                best = i;
                bestDistance = distance;
            }
        }
    if (! best || bestDistance > std::max (std::abs (*wanted) * 0.03, 0.05))
        return std::nullopt;
    return middleOfRun (texts, *best);
}

std::array<float, 192>& factoryPresetValues (std::array<float, 192>& out, EffectKind kind, const FactoryPreset& preset,
                                             double tempo, std::vector<std::string>* unmatched, const float* current)
{
    const auto slot = initEffectSlot (kind);
    std::copy (slot.params.begin(), slot.params.end(), out.begin());
    if (current != nullptr)
        for (const auto index : factoryKeepParams (kind))
            out[(size_t) index] = current[index];
    for (const auto& [name, valueText] : preset.values)
    {
        const auto index = findParamByName (kind, name);
        const auto value = index >= 0 ? valueFromText (kind, index, valueText, tempo) : std::nullopt;
        if (value)
            out[(size_t) index] = *value;
        else if (unmatched != nullptr)
            unmatched->push_back (name + "=" + valueText);
    }
    return out;
}
} // namespace kelv
