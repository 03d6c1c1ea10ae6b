#include "io/SlotPluginName.h"

namespace kelv
{
std::string slotPluginName (const EffectSlot& slot)
{
    const auto& ref = slot.substituteFor;
    const bool described = ref.foreign.format != 0; // format 0: no foreign-plugin description

    if (ref.id.empty() && ! described)
        return {};

    if (! ref.name.empty())
        return ref.name;
    if (! ref.foreign.name.empty())
        return ref.foreign.name;
    return ref.id;
}
} // namespace kelv
