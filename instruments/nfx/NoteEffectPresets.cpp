#include "instruments/nfx/NoteEffectPresets.h"

#include "instruments/NoteEffectSettings.h"
#include "io/drp/DrpProject.h"

#include <juce_core/juce_core.h>

namespace kelv::nfx
{
namespace
{
struct ScaleSpec
{
    const char* name;
    std::vector<int> degrees;
};

/** Every pitch class snaps down to the largest degree at or below it. */
KeyMapperSettings snappedTo (const std::vector<int>& degrees)
{
    auto s = defaultKeyMapper();
    for (int p = 0; p < 12; ++p)
    {
        int snapped = degrees.front();
        for (int d : degrees)
            if (d <= p)
                snapped = d;
        s.rows[(size_t) p] = { (std::int16_t) snapped };
    }
    return s;
}

template <typename Row>
KeyMapperSettings rowsOf (Row&& row)
{
    auto s = defaultKeyMapper();
    for (int p = 0; p < 12; ++p)
        s.rows[(size_t) p] = row (p);
    return s;
}

std::vector<Preset> keyMapperPresets()
{
    const ScaleSpec scales[] = {
        { "Major", { 0, 2, 4, 5, 7, 9, 11 } },          { "Natural minor", { 0, 2, 3, 5, 7, 8, 10 } },
        { "Harmonic minor", { 0, 2, 3, 5, 7, 8, 11 } }, { "Melodic minor", { 0, 2, 3, 5, 7, 9, 11 } },
        { "Dorian", { 0, 2, 3, 5, 7, 9, 10 } },         { "Phrygian", { 0, 1, 3, 5, 7, 8, 10 } },
        { "Lydian", { 0, 2, 4, 6, 7, 9, 11 } },         { "Mixolydian", { 0, 2, 4, 5, 7, 9, 10 } },
        { "Locrian", { 0, 1, 3, 5, 6, 8, 10 } },        { "Major pentatonic", { 0, 2, 4, 7, 9 } },
        { "Minor pentatonic", { 0, 3, 5, 7, 10 } },     { "Blues", { 0, 3, 5, 6, 7, 10 } },
        { "Whole tone", { 0, 2, 4, 6, 8, 10 } },        { "Diminished", { 0, 2, 3, 5, 6, 8, 9, 11 } },
    };
    std::vector<Preset> presets;
    for (const auto& scale : scales)
        presets.push_back ({ "Scales", scale.name, encodeKeyMapper (snappedTo (scale.degrees)) });

    struct Interval
    {
        const char* name;
        std::vector<int> offsets;
    };
    const Interval harmony[] = {
        { "Octave up", { 0, 12 } },         { "Octave down", { -12, 0 } },  { "Fifth up", { 0, 7 } },
        { "Fifth down", { -5, 0 } },        { "Power chord", { 0, 7, 12 } }, { "Major triad", { 0, 4, 7 } },
        { "Minor triad", { 0, 3, 7 } },
    };
    for (const auto& h : harmony)
        presets.push_back ({ "Harmony", h.name, encodeKeyMapper (rowsOf ([&] (int p)
        {
            std::vector<std::int16_t> row;
            for (int o : h.offsets)
                row.push_back ((std::int16_t) (p + o));
            return row;
        })) });
    presets.push_back ({ "Special", "Inverted", encodeKeyMapper (rowsOf ([] (int p) { return std::vector<std::int16_t> { (std::int16_t) (11 - p) }; })) });
    return presets;
}

std::vector<Preset> levelScalerPresets()
{
    struct Change
    {
        const char* group;
        const char* name;
        int row;
        std::int32_t LevelScalerSettings::Property::*column;
        std::int32_t value;
        std::int32_t LevelScalerSettings::Property::*secondColumn = nullptr;
        std::int32_t secondValue = 0;
    };
    using R = LevelScalerSettings::Property;
    const Change changes[] = {
        { "Velocity", "Humanize (subtle)", 0, &R::humanize, 2400 },
        { "Velocity", "Humanize (strong)", 0, &R::humanize, 6000 },
        { "Velocity", "Softer", 0, &R::multiply, 6144 },
        { "Velocity", "Compress", 0, &R::center, 6400, &R::multiply, 4096 },
        { "Velocity", "Expand", 0, &R::center, 6400, &R::multiply, 12288 },
        { "Velocity", "Fixed", 0, &R::multiply, 0, &R::offset, 6400 },
        { "Velocity", "Inverted", 0, &R::center, 4096, &R::multiply, -8192 },
        { "Other", "Random pan", 3, &R::humanize, 8192 },
        { "Other", "Detune (random fine pitch)", 2, &R::humanize, 300 },
        { "Other", "Short releases", 1, &R::offset, -4096 },
    };
    std::vector<Preset> presets;
    for (const auto& c : changes)
    {
        auto s = defaultLevelScaler();
        s.properties[(size_t) c.row].*c.column = c.value;
        if (c.secondColumn != nullptr)
            s.properties[(size_t) c.row].*c.secondColumn = c.secondValue;
        presets.push_back ({ c.group, c.name, encodeLevelScaler (s) });
    }
    return presets;
}
} // namespace

std::vector<Preset> builtInPresets (Kind kind)
{
    if (kind == keyMapper)
        return keyMapperPresets();
    if (kind == levelScaler)
        return levelScalerPresets();
    return {};
}

std::optional<std::vector<std::uint8_t>> readDrPreset (const std::vector<std::uint8_t>& file, Kind kind)
{
    drp::Project project;
    try
    {
        project = drp::readProject (drp::Bytes (file.data(), file.size()), 1);
    }
    catch (const std::exception&) // drp::Error, and anything else unreadable bytes may cause
    {
        return std::nullopt;
    }
    if (project.channels.empty())
        return std::nullopt;
    const auto& channel = project.channels.front();
    const auto plugin = juce::String::fromUTF8 (channel.pluginName.c_str());
    for (Kind k : { colorMapper, envelope, keyMapper, keyboardSplitter, levelScaler, scriptKind, sequencer })
        if (plugin.equalsIgnoreCase (kindName (k)))
            return k == kind ? std::optional (channel.pluginState) : std::nullopt;
    return std::nullopt;
}
} // namespace kelv::nfx
