#pragma once

#include "fx/EffectKind.h"

#include <array>
#include <map>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kelv
{
/** One factory preset of a built-in effect: pairs of a parameter name and a value text in the
    words the effect's knobs display ("Gain = 3 dB") or "#" and a normalised value. */
struct FactoryPreset
{
    std::string name;
    std::string folder; // sub-menu within the effect's presets, empty for none
    std::vector<std::pair<std::string, std::string>> values;
    std::vector<std::uint8_t> state; // only Zivez Uziv's presets carry one
};

/** Fills the preset and kept-parameter maps from the program's catalogue text, then adds the
    Zivez Uziv presets; the accessors call it once. */
void buildFactoryPresets();
/** Empties both maps. */
void destroyFactoryPresetMaps();
/** The presets and kept parameters of a catalogue text, by kind. */
struct FactoryCatalogue
{
    std::map<EffectKind, std::vector<FactoryPreset>> presets;
    std::map<EffectKind, std::vector<int>> kept;
};

/** Parses a catalogue text: "[effect name]" blocks of "name | parameter = value; ..." lines, with
    "folder " lines and one "keep = a; b" line; malformed lines are skipped. */
FactoryCatalogue parseFactoryCatalogue (const std::string& catalogue);
/** The catalogue text held in the program. */
const std::string& factoryCatalogueText();

/** The kind's factory presets in catalogue order; an empty list for kinds without. */
const std::vector<FactoryPreset>& factoryPresets (EffectKind kind);
/** Parameters of the kind that keep their current values when a factory preset is applied. */
const std::vector<int>& factoryKeepParams (EffectKind kind);
/** The kinds that have factory presets, ascending. */
std::vector<std::uint8_t> kindsWithFactoryPresets();

/** The number in a value text, kilo and seconds scaled to units and milliseconds; nothing for a
    text without a number or a note length ("1/8"). */
std::optional<double> parseNumberWithUnit (const std::string& text);

/** The normalised value (0..1) whose display text of the parameter matches the value text, or
    whose displayed number is nearest; "#0.75" gives 0.75. Nothing when none fits. */
std::optional<float> valueFromText (EffectKind kind, int index, const std::string& text, double tempo);

/** A slot's 192 values from a factory preset: the kind's defaults, kept parameters from the
    current values when given, then every pair that resolves. Pairs that do not resolve are
    listed as "name=value" when a list is given. */
std::array<float, 192>& factoryPresetValues (std::array<float, 192>& out, EffectKind kind, const FactoryPreset& preset,
                                             double tempo, std::vector<std::string>* unmatched = nullptr,
                                             const float* current = nullptr);
} // namespace kelv
