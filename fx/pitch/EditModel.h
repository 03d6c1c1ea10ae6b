#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The pitch-edit model of one sample: how its notes are re-pitched, moved, stretched, re-shaped and
// muted. Plain data, copied freely. Positions count frames at the source's own rate; pitches are
// semitones on the key scale where 69 is 440 Hz.
namespace kelv::tonovofx
{
struct Note
{
    std::int64_t origStart = 0, origEnd = 0, start = 0, end = 0;
    double pitch = 0.0, pitchOffset = 0.0, stretch = 1.0, volume = 1.0, formant = 1.0, variation = 1.0;
    double transitionIn = 0.0, transitionOut = 0.0, baseTransitionIn = 0.0, baseTransitionOut = 0.0;
    double fadeInLength = 0.0, fadeOutLength = 0.0, fadeInGain = 1.0, fadeOutGain = 1.0;
    double vibratoPeriod = 0.0, vibratoStart = 0.0, vibratoEnd = 0.0, tremolo = 0.0, rampIn = 0.0, rampOut = 0.0;
    bool on = true;
};

struct ScoreEvent
{
    double start = 0.0, length = 0.0;
    std::int32_t key = 60;
    float velocity = 0.78f;
};

/** The pitch in semitones of a source range, 0 or less when it has none. */
using PitchOfRange = double (*) (void* context, std::int64_t first, std::int64_t end);

struct EditModel
{
    std::int32_t trackNum = 0;
    bool timeWarp = false;
    std::string filePath;
    std::int32_t noteCount = 0;
    std::int64_t length = 0;
    double bpm = 0.0;
    bool edited = false;
    std::vector<Note> notes;
    double formant = 1.0, center = 0.0, variation = 1.0, transition = 1.0;

    // Note indexes of the editor's selection: empty means every note; others than notes are skipped.
    bool splitNote (int index, std::int64_t outputSample, PitchOfRange pitchOf = nullptr, void* context = nullptr);
    bool glueNote (int index);
    bool setCenter (double amount, const std::vector<int>& indexes);
    bool setVariation (double amount, const std::vector<int>& indexes);
    bool setTransition (double amount, const std::vector<int>& indexes);
    bool snapToScale (int root, std::uint32_t scaleMask, const std::vector<int>& indexes);
    /** Notes that sound, in units of `unit` output samples. */
    std::vector<ScoreEvent> scoreEvents (double unit) const;
    /** Refreshes noteCount and edited after a change of the notes. */
    void refresh();
};

/** The whole semitone of the scale nearest a pitch (the lower of two equally near). */
double nearestScalePitch (double pitch, int root, std::uint32_t scaleMask);
/** A position moved to the nearest grid line of `divisions` per beat. */
std::int64_t snapToGrid (std::int64_t position, double sampleRate, double bpm, std::int32_t divisions);

/** True as soon as one field of the note departs from neutral (by more than 1e-6 for the factors
    and offsets), the caller's track-wide formant factor multiplying the note's. */
bool noteIsEdited (const Note& note, double formantFactor) noexcept;

/** True when any model of the list is marked edited. */
bool anyModelEdited (const std::vector<EditModel>& models) noexcept;
} // namespace kelv::tonovofx
