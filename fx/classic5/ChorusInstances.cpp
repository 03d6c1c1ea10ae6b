#include "fx/classic5/ChorusInstances.h"

#include "fx/EffectSlotRules.h"
#include "fx/classic5/RurodiChorus.h"
#include "fx/classic5/VintageChorus.h"
#include "fx/classic5/VorixChorus.h"
#include "model/Song.h"

#include <algorithm>

namespace kelv
{
namespace
{
struct ChorusCounters
{
    std::int32_t vorix = 0, vintage = 0;
};

void numberSlots (std::vector<EffectSlot>& slots, ChorusCounters& counters)
{
    for (auto& slot : slots)
    {
        if (slot.kind == (std::uint8_t) EffectKind::vorixChorus)
            slot.state = chorusInstanceState (counters.vorix++);
        else if (slot.kind == (std::uint8_t) EffectKind::vintageChorus)
            slot.state = chorusInstanceState (counters.vintage++);
        for (auto& branch : slot.branches)
            numberSlots (branch.chain, counters);
    }
}

template <typename Values>
EffectSlot chorusSlot (EffectKind kind, const Values& values)
{
    auto slot = initEffectSlot (kind);
    std::copy (values.begin(), values.end(), slot.params.begin());
    return slot;
}
} // namespace

void numberChorusInstances (Song& song)
{
    ChorusCounters counters;
    for (auto& insert : song.mixer)
        numberSlots (insert.effects, counters);
}

std::vector<std::uint8_t> chorusInstanceState (std::int32_t n)
{
    const auto u = (std::uint32_t) n;
    return { (std::uint8_t) u, (std::uint8_t) (u >> 8), (std::uint8_t) (u >> 16), (std::uint8_t) (u >> 24) };
}

std::optional<EffectSlot> chorusSlotFromDrState (const std::string& name, const std::vector<std::uint8_t>& state)
{
    if (name == "Rurodi Chorus")
        if (const auto values = rurodichorusfx::parseState (state))
            return chorusSlot (EffectKind::rurodiChorus, rurodichorusfx::paramsFromState (*values));
    if (name == "Vorix Chorus")
        if (const auto values = vorixchorusfx::parseState (state))
            return chorusSlot (EffectKind::vorixChorus, vorixchorusfx::paramsFromState (*values));
    if (name == "Vintage Chorus")
        if (const auto values = vintagechorusfx::parseState (state))
            return chorusSlot (EffectKind::vintageChorus, vintagechorusfx::paramsFromState (*values));
    return std::nullopt;
}
} // namespace kelv
