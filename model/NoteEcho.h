#pragma once

#include "model/ChannelDef.h"
#include "model/Scheduling.h"

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace kelv
{
/** The note echo of one channel, kept by the rack between blocks. Fixed storage only. */
struct EchoState
{
    static constexpr int maxPending = 512;
    static constexpr int maxHeld = 64;
    static constexpr int maxKeys = 32;
    static constexpr int maxOutput = 1024;

    struct Entry
    {
        double tick = 0.0;
        RenderEvent event;
        float factor = 1.0f;
    };

    struct HeldSource
    {
        std::int32_t key = 0;
        double tick = 0.0;
        std::array<std::int32_t, maxKeys> keys {};
        std::int32_t keyCount = 0;
    };

    std::array<Entry, maxPending> pending {};
    std::int32_t pendingCount = 0;
    std::array<HeldSource, maxHeld> held {};
    std::int32_t heldCount = 0;

    void clear() noexcept
    {
        pendingCount = 0;
        heldCount = 0;
    }

    /** Appends a pending repetition; nothing when the list is full. */
    void push (const Entry& e) noexcept
    {
        if (pendingCount < maxPending)
            pending[(size_t) pendingCount++] = e;
    }
};

/** Audio thread: repeats the channel's note-ons (and their note-offs) later and quieter.
    `out` and `outFactors` hold at least EchoState::maxOutput entries. */
void processNoteEcho (EchoState& state, int channel, const RenderEvent* events, int eventCount, double blockStartTick,
                      double ticksPerSample, int samples, const EchoSettings& settings, RenderEvent* out,
                      float* outFactors, int& outCount) noexcept;

/** Pan of a note after key and velocity tracking. */
float trackedPan (const MiscSettings& misc, int key, float velocity, float pan) noexcept;
/** Mod X and Y of a note after key and velocity tracking. */
std::pair<float, float> trackedMod (const MiscSettings& misc, int key, float velocity, float modX, float modY) noexcept;

/** Imported time knob (0..1445) to beats and back. */
double drEnvelopeTime (int knob) noexcept;
int drEnvelopeKnob (double beats) noexcept;

/** Semitones above the root of chord n of an imported chord table; empty when unreadable. */
std::vector<int> drChordIntervals (const std::string& tableText, int chord);
} // namespace kelv
