#include "fx/classic1/ClassicOne.h"

#include "fx/EffectSlotRules.h"
#include "fx/classic1/Emphasis.h"
#include "fx/classic1/Emphasizer.h"
#include "fx/classic1/FreqShifter.h"
#include "fx/classic1/LegacyStates.h"
#include "fx/classic1/LowRaiser.h"
#include "fx/classic1/Mulvex.h"
#include "fx/classic1/Portavo.h"
#include "fx/classic1/RozevorEveraz.h"

namespace kelv::classic1
{
std::unique_ptr<Effect> createEffect (int kind, const float* slotParams)
{
    switch (kind)
    {
        case 17: return mulvex::createMulvex();
        case 24: return createRozevorEveraz();
        case 93: return emphasizer::createEmphasizerEffect();
        case 94: return fsdr::createFreqShifterEffect();
        case 95: return lowraiser::createLowRaiserEffect (slotParams == nullptr || slotParams[4] >= 0.5f);
        case 113: return emphasis::createEmphasisEffect (slotParams);
        case 114: return portavo::createPortavoEffect();
        default: return nullptr;
    }
}

std::optional<std::string> formatParam (int kind, int index, float value, double tempo)
{
    switch (kind)
    {
        case 17: return mulvex::formatParam (index, value, tempo);
        case 93: return emphasizer::formatParam (index, value);
        case 94: return fsdr::formatParam (index, value);
        case 95: return lowraiser::formatParam (index, value);
        case 113: return emphasis::formatParam (index, value);
        case 114: return portavo::formatParam (index, value);
        default: return std::nullopt;
    }
}

namespace
{
/** A slot of kind from a parsed state, filled by its value map; nothing when parsing failed. */
template <typename Parsed, typename Fill>
std::optional<EffectSlot> slotOf (EffectKind kind, const std::optional<Parsed>& parsed, Fill&& fill)
{
    if (! parsed)
        return std::nullopt;
    auto slot = initEffectSlot (kind);
    fill (*parsed, slot.params.data());
    return slot;
}
} // namespace

std::optional<EffectSlot> slotFromDrState (const std::string& name, const std::vector<std::uint8_t>& state)
{
    if (name == "Rozevor Everaz")
        return rozevorEverazSlotFromDrState (state);
    if (name == "Emphasis")
        return slotOf (EffectKind::drEmphasis, emphasis::parseState (state), emphasis::stateToSlotParams);
    if (name == "Portavo")
    {
        auto slot = slotOf (EffectKind::drPortavo, portavo::parseState (state), portavo::stateToParams);
        if (slot)
            slot->params[24] = 0.0f; // the send is placed by the import, not by the slot
        return slot;
    }
    if (name == "Frequency Shifter")
        return slotOf (EffectKind::drFrequencyShifter, fsdr::parseState (state), fsdr::stateToParams);
    if (name == "Emphasizer")
        return slotOf (EffectKind::emphasizer, emphasizer::parseState (state), emphasizer::stateToParams);
    if (auto slot = drlegacy::legacySlotFromDrState (name, state))
        return slot;
    if (name == "Low Raiser")
    {
        const auto parsed = lowraiser::parseState (state);
        return slotOf (EffectKind::drLowRaiser, parsed.valid ? std::optional (parsed) : std::nullopt, lowraiser::stateToParams);
    }
    return std::nullopt;
}
} // namespace kelv::classic1
