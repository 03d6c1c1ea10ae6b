#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// The Sequencer's key list: chord and scale detection over the keys played, the list N1..N16
// that steps play from, and the mapping of a key and a scale-step shift to an output key. Plain
// functions of their inputs, safe on the audio thread.
namespace kelv::nfx::seq
{
struct KeyEntry
{
    std::int32_t key = 0, velocity = 0, order = 0;
};

/** At most 16 keys, in the order they were held or listed. */
struct KeyEntries
{
    std::array<KeyEntry, 16> entries {};
    int size = 0;

    void add (const KeyEntry& e) noexcept
    {
        if (size < 16)
            entries[(size_t) size++] = e;
    }
};

struct KeyList : KeyEntries
{
    int fillIns = 0; // entries past `size` up to N5 that stand in for missing keys
};

struct Detection
{
    int row = -1;  // chord table row, -1 none
    int root = 60; // a key number
    std::array<int, 7> scale {};
    int scaleCount = 0;
};

/** The program settings the key list and the key mapping read. */
struct KeyOptions
{
    int input = 0;      // 0 held keys, 1 the fixed key
    int order = 0;      // 0 up, 1 down, 2 as played, 3 as played backwards, 4/5 by velocity, 6 chord normalized, 7 chord as played
    int fixedKey = 60;
    int scale = 0;      // 0 none, 1 detect, 2..14 the scale table
    int keyLow = 0, keyHigh = 127;
    int missingKeys = 0;   // 0 none, 1 cyclic, 2 N1, 3 last, 4 the fixed key
    int missingOctave = 0; // 0 same, 1 down, 2 up
    int scaleKey = 0;      // 0 from N1, 1 detect, 2..13 C..B
    int scaleMode = 0;     // 1: scale steps only
    int transpose = 0, octave = 0;
    int outLow = 0, outHigh = 127;
};

/** The best-scoring chord of the played keys; ties keep the earlier find. */
Detection detectChord (const KeyEntries& played) noexcept;

/** N1..N16 from the played keys, with chord detection, range folding and fill-ins. */
KeyList buildKeyList (const KeyEntries& played, const KeyOptions& options, Detection& detection) noexcept;

/** A key moved by `shift` scale steps (semitones without a scale), then transposed and kept in
    the output range. */
int mapKey (int key, int shift, bool snapping, const KeyOptions& options, const Detection& detection, const KeyList& keys) noexcept;

/** The degrees of scale 2..14; count 0 for any other value. */
int scaleDegrees (int scale, std::array<int, 7>& degrees) noexcept;
} // namespace kelv::nfx::seq
