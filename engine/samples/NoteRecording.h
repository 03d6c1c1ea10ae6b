#pragma once

#include "model/Song.h"
#include "model/edit/MidiCapture.h"

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

namespace kelv
{
/** One note event handed to the recorder. */
struct RecordedNoteEvent
{
    double tick = 0.0;
    int32_t channel = 0;
    int32_t key = 60;
    float velocity = 0.78f;
    bool noteOn = true;
};

/** Recording quantisation. */
struct NoteQuantise
{
    int64_t step = 0;             // below 2: off
    bool quantiseStarts = true;
    uint8_t noteEnd = 0;          // 0 keep the played end, 1 quantise the end, other keep the length
    bool toStepSequencer = false; // every note one step long at the nearest step
};

/** One note-recording pass: pairs note-ons with note-offs into pattern-relative notes. */
class NoteRecorder
{
public:
    struct Held
    {
        double startTick = 0.0;
        float velocity = 0.0f;
    };

    void reset (int64_t patternLength);
    void record (const Song& song, const RecordedNoteEvent& event);
    void finishNote (const Song& song, int channel, int key, const Held& held, double endTick);
    void flush (const Song& song, double endTick);
    std::vector<Note> takeNotes();

    bool active = false;
    bool noSongWrap = false;
    double startTick = -1.0;
    int64_t patternLength = 1;
    int64_t clipOrigin = -1;
    int64_t recordedEnd = -1;
    bool inClip = false;
    std::map<std::pair<int32_t, int32_t>, Held> held;
    std::vector<Note> notes;

private:
    int64_t songWrap (const Song& song, int64_t tick) const;
};

/** The count-in catch: notes played just before the recording start land on it. */
struct RecordingCatch
{
    struct Moved
    {
        int32_t channel = 0, key = 0;
        double shift = 0.0;
        bool early = false;
    };
    int64_t recordStart = -1;
    int64_t window = 0;
    bool songMode = true;
    int64_t shift = 0;
    std::vector<Moved> moved;

    /** May move the event's tick; false drops it. */
    bool filter (RecordedNoteEvent& event);
};

/** The engine's record of the last audio block, for timestamping computer-keyboard notes. */
struct RecordingClock
{
    double tick = 0.0;
    double time = 0.0;
    double ticksPerMs = 0.0;
    bool valid = false;

    double tickFor (double timeMs, double latencyMs) const noexcept;
};

int64_t roundUpToMultiple (int64_t ticks, int64_t step);
/** count loop ranges (bars) around a tick, in ticks. */
int64_t loopCountTicks (const Song& song, int count, int64_t tick);

/** Quantises and merges recorded notes into the current pattern; in song mode adds or
    lengthens the pattern clip they were recorded into. */
void addRecordedNotes (Song& song, NoteRecorder& recorder, std::vector<Note> notes, bool replace, const NoteQuantise& quantise,
                       std::vector<int>& replacedChannels, bool addClips, bool allowClip);
void mergeRecordedNotes (Pattern& pattern, std::vector<Note> notes, bool replace, int64_t quantiseStep, std::vector<int>& replacedChannels);
int64_t recordClipOrigin (const Song& song, int64_t tick, bool& inClip);
bool addPatternClipAt (Song& song, int pattern, int64_t tick);
bool extendForRecordedNotes (Song& song, int pattern, int64_t origin, int64_t recordedEnd, const std::vector<Note>& notes);

/** What the capture command asks for. */
struct CaptureRequest
{
    double since = 0.0;
    double now = 0.0;
    double maxGap = 0.0;
    int64_t positionTick = 0;
    bool replace = false;
    NoteQuantise quantise;
    bool addClips = true;
};

struct CaptureResult
{
    int32_t noteCount = 0;
    double latestOnTime = -1.0;
    bool wasPlaying = false;
};

/** The last phrase played (not while recording) from the capture ring, oldest first. */
std::vector<CapturedNote> selectPhrase (const Song& song, const std::vector<CapturedNote>& entries, const CaptureRequest& request);
/** Puts the last phrase into the current pattern as if it had been recorded. */
CaptureResult addCapturedNotes (Song& song, const std::vector<CapturedNote>& entries, const CaptureRequest& request);
} // namespace kelv
