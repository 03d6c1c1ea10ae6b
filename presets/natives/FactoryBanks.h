#pragma once

#include "instruments/InstrumentKind.h"
#include "model/ChannelDef.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kelv::banks
{
/** One factory preset of an instrument kind: applying it turns a channel into the named sound. */
struct Preset
{
    std::string name;
    std::string category;
    std::vector<std::string> tags;
    std::function<void (ChannelDef&)> apply; // may be empty
};

/** Makes the whole bank of one kind; called at most once per registration. */
using BankBuilder = std::vector<Preset> (*)();

/** The bank of a kind, built on first request and kept; an empty bank for kinds without one. */
const std::vector<Preset>& factoryBank (InstrumentKind kind);

/** Whether the kind's bank holds at least one preset. */
bool hasFactoryBank (InstrumentKind kind);

/** The kinds with a non-empty bank, in ascending order (builds every bank not built yet). */
std::vector<InstrumentKind> factoryBankKinds();

/** Sets or replaces the builder of a kind and drops its built bank; call it before the kind's bank
    has been handed out, since references to the dropped bank become invalid. */
void registerFactoryBank (InstrumentKind kind, BankBuilder builder);

/** The channel with preset `index` of its kind's bank applied (its kind and id kept, its name the
    preset's); nothing for an index outside the bank or a preset that cannot be applied. */
std::optional<ChannelDef> applyFactoryPreset (const ChannelDef& channel, int index);

/** A new channel of the kind made from the first preset of its bank and carrying the given name. */
std::optional<ChannelDef> makeChannelFromBank (InstrumentKind kind, const std::string& name);

/** The address of a factory preset by its position in the bank ("kelvbank:" and the index). */
std::string presetUri (int index);

/** The position a preset address names; -1 for any other text. */
int parsePresetUri (const std::string& text);

/** Where the preset shows in the preset menu: "Tavlen/", the category folder, the name. */
std::string presetMenuPath (const Preset& preset);
} // namespace kelv::banks
