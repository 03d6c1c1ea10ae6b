#pragma once

#include "model/Arrangement.h"
#include "model/Automation.h"
#include "model/AutomationTarget.h"
#include "model/ChannelDef.h"
#include "model/ClipEdits.h"
#include "model/Clip.h"
#include "model/EffectSlot.h"
#include "model/Insert.h"
#include "model/Marker.h"
#include "model/MarkerPlan.h"
#include "model/PatchNode.h"
#include "model/Pattern.h"
#include "model/Performance.h"
#include "model/PlaylistTrack.h"
#include "model/PluginRef.h"
#include "model/Scheduling.h"
#include "model/ValueLaws.h"

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace kelv
{
/** A send-type route of an effect slot: the insert fed through one of its outputs. */
struct SlotSend
{
    std::int32_t slot = 0;
    std::int32_t target = 0;
    std::int32_t output = 0;
    bool emitora = false;

    bool operator== (const SlotSend&) const = default;
};

/** Output 0 of a send-type slot (send, portavo, patcher); -1 for other kinds or no target. */
int slotSendTarget (const EffectSlot& slot) noexcept;
/** Output 0 or 1 of a send-type slot (emitora included); -1 when it feeds nothing. */
int slotOutputTarget (const EffectSlot& slot, int output) noexcept;

/** The standing options of new projects, kept in the interface options file. */
struct NewProjectOptions
{
    std::int32_t newInserts = 16;
    std::int32_t newMasterChain = 2; // 0 empty, 1 clipper, 2 default
    bool newCleanMixer = false;
    std::int32_t playlistTracks = 16;
    bool newAutoCrossfades = true;

    /** Five "key=value" lines. */
    std::string toText() const;
    void parseLine (const std::string& key, const std::string& value);
};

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

    /** A loop region is set: its start is at least 0 and below its end. */
    bool hasLoopRegion() const noexcept { return loopStart >= 0 && loopStart < loopEnd; }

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

    // ---- Patterns and song length -------------------------------------------------------------
    /** Length of the song in ticks: the playlist's end (blocks included), else the current
        pattern rounded up to bars. */
    std::int64_t lengthTicks() const;
    /** In performance mode the tick of the first "Start" marker of the current arrangement, else 0. */
    std::int64_t startMarkerTick() const;
    /** Markers of the current arrangement (an empty list when there is none). */
    const std::vector<Marker>& markers() const;
    /** Every pattern's length, in pattern order. */
    std::vector<std::int64_t> patternLengths() const;

    // ---- Playback scheduling (audio thread, on a published copy) ------------------------------
    /** Song-mode clips of one block; the list is sorted afterwards. */
    void scheduleSongClips (double blockStart, int samples, double ticksPerSample, RenderEvents& out, bool restart,
                            const SongTiming* timing, bool wrapAtSongEnd, bool resumeNotes) const noexcept;
    /** One clip into the block (pattern notes or an audio clip), wrapped with the period. */
    void scheduleClip (const Clip& clip, int clipIndex, double blockStart, double blockEnd, int samples,
                       double ticksPerSample, std::int64_t period, double startInPeriod, double endInPeriod,
                       bool restart, const SongTiming* timing, RenderEvents& out, bool resumeNotes) const noexcept;

    // ---- Derived songs -----------------------------------------------------------------------
    /** Brings a bounced insert back as audio: a new insert, an audio channel and a clip; the
        bounced insert is muted. Returns the new insert, -1 when nothing was done. */
    int placeInsertRender (int insert, const std::string& path, std::int64_t lengthTicks);
    /** The smallest valid channel among the pattern's notes, -1 when none. */
    int firstChannelOfPattern (int pattern) const noexcept;

    // ---- Performance mode ----------------------------------------------------------------------
    /** Moves everything right by count sections and adds numbered section markers and "Start". */
    void prepareForPerformance (std::uint32_t count, std::int64_t sectionLength);
    /** Indexes of the launchable clips (before the "Start" marker), sorted by track, then start. */
    std::vector<std::int32_t> clipsAtStartMarker() const;
    /** The distinct start ticks of a track's launchable clips, at most max. */
    int trackColumns (const std::vector<std::int32_t>& sorted, int track, std::int64_t* out, int max) const noexcept;
    /** The launchable clip of a track starting at a tick, -1 when none. */
    int findLaunchClip (const std::vector<std::int32_t>& sorted, int track, std::int64_t tick) const noexcept;
    /** Turns a recorded launch into a playlist clip. */
    bool recordedPerformanceClip (const RecordedLaunch& entry, Clip& out) const;
    /** The launcher's loop segments of one block into the event list (audio thread). */
    void scheduleLaunchedClips (LauncherState& launcher, double blockStart, int samples, double ticksPerSample,
                                RenderEvents& out, const SongTiming* timing) const noexcept;
    void scheduleLaunchedClip (const ClipInstance& instance, int clipIndex, double blockStart, int samples,
                               double ticksPerSample, RenderEvents& out, const SongTiming* timing) const noexcept;

    // ---- Nodalize -----------------------------------------------------------------------------
    bool canNodalizeChannel (int channel) const noexcept;
    /** A layer's child list: sorted, each channel once, only valid children (other channels that
        are not layers); nothing for an index that is not a channel. */
    void setLayerChildren (int layer, std::vector<std::int32_t> children);
    /** Wraps a channel into a patcher channel, moving its parameter automation onto published controls. */
    bool nodalizeChannel (int channel);
    bool canNodalizeSlot (int insert, int slot) const noexcept;
    /** The slots that "Nodalize all" takes: no sends, one shared side-chain source at most. */
    std::vector<int> slotOrder (int insert) const;
    /** Replaces the slot (or every slot of slotOrder) by one patcher slot; its index, or -1. */
    int nodalizeSlots (int insert, int slot, bool all);

    // ---- New projects ----------------------------------------------------------------------
    /** Applies the standing new-project options: insert count, master chain, mixer switches. */
    void applyNewProjectOptions (const NewProjectOptions& options);

    // ---- Removing patterns and channels -------------------------------------------------------
    /** Removes pattern n with its clips and blocks, renumbering later patterns everywhere. */
    void removePattern (int n);
    /** Removes channel n with its notes and audio clips, renumbering or clearing every reference. */
    void removeChannel (int n);
    /** Deletes MIDI links and initial values whose target is none. */
    void removeUntargetedLinks();

    // ---- Clip positions --------------------------------------------------------------------
    /** Tick inside a pattern clip's pattern for a song tick (repeating with stretched clips). */
    std::int64_t clipLocalTick (const Clip& clip, std::int64_t tick) const noexcept;
    /** Tick inside the current pattern for a transport tick. */
    std::int64_t patternPlayTick (double tick, std::int64_t patternLength) const noexcept;

    // ---- Playlist tracks and groups -----------------------------------------------------------
    /** Inserts a track at n; clips on n and below move down, in every arrangement. */
    void insertPlaylistTrack (int n);
    /** Deletes track n with its clips; clips below move up. */
    void deletePlaylistTrack (int n);
    /** Swaps two tracks with their clips. */
    void movePlaylistTrack (int a, int b);
    void soloPlaylistTrack (int n, int shown);
    void soloChannel (int channel);
    bool trackHasGroupedNext (int n) const noexcept;
    int groupHeader (int n) const noexcept;
    std::vector<int> tracksInGroup (int header) const;
    bool groupCollapsed (int n) const noexcept;
    void groupWithAbove (int n);
    void ungroupTrack (int n);
    void setTrackGroup (int n, bool collapsed);
    void colourGroupLikeHeader (int n);

    // ---- Arrangements and markers -------------------------------------------------------------
    /** The current arrangement's markers for editing in place (creates "Arrangement 1" when there is none). */
    std::vector<Marker>& editMarkers();
    /** Inserts a marker after every marker at or before its tick; returns the inserted marker. */
    Marker& addMarker (const Marker& marker);
    /** Stores the working clips, blocks and loop into the current arrangement and loads arrangement n. */
    void switchArrangement (int n);
    /** Appends an arrangement (empty, or a copy of the current content) and switches to it. */
    int addArrangement (const std::string& name, bool copy);
    /** Removes arrangement n; the last arrangement is kept. */
    void removeArrangement (int n);

    /** The bars that overlap [from, to), following the time-signature markers. */
    std::vector<BarSpan> loopRanges (std::int64_t from, std::int64_t to) const;
    BarSpan loopRangeAt (std::int64_t tick) const;
    std::int64_t barStartAt (std::int64_t tick) const { return loopRangeAt (tick).start; }
    /** Signature in force at a tick: (numerator, denominator). */
    std::pair<int, int> signatureAt (std::int64_t tick) const;

    /** Index of a marker at the tick, adding one named "Auto" (or "Auto #n") when there is none. */
    int addAutoMarker (std::int64_t tick);
    /** Moves the single "Loop" marker to the tick, or removes it when it stands there. */
    void placeLoopMarker (std::int64_t tick);
    /** Places a signature over a beat range, restoring the old one at its end where needed. */
    Marker& addSignatureMarker (std::int64_t from, std::int64_t to, int numerator, int denominator);
    Marker& placeSignatureMarker (std::int64_t tick, int numerator, int denominator);
    /** Numbered markers on every n-th bar of the loop (or the song). */
    void addMarkersEvery (int n);
    /** A skip marker at the tick that lands one bar later. */
    void addJumpToNextBar (std::int64_t tick);
    /** Turns the song loop into a marker loop and clears it. */
    void loopToMarkerLoop();
    /** Tick at which a queued marker jump takes effect under a jump quantisation mode. */
    std::int64_t jumpTarget (double position, int mode) const;

    // ---- Mixer routing -----------------------------------------------------------------------
    /** Send-type routes of the first ten slots of an insert, to other inserts. */
    std::vector<SlotSend> slotSends (int insert) const;
    /** Whether insert a routes to t (t = 0: the master) through its own routes. */
    bool insertRoutesTo (int a, int t) const noexcept;
    float sendLevel (int a, int t) const noexcept;
    /** Changes the level of existing routes only; clamped to 0..1.9031. */
    void setSendLevel (int a, int t, float level) noexcept;
    /** Whether insert a may get a send to b without closing a cycle. */
    bool canRoute (int a, int b) const;
    /** Switches the route from a to b (b = 0: the master); new sends are refused when they would close a cycle. */
    void setInsertRoute (int a, int b, bool on, float level);
    /** One flag per insert: heard under the current solo state. */
    std::vector<bool> audibleInserts() const;
    /** Renews repeated runtime ids of channels and of effect slots before publication. */
    void makeRuntimeIdsUnique();
    /** Swaps effect slots i and j of an insert with every reference to them. */
    void moveEffectSlot (int insert, int i, int j);
    /** Removes effect slot i of an insert and renumbers or clears the references. */
    void removeEffectSlot (int insert, int i);

    // ---- Automation targets and values --------------------------------------------------------
    /** The target's current value in 0..1 form; -1 when it does not exist. */
    float valueOf (const AutomationTarget& target) const;
    /** Writes x (clamped to 0..1) through the target's law; false when nothing was written. */
    bool setValue (const AutomationTarget& target, float x);
    int initialValueIndex (const AutomationTarget& target) const noexcept;
    void setInitialValue (const AutomationTarget& target, float x);
    void removeInitialValue (const AutomationTarget& target);
    /** Applies every initial value; entries that are not song data go to the callback when given. */
    void applyInitialValues (const std::function<void (const AutomationTarget&, float)>& notSongData = {});
    /** Value of automation n as its clips play it at a song tick; NaN when no clip plays it. */
    float automationValueAt (int n, double tick) const noexcept;
    /** Tempo in BPM at a tick (tempo automation applies in song mode). */
    double tempoAt (double tick) const noexcept;
    /** Seconds of song time from tick 0 to the tick. */
    double secondsAt (std::int64_t tick) const noexcept;
    /** Removes automation n and the clips that show it, renumbering later automation clips. */
    void removeAutomation (int n);

    // ---- Pattern blocks -----------------------------------------------------------------------
    /** Length of pattern n; 0 for an invalid index. */
    std::int64_t patternLength (int n) const;
    bool usesPatternBlocks() const noexcept { return patternBlocks && ! blocks.empty(); }
    /** End of block i of the list, cut short by the next block of the same pattern; 0 out of range. */
    std::int64_t patternBlockEnd (const std::vector<PatternBlock>& list, int i) const;
    /** The largest block end while pattern blocks are in use, else 0. */
    std::int64_t patternBlocksEnd() const;
    /** The pattern clips the working blocks stand for, in block order. */
    std::vector<Clip> patternBlockClips() const;
    /** Turns the working blocks into playlist clips and leaves pattern-blocks mode (for copies
        made for playback and export). */
    void blocksToClips();
    /** Removes the blocks of pattern n and renumbers later ones, in every arrangement. */
    void removePatternBlocksOf (int n);
    /** Adds delta to the pattern of every block whose pattern is >= first, in every arrangement. */
    void shiftPatternBlocks (int first, int delta);

    /** Calls fn on the working clips and on the clips of every other arrangement. */
    template <typename Fn>
    void forEachClipList (Fn&& fn)
    {
        fn (playlist);
        for (size_t i = 0; i < arrangements.size(); ++i)
            if ((int) i != currentArrangement)
                fn (arrangements[i].clips);
    }

    /** Calls fn on the working blocks and on the blocks of every other arrangement. */
    template <typename Fn>
    void forEachBlockList (Fn&& fn)
    {
        fn (blocks);
        for (size_t i = 0; i < arrangements.size(); ++i)
            if ((int) i != currentArrangement)
                fn (arrangements[i].blocks);
    }

// Members of the song editing operations are declared in the editing folder.
#if __has_include("model/edit/SongEditMembers.inc")
#include "model/edit/SongEditMembers.inc"
#endif
};
/** A copy for export: blocks become clips, song mode, no loop; endTick is where it ends. */
Song songForExport (const Song& source, bool songMode, std::int64_t tailTicks, std::int64_t& endTick);
/** A copy in which only insert n is heard (soloed, feeding a plain master). */
Song songForInsertBounce (const Song& source, int insert);
/** The song the engine starts with: five drum and synth channels, 16 inserts, a limiter on the
    master and one pattern with a beat. */
Song makeDefaultSong();

/** The primary links plus the extra links that do not clash with any of them. */
std::vector<MidiLink> mergeMidiLinks (const std::vector<MidiLink>& primary, const std::vector<MidiLink>& extra);

/** Sets a marker's action; "Time signature" (8) makes it a signature marker instead. */
void setMarkerAction (Song& song, Marker& marker, int action);

/** Processing order of inserts 1..n-1: sources before the inserts they feed, cycles last. */
std::vector<int> computeInsertOrder (const Song& song);

/** Lets uncut pattern clips follow patterns whose length changed during an edit. Does nothing
    when the pattern count changed. */
void followPatternLengths (const std::vector<std::int64_t>& oldLengths, Song& song);

/** Drops blocks of invalid patterns or negative ticks, sorts by (pattern, tick), removes repeats. */
void prunePatternBlocks (std::vector<PatternBlock>& list, int patternCount);
} // namespace kelv
