// Matching plugins as DO Rodive projects store them against the known plugins, and rewriting a
// song's references to the plugins found.
#include "plugins/PluginHost.h"

#include "app/Translation.h"
#include "model/PatchNode.h"
#include "model/PluginStateBlobs.h"
#include "model/Song.h"

namespace kelv
{
namespace
{
constexpr int pluginInstrumentKind = 7;
constexpr int patcherInstrumentKind = 41;
constexpr int pluginEffectKind = 4;
constexpr int patcherEffectKind = 91;

/** Lower case, letters and digits only: "Super-Synth 2" and "SUPER SYNTH2" are the same name. */
juce::String normalised (const juce::String& text)
{
    return text.toLowerCase().retainCharacters ("abcdefghijklmnopqrstuvwxyz0123456789");
}

juce::String fileKey (const juce::String& path)
{
    return normalised (path.replaceCharacter ('\\', '/').fromLastOccurrenceOf ("/", false, false).upToLastOccurrenceOf (".", false, false));
}

juce::String fileKeyOrName (const juce::String& path)
{
    // A file name without an extension keeps its whole name.
    const auto name = path.replaceCharacter ('\\', '/').fromLastOccurrenceOf ("/", false, false);
    return name.containsChar ('.') ? fileKey (path) : normalised (name);
}

juce::String expectedFormat (int format)
{
    switch (format)
    {
        case 1: return "VST";
        case 2: return "VST3";
        case 3: return "CLAP";
        default: return {};
    }
}

bool hasForeign (const PluginRef& ref) { return ref.foreign.format != 0; }

std::string base64Of (const void* data, size_t size)
{
    return juce::MemoryBlock (data, size).toBase64Encoding().toStdString();
}

/** The saved state in the form the matched plugin's format restores, or empty. */
std::string convertState (const ForeignPlugin& stored, const juce::String& format)
{
    const auto& bytes = stored.state;
    if (stored.format == 3 && format == "CLAP")
        return bytes.size() > 4 ? base64Of (bytes.data() + 4, bytes.size() - 4) : std::string();
    if (stored.format == 1 && format == "VST")
    {
        Vst2State parsed;
        return parseVst2State (bytes, parsed) ? base64Of (bytes.data(), bytes.size()) : std::string();
    }
    if (stored.format == 2 && format == "VST3")
    {
        std::vector<std::uint8_t> component, controller;
        if (! splitPluginState (bytes, component, controller))
            return {};
        juce::XmlElement xml ("VST3PluginState");
        if (! component.empty())
            xml.createNewChildElement ("IComponent")->addTextElement (juce::MemoryBlock (component.data(), component.size()).toBase64Encoding());
        if (! controller.empty())
            xml.createNewChildElement ("IEditController")->addTextElement (juce::MemoryBlock (controller.data(), controller.size()).toBase64Encoding());
        juce::MemoryBlock block;
        juce::AudioProcessor::copyXmlToBinary (xml, block);
        return block.toBase64Encoding().toStdString();
    }
    return {};
}
} // namespace

std::optional<juce::PluginDescription> PluginHost::findMatch (const ForeignPlugin& stored, bool isInstrument, juce::String* reason)
{
    // Plugins whose files are present come first; the rest keep their order.
    auto candidates = knownPlugins.getTypes();
    std::stable_partition (candidates.begin(), candidates.end(),
                           [this] (const juce::PluginDescription& d) { return pluginFileExists (d.fileOrIdentifier); });

    auto result = [reason] (const juce::PluginDescription& d, const char* why)
    {
        if (reason != nullptr)
            *reason = tr (why);
        return std::optional<juce::PluginDescription> (d);
    };

    if (stored.format == 1 && stored.uniqueId != 0)
        for (const auto& d : candidates)
            if (d.pluginFormatName == "VST" && d.uniqueId == stored.uniqueId && pluginFileExists (d.fileOrIdentifier))
                return result (d, "same VST2 ID");

    const auto storedFile = juce::String::fromUTF8 (stored.file.c_str()).replaceCharacter ('\\', '/');
    if (storedFile.isNotEmpty())
        for (const auto& d : candidates)
            if (d.isInstrument == isInstrument && d.fileOrIdentifier.isNotEmpty()
                && d.fileOrIdentifier.replaceCharacter ('\\', '/') == storedFile && pluginFileExists (d.fileOrIdentifier))
                return result (d, "same file as in the project");

    const auto name = normalised (juce::String::fromUTF8 (stored.name.c_str()));
    const auto stem = storedFile.isNotEmpty() ? fileKey (storedFile) : juce::String();
    if (name.isEmpty() && stem.isEmpty())
        return std::nullopt;

    const auto wanted = expectedFormat (stored.format);
    std::optional<juce::PluginDescription> fallback;
    for (const auto& d : candidates)
    {
        if (d.isInstrument != isInstrument || ! pluginFileExists (d.fileOrIdentifier))
            continue;
        const auto cn = normalised (d.name);
        const auto cf = fileKeyOrName (d.fileOrIdentifier);
        const bool same = (name.isNotEmpty() && (cn == name || cf == name)) || (stem.isNotEmpty() && (cn == stem || cf == stem));
        if (! same)
            continue;
        if (d.pluginFormatName == wanted)
            return result (d, "same name");
        if (! fallback)
            fallback = d;
    }
    if (fallback)
        return result (*fallback, "same name, other format");
    return std::nullopt;
}

bool PluginHost::adoptReference (PluginRef& ref, bool isInstrument)
{
    const auto stored = ref.foreign;
    ref.foreign = ForeignPlugin();
    const auto storedName = juce::String::fromUTF8 (stored.name.c_str());

    juce::String reason;
    const auto match = findMatch (stored, isInstrument, &reason);
    if (! match)
    {
        if (adoptMissing != nullptr)
            adoptMissing->addIfNotAlreadyThere (storedName);
        return false;
    }
    if (adoptFound != nullptr)
        adoptFound->addIfNotAlreadyThere (storedName + " -> " + match->name + " (" + reason + ")");
    ref.id = match->createIdentifierString().toStdString();
    ref.name = match->name.toStdString();
    ref.state = convertState (stored, match->pluginFormatName);
    if (ref.state.empty() && ! stored.state.empty() && adoptOtherFormat != nullptr)
        adoptOtherFormat->addIfNotAlreadyThere (storedName);
    return true;
}

void PluginHost::adoptPatcher (PatcherDoc& doc, int& adopted)
{
    for (auto& node : doc.nodes)
    {
        if (node.kind == PatchNode::channelNode)
        {
            auto& channel = node.channel;
            if (hasForeign (channel.plugin) && adoptReference (channel.plugin, true))
            {
                channel.instrument = pluginInstrumentKind;
                ++adopted;
            }
            if (channel.instrument == patcherInstrumentKind)
                adoptPatcher (channel.patcher, adopted);
        }
        else
        {
            // Inside a patcher a slot whose plugin is missing stays where it is.
            auto& slot = node.effect;
            if (slot.kind == pluginEffectKind && hasForeign (slot.plugin) && adoptReference (slot.plugin, false))
                ++adopted;
            if (slot.kind == patcherEffectKind)
                adoptPatcher (slot.patcher, adopted);
        }
    }
}

int PluginHost::adoptDrPlugins (Song& song, juce::StringArray* missing, juce::StringArray* found, juce::StringArray* otherFormat,
                                juce::StringArray*)
{
    // Built-in substitutes need the effect conversion rules, which this build does not have: no
    // slot is replaced, so the list of replacements stays as it is.
    adoptMissing = missing;
    adoptFound = found;
    adoptOtherFormat = otherFormat;
    int adopted = 0;

    for (auto& channel : song.channels)
        if (hasForeign (channel.plugin) && adoptReference (channel.plugin, true))
        {
            channel.instrument = pluginInstrumentKind;
            ++adopted;
        }

    // Slots from the last to the first, so removing one leaves the indexes still to visit alone.
    for (int i = 0; i < (int) song.mixer.size(); ++i)
        for (int k = (int) song.mixer[(size_t) i].effects.size() - 1; k >= 0; --k)
        {
            auto& slot = song.mixer[(size_t) i].effects[(size_t) k];
            if (slot.kind != pluginEffectKind || ! hasForeign (slot.plugin))
                continue;
            if (adoptReference (slot.plugin, false))
                ++adopted;
            else
                song.removeEffectSlot (i, k);
        }

    for (auto& channel : song.channels)
        if (channel.instrument == patcherInstrumentKind)
            adoptPatcher (channel.patcher, adopted);
    for (auto& insert : song.mixer)
        for (auto& slot : insert.effects)
            if (slot.kind == patcherEffectKind)
                adoptPatcher (slot.patcher, adopted);

    adoptMissing = adoptFound = adoptOtherFormat = nullptr;
    return adopted;
}
} // namespace kelv
