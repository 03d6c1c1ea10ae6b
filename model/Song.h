#pragma once

#include "model/Arrangement.h"
#include "model/Automation.h"
#include "model/AutomationTarget.h"
#include "model/ChannelDef.h"
#include "model/Clip.h"
#include "model/EffectSlot.h"
#include "model/Insert.h"
#include "model/Marker.h"
#include "model/PatchNode.h"
#include "model/Pattern.h"
#include "model/PlaylistTrack.h"
#include "model/PluginRef.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kelv
{
struct ProjectInfo
{
    std::string title;
    std::string author;
    std::string genre;
    std::string url;
    std::string comments;
    bool showOnOpen = false;
    double created = 0.0;
    double workSeconds = 0.0;

    bool operator== (const ProjectInfo&) const = default;
    bool isEmpty() const { return *this == ProjectInfo {}; }
};

/** A participant of a live session, owning a range of inserts and of playlist tracks. */
struct Participant
{
    std::int32_t tag = 1;
    std::string name;
    std::uint32_t colour = 0;
    std::int32_t insertStart = 0;
    std::int32_t insertCount = 0;
    std::int32_t rowStart = 0;
    std::int32_t rowCount = 0;
    bool keepFull = false;

    bool operator== (const Participant&) const = default;
};

struct SessionInfo
{
    std::int32_t me = 1;
    std::vector<Participant> participants;

    bool operator== (const SessionInfo&) const = default;
};

/** The whole musical document: a plain value, copied whole for undo. All cross references are
    indexes into its own vectors. The working members (playlist, blocks, loopStart, loopEnd)
    hold the content of arrangement currentArrangement. */
struct Song
{
    static constexpr int ticksPerBeat = 960;
    static constexpr int ticksPerStep = 240;
    static constexpr int maxInserts = 500; // plus the master

    double bpm = 130.0;
    std::int32_t beatsPerBar = 4;
    float swing = 0.0f;
    std::vector<std::string> channelGroups;
    float masterPitch = 0.0f;
    ProjectInfo info;
    std::string projectId;
    std::uint64_t nextUid = 0;
    SessionInfo session;
    std::vector<ChannelDef> channels;
    std::vector<Pattern> patterns;
    std::int32_t currentPattern = 0;
    std::vector<Clip> playlist;
    bool patternBlocks = false;
    std::vector<PatternBlock> blocks;
    std::uint8_t mode = 0; // 0 pattern, 1 song
    std::int64_t loopStart = 0;
    std::int64_t loopEnd = 0;
    std::vector<Arrangement> arrangements = defaultArrangements();
    std::int32_t currentArrangement = 0;
    bool performanceMode = false;
    std::vector<Insert> mixer;
    bool substitutesBypassed = false;
    bool cleanMixer = false;
    bool autoCrossfades = false;
    bool playTruncatedNotes = false;
    bool fastDeclick = false;
    std::uint8_t panLaw = 0;
    bool autoPdc = true;
    bool compensateAutomations = true;
    std::uint8_t timeSettings = 0;
    std::int32_t scaleRoot = -2;
    std::int32_t scale = 0;
    std::string dataFolder;
    std::vector<Automation> automations;
    std::vector<PlaylistTrack> playlistTracks;
    std::vector<MidiLink> midiLinks;
    std::vector<InitialValue> initialValues;

    /** One empty arrangement named "Arrangement 1". */
    static std::vector<Arrangement> defaultArrangements();

    /** Member by member in declaration order, stopping at the first difference; floats exactly. */
    bool operator== (const Song&) const = default;

    /** Bar length in ticks (beatsPerBar taken as at least 1). */
    std::int64_t barTicks() const noexcept { return (std::int64_t) (beatsPerBar < 1 ? 1 : beatsPerBar) * ticksPerBeat; }

    // ---- Identifiers --------------------------------------------------------------------------
    /** Gives every channel, pattern, automation, arrangement and clip whose uid is 0 or repeats an
        earlier one a new uid under the local participant's tag; creates projectId when empty.
        Returns true when anything was assigned. */
    bool assignEntityIds();

    // ---- Mixer inserts ------------------------------------------------------------------------
    bool insertInUse (int n) const;
    /** The first free insert (inside the local participant's range first), 0 when none. */
    int firstFreeInsert() const;
    /** A free insert, appending inserts when needed; 0 when none can be had. */
    int claimFreeInsert();

// Members of the song editing operations are declared in the editing folder.
#if __has_include("model/edit/SongEditMembers.inc")
#include "model/edit/SongEditMembers.inc"
#endif
};
} // namespace kelv
