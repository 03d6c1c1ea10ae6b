#pragma once

#include "io/drp/DrpReader.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// The parsed form of a DO Rodive event file. Records keep DR's own units and codes; turning them
// into a song is the importer's work. A field no event set keeps its default, so a consumer can
// tell a missing value from a given one where the default lies outside the field's range.
namespace drp
{
/** The plugin name of DR's wrapper for plugins of other makers; its state describes the plugin. */
inline constexpr const char* wrapperPluginName = "Rurodi Wrapper";

/** What the bytes are: a project, a channel or effect preset, or one mixer track's state. */
enum class ReadMode : int
{
    Project = 0,
    Preset = 1,
    MixerState = 2
};

/** A DR control identifier (an automation or controller target), stored normalised. */
using ControlId = std::uint32_t;

/** Raises DR's older control numbering into the current one: 0x20000000..0x3FFFFFFF move up by
    0x50000000, and by a further 192 when their low 16 bits lie from 8000 to 8127. */
std::uint32_t normalizeControlId (std::uint32_t id) noexcept;

/** DR's envelope time value (0..65536) in seconds. */
double envelopeSeconds (std::int32_t value) noexcept;

/** 0x??BBGGRR as stored by DR, as 0x00RRGGBB. */
std::int32_t colourFromFile (std::uint32_t value) noexcept;

struct Envelope
{
    bool present = false;
    bool enabled = false;
    std::int32_t flags = 0;
    std::int32_t predelay = 100;
    std::int32_t attack = 20000;
    std::int32_t hold = 20000;
    std::int32_t decay = 30000;
    std::int32_t sustain = 128;
    std::int32_t release = 20000;
    std::int32_t amount = 0;
    std::int32_t lfoPredelay = 100;
    std::int32_t lfoAttack = 20000;
    std::int32_t lfoAmount = 0;
    std::int32_t lfoSpeed = 32950;
    std::int32_t lfoShape = 0;
    std::array<std::uint8_t, 68> raw {}; // the leading payload bytes, later values included
    std::int32_t rawLength = 0;
};

struct Tracking
{
    bool present = false;
    std::int32_t middle = 0;
    std::int32_t pan = 0;
    std::int32_t modX = 0;
    std::int32_t modY = 0;
};

struct AutomationPoint
{
    double position = 0.0; // running sum of the file's distances
    double value = 0.0;
    float tension = 0.0f;
    std::uint8_t shape = 0;
};

/** One channel of the channel deck. */
struct Channel
{
    std::int32_t number = 0; // the channel's number in the file
    std::uint8_t type = 255; // 0 sampler, 1 TS404, 2 generator plugin, 3 layer, 4 audio clip, 5 automation clip
    std::string name;
    std::string pluginName;
    std::string samplePath;
    std::int32_t insert = -1; // target mixer insert
    bool enabled = true;
    std::vector<AutomationPoint> automation;
    std::int32_t colour = 0;
    std::int32_t groupIndex = -1;
    bool hasLevels = false;
    std::int32_t pan = 6400;
    std::int32_t volume = 10000;
    std::int32_t pitchShift = 0;
    std::int32_t filterModX = 256;
    std::int32_t filterModY = 0;
    std::int32_t filterType = 0;
    bool hasLevelAdjust = false;
    std::int32_t panAdjust = 0;
    std::int32_t volumeAdjust = 12800;
    std::vector<std::uint8_t> pluginState;
    std::int32_t wrapperFlags = -1;
    std::vector<std::int32_t> layerChildren;
    std::int32_t layerFlags = 0;
    std::int32_t paramsWord76 = 0;
    std::int32_t keyRegionLow = 0;
    std::int32_t keyRegionHigh = 256;
    std::int32_t swingMix = 128;
    std::int32_t cutGroup = 0;
    std::int32_t cutByGroup = 0;
    std::int32_t rootNote = -1;
    std::int32_t fineTune = 0;
    std::int32_t maxVoices = 0;
    std::int32_t slideTime = 820;
    bool mono = false;
    bool porta = false;
    std::array<Envelope, 5> envelopes {};
    std::int32_t envelopeCount = 0; // every envelope event counts, also past the fifth
    std::int32_t shiftDelay = 0;
    std::int32_t delayFeedback = 0;
    std::int32_t delayPan = 6400;
    std::int32_t delayPitchShift = 0;
    std::int32_t delayEchoes = 4;
    std::int32_t delayTime = 144;
    std::int32_t delayReso = 128;
    std::int32_t delayResoHigh = 128;
    std::array<Tracking, 2> tracking {};
    std::int32_t trackingCount = 0;
    std::int32_t delayFlags = 0;
    bool mainPitchEnabled = true;
    bool addRoot = false;
    bool arpSlide = false;
    bool fullPorta = true;
    std::int32_t arpDirection = 0;
    std::int32_t arpRange = 1;
    std::int32_t arpChord = -1;
    std::int32_t arpTime = 1024;
    std::int32_t arpGate = 48;
    std::int32_t arpRepeat = 1;
    std::int32_t timeGate = 1447;
    std::int32_t paramsWord112 = 2;
    std::uint32_t stretchTimeRaw = 0; // integer or float bits, by the project's format flags
    std::int32_t stretchPitch = 0;
    std::int32_t stretchMultiplier = 0;
    std::int32_t stretchMode = 0;
    float stretchTime = 0.0f; // worked out from stretchTimeRaw after reading
    double sampleStart = 0.0;
    double sampleLength = 1.0;
    double sampleOffset = 0.0;
    std::int32_t fadeStereo = 0;
    std::int32_t attack = 0;
    std::int32_t decay = 0;
    bool removeDc = false;
    bool normalize = false;
    bool inverted = false;
    std::int32_t declickMode = 0;
    std::int32_t crossfade = 0;
    std::int32_t trim = 0;
    std::int32_t samplerFlags = -1;
    bool useLoopPoints = false;
    bool pingPongLoop = false;
    std::int32_t preamp = 0;
    std::int32_t fx = 128;
    std::int32_t fxSine = 0;
    std::int32_t fxSineHigh = 128;
    std::int32_t stereoDelay = 2048;
    std::int32_t cutoff = 1024;
    std::int32_t resonance = 0;
    std::int32_t reverb = 0;
    std::int32_t reverbHigh = 1;
    std::int32_t fx3 = 256;
    bool locked = false;
    bool ghostVisible = true;
    std::int32_t icon = 0;
};

/** In the file's order of fields: position, flags, rack channel, length, key... */
struct Note
{
    std::uint32_t position = 0; // ticks at the file's PPQ
    std::uint32_t length = 0;
    std::uint16_t rackChannel = 0;
    std::uint16_t key = 0;
    std::uint16_t flags = 0;
    std::uint16_t group = 0;
    std::uint8_t finePitch = 0;
    std::uint8_t release = 0;
    std::uint8_t pan = 0;
    std::uint8_t velocity = 0;
    std::uint8_t modX = 0;
    std::uint8_t modY = 0;
    std::uint8_t midiChannel = 0;
    std::uint8_t extra = 0;
};

struct ControlEvent
{
    std::uint32_t position = 0;
    ControlId control = 0;
    std::int32_t value = 0; // the control's raw integer value
};

struct TimeMarker
{
    std::int32_t position = 0;
    std::int32_t action = 0; // 8 marks a time-signature marker
    std::int32_t numerator = 4;
    std::int32_t denominator = 4;
    std::string name;
};

struct ChannelLoop
{
    std::int32_t channel = 0;
    std::int32_t length = 0;
};

struct Pattern
{
    std::int32_t number = 0;
    std::string name;
    std::int32_t colour = 0;
    bool hasColour = false;
    std::vector<Note> notes; // sorted by position after reading
    std::vector<ControlEvent> controlEvents;
    bool looped = false;
    std::int32_t loopMode = 1; // 1..3
    std::vector<ChannelLoop> channelLoops;
    std::vector<TimeMarker> markers;
    std::int32_t length = 0; // ticks at the file's PPQ
};

struct PlaylistItem
{
    std::int32_t position = 0; // ticks at the file's PPQ
    std::int32_t length = 0;
    std::int32_t track = 0; // 0-based, top first
    std::int32_t isChannelItem = 0; // plays a channel (an audio or automation clip), not a pattern
    std::int32_t number = 0; // the channel number or the pattern number
    std::int16_t flags = 0;
    float startOffset = 0.0f;
    float endOffset = 0.0f;
    float startOffsetCopy = 0.0f;
    float endOffsetCopy = 0.0f;
    float fadeIn = 0.0f;
    float fadeOut = 0.0f;
    float gain = 1.0f;
    float pitch = 0.0f; // semitones, -12..12
    bool itemFlag = false;
    double speed = 1.0; // 0.01..100
};

/** A playlist track. */
struct Track
{
    std::int32_t index = 0; // 0-based
    std::string name;
    bool enabled = true;
    std::int32_t colour = 0x485156;
    float height = 1.0f;
    bool grouped = false; // grouped into the track above
    bool groupExpanded = true;
    std::int32_t lockedHeight = -1;
    bool contentLocked = false;
    std::int32_t trackMode = 0; // 1 audio track, 3 instrument track
    std::int32_t trackInsert = -1;
    std::int32_t trackChannel = -1;
    std::int32_t icon = 0;
    std::int32_t motion = 0; // performance-mode settings, in DR's codes
    std::int32_t press = 0;
    std::int32_t triggerSync = 5;
    std::int32_t positionSync = 0;
    bool queued = false;
    bool tolerant = true;
};

struct Arrangement
{
    std::int32_t number = 0;
    std::string name;
    std::vector<PlaylistItem> items;
    std::vector<Track> tracks;
    std::vector<TimeMarker> markers;
};

/** One effect slot of a mixer insert. */
struct Slot
{
    std::int32_t index = 0; // position in the insert
    std::string pluginName;
    std::vector<std::uint8_t> state;
    std::int32_t wrapperFlags = -1;
};

/** One mixer insert; its position in the list is its index (0 the master). */
struct Insert
{
    std::int32_t index = 0;
    std::string name;
    std::uint32_t flags = 76; // effects on, insert on, docked in the middle
    std::int32_t colour = 0;
    std::vector<std::int32_t> routes; // target inserts
    bool hasRoutes = false;
    std::int32_t output = -2;
    std::int32_t input = -1;
    float latency = 0.0f;
    std::int32_t latencyMode = 0; // 0..2
    std::int32_t recordSource = -1; // 0..5
    std::int32_t monitorMode = -1; // 0..3
    std::int32_t icon = 0;
    std::int32_t colourEnabled = -1; // -1 not given
    std::vector<Slot> slots;
};

struct ParamValue
{
    ControlId control = 0;
    std::int32_t value = 0;
};

struct AutomationLink
{
    std::int32_t channel = 0; // the automation clip channel's number
    ControlId target = 0;
};

struct ControllerLink
{
    ControlId source = 0;
    ControlId target = 0;
};

struct Project
{
    std::uint16_t format = 0;
    std::uint16_t channelCount = 0;
    std::uint16_t ppq = 96;
    std::string version;
    std::uint32_t versionNumber = 0;
    double tempo = 140.0; // beats per minute
    std::int32_t timeSigNumerator = 4;
    std::int32_t swing = 0;
    std::int32_t selectedPattern = 0;
    std::int32_t loopActive = -1; // -1 not given
    bool showInfo = false;
    std::int32_t currentArrangement = -1;
    std::int32_t mainPitch = 0;
    bool playTruncatedNotes = false;
    bool delayCompensation = true;
    bool compensateAutomations = true;
    bool signatureTimeSettings = false;
    std::int32_t mixerTrackCount = 0; // 3..502 when given
    std::int32_t scaleRoot = -1;
    std::int32_t scale = 0;
    bool hasScale = false;
    std::string dataPath;
    bool fastDeclick = false;
    double createdAt = 0.0; // days
    double workTime = 0.0; // days
    bool performanceMode = false;
    std::int32_t panLaw = 0;
    std::uint32_t formatFlags = 0; // bit 0: stretch times are floats; bits 1 and 3: playlist item size
    bool autoCrossfades = false;
    std::string title;
    std::string artists;
    std::string genre;
    std::string url;
    std::string comments;
    std::vector<Channel> channels;
    std::vector<std::string> groupNames;
    std::vector<Pattern> patterns;
    std::vector<Arrangement> arrangements;
    std::vector<Insert> inserts;
    std::vector<ParamValue> mixerParams;
    std::vector<ControlEvent> controlEvents;
    std::vector<AutomationLink> automationLinks;
    std::vector<ControllerLink> controllerLinks;
    std::vector<std::string> warnings; // what the reader noticed about the file itself, for the user

    /** The first channel with that number, or null. */
    const Channel* findChannel (std::int32_t number) const;
    /** The first pattern with that number, or null. */
    const Pattern* findPattern (std::int32_t number) const;
};

/** The record size of playlist items for a version number and format flags. */
int playlistItemSize (std::uint32_t versionNumber, std::uint32_t formatFlags) noexcept;

/** Reads the events of a project (mode 0), preset (mode 1) or mixer-track state (mode 2) into a
    Project; only the low 8 bits of the mode count. Throws Error for bytes it cannot read at all (a
    file cut inside an event, or before its first event, included). A file cut short between two events is read as far as it goes, with a warning naming
    what was lost. */
Project readProject (Bytes bytes, int mode);
Project readProject (Bytes bytes, ReadMode mode);

/** readProject in mixer-state mode: inserts[1] is the saved track, its parameters address insert 1. */
Project readMixerState (Bytes bytes);

/** The interpretation behind readProject. */
Project parseEvents (Bytes bytes, ReadMode mode);
} // namespace drp
