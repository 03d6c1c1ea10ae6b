#pragma once

#include "fx/EffectKind.h"
#include "instruments/InstrumentKind.h"
#include "model/Song.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kelv
{
/** The project file: the JSON project document and the records nested in it. Everything here
    is free of state and runs on the caller's thread; readers work on new values and never fail
    on content (missing keys take defaults, numbers are clamped, malformed entries skipped). */
namespace ProjectFile
{
    // ---- The whole document ---------------------------------------------------------------
    /** The project document of a song as text (CR LF line ends). */
    juce::String toJson (const Song& song);
    /** The song of a project document, or nothing with `error` set. */
    std::optional<Song> parse (const juce::String& text, juce::String& error);

    /** Writes the document to a temporary file beside `file` and moves it over `file` only when
        complete; on failure false with "could not write <path>" and the old file untouched. */
    bool save (const Song& song, const juce::File& file, juce::String& error);
    /** Reads a project file and relinks missing samples from the project's folder. */
    std::optional<Song> load (const juce::File& file, juce::String& error);

    // ---- Conventions ------------------------------------------------------------------------
    void setIfNotEmpty (juce::DynamicObject& object, const juce::Identifier& key, const std::string& text);
    juce::var uidToJson (std::uint64_t uid);
    std::uint64_t uidFromJson (const juce::var& value);
    std::string readString (const juce::var& object, const juce::Identifier& key);
    int targetTypeFromName (const juce::String& name);
    juce::String targetTypeName (int type);
    juce::var targetToJson (const AutomationTarget& target);
    /** A target from an array of exactly 4 elements, else type 0 with all integers 0. */
    AutomationTarget targetFromJson (const juce::var& value);

    /** The Send span of an automation or event lane element: its own "sendSpan", else the one
        of the Send slot object the target names inside the root's "mixer", else 127. */
    int sendSpanOf (const juce::var& root, const AutomationTarget& target, const juce::var& element);

    // ---- Channels ---------------------------------------------------------------------------
    juce::var channelToJson (const ChannelDef& channel);
    /** `song` is the song being read; only its channel groups are looked at. */
    ChannelDef channelFromJson (const juce::var& record, const Song& song);

    juce::var samplerSettingsToJson (const SamplerSettings& block);
    void samplerSettingsFromJson (const juce::var& object, SamplerSettings& block);
    juce::var synthSettingsToJson (const SynthSettings& block);
    void synthSettingsFromJson (const juce::var& object, SynthSettings& block);
    void envelopesToJson (juce::DynamicObject& object, const ModEnvelope& cutoff, const ModEnvelope& pitch);
    void lfosToJson (juce::DynamicObject& object, const std::array<ModLfo, 4>& lfos);
    void envelopesFromJson (const juce::var& object, ModEnvelope& cutoff, ModEnvelope& pitch);
    void lfosFromJson (const juce::var& object, std::array<ModLfo, 4>& lfos);

    // ---- Mixer inserts and effect slots -----------------------------------------------------
    juce::var insertToJson (const Insert& insert);
    Insert insertFromJson (const juce::var& record);
    juce::var effectSlotToJson (const EffectSlot& slot);
    /** Nothing when "kind" names no effect kind. */
    std::optional<EffectSlot> effectSlotFromJson (const juce::var& record);

    juce::var pluginRefToJson (const PluginRef& ref);
    PluginRef pluginRefFromJson (const juce::var& record);
    juce::var drOriginToJson (const DrOrigin& origin);
    DrOrigin drOriginFromJson (const juce::var& record);

    // ---- Playlist ---------------------------------------------------------------------------
    juce::var clipsToJson (const std::vector<Clip>& clips);
    /** `song` must already hold its patterns, channels and automations, which validate clips. */
    std::vector<Clip> clipsFromJson (const juce::var& list, const Song& song);
    juce::var blocksToJson (const std::vector<PatternBlock>& blocks);
    std::vector<PatternBlock> blocksFromJson (const juce::var& list, const Song& song);
    juce::var standInsToJson (const std::vector<StandIn>& standIns);
    std::vector<StandIn> standInsFromJson (const juce::var& list);

    // ---- Patcher documents ------------------------------------------------------------------
    juce::var patcherToVar (const PatcherDoc& doc);
    /** `context` is handed to the channel reader of every channel node. */
    PatcherDoc patcherFromVar (const juce::var& record, const Song& context);
    void midiPortsFromVar (const juce::var& list, std::vector<std::int32_t>& ports);
} // namespace ProjectFile
} // namespace kelv
