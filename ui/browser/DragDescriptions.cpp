#include "ui/browser/DragDescriptions.h"

#include "model/ChannelDef.h"
#include "model/EffectSlot.h"

namespace kelv
{
namespace
{
const juce::String fileTag { "kelv-arquivo" }, patternTag { "kelv-pattern" };
const juce::String generatorTag { "kelv-plugin-generator" }, effectTag { "kelv-plugin-effect" };

/** The makers of the last plugin drag; they stay until the next one starts. */
struct PendingPluginDrag
{
    std::function<std::optional<ChannelDef>()> makeChannel;
    std::function<std::optional<EffectSlot>()> makeEffect;
};

PendingPluginDrag& pending()
{
    static PendingPluginDrag drag;
    return drag;
}

juce::DragAndDropContainer* containerFor (juce::Component* c)
{
    if (auto* own = dynamic_cast<juce::DragAndDropContainer*> (c))
        return own;
    return c != nullptr ? juce::DragAndDropContainer::findParentDragContainerFor (c) : nullptr;
}
} // namespace

bool isFileDrag (const juce::String& description)
{
    return description == fileTag || description.startsWith (fileTag + "|");
}

juce::File fileFromDrag (const juce::String& description)
{
    if (! isFileDrag (description))
        return {};
    const auto path = description.fromFirstOccurrenceOf ("|", false, false);
    return juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
}

int isPatternDrag (const juce::String& description)
{
    if (! description.startsWith (patternTag + "|"))
        return -1;
    const auto number = description.fromFirstOccurrenceOf ("|", false, false);
    return number.isNotEmpty() && number.containsOnly ("0123456789") && number.length() < 10 ? number.getIntValue() : -1;
}

bool isGeneratorDrag (const juce::String& description)
{
    return description.startsWith (generatorTag + "|") && pending().makeChannel != nullptr;
}

bool isEffectDrag (const juce::String& description)
{
    return description.startsWith (effectTag + "|") && pending().makeEffect != nullptr;
}

std::optional<ChannelDef> channelFromGeneratorDrag (const juce::String& description)
{
    return isGeneratorDrag (description) ? pending().makeChannel() : std::nullopt;
}

std::optional<EffectSlot> effectFromEffectDrag (const juce::String& description)
{
    return isEffectDrag (description) ? pending().makeEffect() : std::nullopt;
}

bool startPluginDrag (juce::Component* source, std::function<std::optional<ChannelDef>()> makeChannel,
                      std::function<std::optional<EffectSlot>()> makeEffect, const juce::String& name, const juce::Image& image,
                      juce::Component* container)
{
    auto* target = container != nullptr ? containerFor (container) : (source != nullptr ? juce::DragAndDropContainer::findParentDragContainerFor (source) : nullptr);
    if (target == nullptr || (makeChannel == nullptr && makeEffect == nullptr))
        return false;
    const bool generator = makeChannel != nullptr;
    pending().makeChannel = std::move (makeChannel);
    pending().makeEffect = std::move (makeEffect);
    target->startDragging ((generator ? generatorTag : effectTag) + "|" + name, source, juce::ScaledImage (image, 1.0), true);
    return true;
}
} // namespace kelv
