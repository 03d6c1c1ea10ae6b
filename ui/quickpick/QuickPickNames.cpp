#include "ui/quickpick/QuickPickNames.h"

#include "fx/EffectDescriptors.h"
#include "fx/EffectKind.h"
#include "io/SlotPluginName.h"
#include "model/EffectSlot.h"

namespace kelv::quickpick
{
juce::String effectId (AudioEngine&, const EffectSlot& slot)
{
    if (slot.kind == (int) EffectKind::plugin && ! slot.plugin.name.empty())
        return juce::String::fromUTF8 (slot.plugin.name.c_str());
    if (! slot.substituteFor.id.empty())
        if (const auto name = slotPluginName (slot); ! name.empty())
            return juce::String::fromUTF8 (name.c_str());
    if (slot.isSingleBranchParallel())
        return "Vadezizavovor";
    const char* name = describeNativeEffect ((EffectKind) slot.kind).name;
    return juce::String::fromUTF8 (name != nullptr ? name : "");
}
} // namespace kelv::quickpick
