#include "fx/classic1/ClassicOne.h"

#include "fx/EffectSlotRules.h"
#include "fx/classic1/Emphasizer.h"
#include "fx/classic1/LegacyStates.h"
#include "fx/classic1/Mulvex.h"
#include "fx/classic1/RozevorEveraz.h"

namespace kelv::classic1
{
std::unique_ptr<Effect> createEffect (int kind)
{
    switch (kind)
    {
        case 17: return mulvex::createMulvex();
        case 24: return createRozevorEveraz();
        case 93: return emphasizer::createEmphasizerEffect();
        default: return nullptr;
    }
}

std::optional<std::string> formatParam (int kind, int index, float value, double tempo)
{
    switch (kind)
    {
        case 17: return mulvex::formatParam (index, value, tempo);
        case 93: return emphasizer::formatParam (index, value);
        default: return std::nullopt;
    }
}

std::optional<EffectSlot> slotFromDrState (const std::string& name, const std::vector<std::uint8_t>& state)
{
    if (name == "Rozevor Everaz")
        return rozevorEverazSlotFromDrState (state);
    if (name == "Emphasizer")
    {
        const auto parsed = emphasizer::parseState (state);
        if (! parsed)
            return std::nullopt;
        auto slot = initEffectSlot (EffectKind::emphasizer);
        emphasizer::stateToParams (*parsed, slot.params.data());
        return slot;
    }
    return drlegacy::legacySlotFromDrState (name, state);
}
} // namespace kelv::classic1
