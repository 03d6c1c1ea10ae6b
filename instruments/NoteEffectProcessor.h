#pragma once

#include "instruments/RetireQueue.h"
#include "instruments/nfx/NoteEffectState.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace kelv::nfx
{
enum EventType : std::uint8_t
{
    typeStart = 0,
    typeRelease = 1,
    typeChange = 2,
    typeProgram = 3
};

enum VoiceProperty : std::uint8_t
{
    velocityProperty = 0,
    finePitchProperty = 1,
    panProperty = 2,
    modXProperty = 3,
    modYProperty = 4
};

/** One note event in or out of a note processor. */
struct VoiceEvent
{
    std::uint8_t type = typeStart;
    std::int32_t offset = 0;
    std::int32_t output = 0;
    std::int32_t voiceId = 0; // negative in a release: every voice
    std::int32_t key = 60;
    float velocity = 0.78125f;
    float pan = 0.0f;
    float finePitch = 0.0f;
    float modX = 0.5f, modY = 0.5f;
    float releaseVelocity = 0.5f;
    std::int32_t colour = 0;
    std::uint8_t flag = 0;
    std::uint8_t property = 0;
    float value = 0.0f;
};

/** A fixed list of events; writers drop what does not fit. */
struct EventBuffer
{
    static constexpr int capacity = 1024;
    std::array<VoiceEvent, capacity> events {};
    std::int32_t count = 0;

    void add (const VoiceEvent& e) noexcept
    {
        if (count < capacity)
            events[(size_t) count++] = e;
    }
};

struct ProcessContext
{
    double sampleRate = 44100.0;
    double tempo = 120.0;
    double ticks = 0.0; // 960 a beat
    bool playing = false;
};

/** A voice held between its start and its release. */
struct Voice
{
    std::int32_t inputId = -1;
    std::int32_t outputId = 0;
    std::int32_t output = 0;
    std::int32_t key = 60;
    float velocity = 0.78125f;
    float pan = 0.0f;
    float finePitch = 0.0f;
    float modX = 0.5f, modY = 0.5f;
    float releaseVelocity = 0.5f;
    std::int32_t colour = 0;
    std::uint8_t flag = 0;
    float extra = 0.0f;
};

/** Recent activity for the editors: written on the audio thread, drained by the editor. */
struct ActivityRing
{
    struct Entry
    {
        std::uint8_t kind = 0;
        float x = 0.0f, y = 0.0f;
    };

    std::atomic<std::uint8_t> enabled { 0 };
    std::atomic<std::uint8_t> capture { 0 };
    std::array<Entry, 256> entries {};
    std::atomic<std::uint32_t> writeIndex { 0 }, readIndex { 0 };

    /** Audio thread; dropped while disabled or full. */
    void write (std::uint8_t kind, float x, float y) noexcept;
    /** Message thread: hands each unread entry to the visitor and marks them read. */
    template <typename Visitor>
    void drain (Visitor&& visit)
    {
        const auto end = writeIndex.load();
        auto i = readIndex.load();
        for (; i != end; ++i)
            visit (entries[i % 256]);
        readIndex.store (i);
    }
};

/** Settings handed from the message thread to the audio thread as whole heap copies, through
    the shared hand-over: publish never waits, adopt never waits or frees, and what the audio
    thread retires is freed by the next publish. */
template <typename Settings>
class SettingsExchange
{
public:
    explicit SettingsExchange (const Settings& initial) : initialSettings (initial) {}
    SettingsExchange (const SettingsExchange&) = delete;
    SettingsExchange& operator= (const SettingsExchange&) = delete;

    /** Message thread. */
    void publish (const Settings& s)
    {
        handOver.drainRetired();
        handOver.publish (std::make_unique<Settings> (s));
    }

    /** Audio thread, first step of a block; true when new settings were taken. */
    bool adopt() noexcept
    {
        bool taken = false;
        handOver.adopt ([this, &taken] (const Settings& fresh) {
            current = &fresh;
            taken = true;
        });
        return taken;
    }

    const Settings& settings() const noexcept { return *current; }

private:
    Settings initialSettings;
    SettingsHandOver<Settings> handOver;
    const Settings* current = &initialSettings;
};

/** The ids a processor hands out to the voices it announces: 1, 2, 3 … back to 1 past 2^30. */
struct VoiceIdCounter
{
    std::int32_t next = 1;
    std::int32_t take() noexcept
    {
        const auto id = next;
        next = id > 1073741823 ? 1 : id + 1;
        return id;
    }
};

/** A note processor: turns the note starts and releases that reach a note-effect channel into
    notes on its outputs. `process`, `releaseAll`, `programChange` and `setParameter` run on the
    audio thread; creation, `update`, `setTag` and `setSampleRate` on the message thread. */
class Processor
{
public:
    virtual ~Processor() = default;
    virtual Kind kind() const noexcept = 0;
    void setSampleRate (double rate) noexcept { sampleRate = rate; }
    double getSampleRate() const noexcept { return sampleRate; }
    virtual void releaseAll (EventBuffer& out) noexcept = 0;
    virtual void process (const VoiceEvent* events, int count, int blockSamples, const ProcessContext& context, EventBuffer& out) noexcept = 0;
    virtual bool hasActiveVoices() const noexcept { return false; }
    virtual bool update (const std::vector<std::uint8_t>& payload) = 0;
    virtual void setParameter (int index, float value) noexcept {}
    virtual void programChange (int program) noexcept {}
    virtual float readout (int index) noexcept { return 0.0f; }
    virtual void setTag (std::uint32_t tag) {}

    ActivityRing activity;

protected:
    double sampleRate = 44100.0;
};

/** A start event for a voice: the voice's note fields at the given offset. */
VoiceEvent voiceEvent (std::uint8_t type, const Voice& v, std::int32_t offset) noexcept;

/** A voice taken from a start event. */
Voice voiceFromStart (const VoiceEvent& e, std::int32_t outputId) noexcept;

/** A fixed list of held voices with the release rule every processor shares. */
template <int Capacity>
struct VoiceList
{
    std::array<Voice, Capacity> voices {};
    std::int32_t count = 0;

    bool full() const noexcept { return count >= Capacity; }
    void add (const Voice& v) noexcept
    {
        if (count < Capacity)
            voices[(size_t) count++] = v;
    }

    /** Releases every voice of the input id (all for a negative id), keeping the others in
        order; each release carries the event's offset and release velocity. */
    void release (const VoiceEvent& e, EventBuffer& out) noexcept
    {
        int kept = 0;
        for (int i = 0; i < count; ++i)
        {
            auto& v = voices[(size_t) i];
            if (e.voiceId < 0 || v.inputId == e.voiceId)
            {
                auto r = voiceEvent (typeRelease, v, e.offset);
                r.releaseVelocity = e.releaseVelocity;
                out.add (r);
            }
            else
            {
                voices[(size_t) kept++] = v;
            }
        }
        count = kept;
    }

    /** Ends every voice: releases at offset 0, each with the given release velocity, or the
        voice's own when it is negative. */
    void releaseAll (EventBuffer& out, float releaseVelocity) noexcept
    {
        for (int i = 0; i < count; ++i)
        {
            auto r = voiceEvent (typeRelease, voices[(size_t) i], 0);
            if (releaseVelocity >= 0.0f)
                r.releaseVelocity = releaseVelocity;
            out.add (r);
        }
        count = 0;
    }
};

/** The shared frame of the processors whose settings change while they run. */
template <typename Settings>
class Base : public Processor
{
public:
    explicit Base (const Settings& initial) : exchange (initial) {}
    void releaseAll (EventBuffer& out) noexcept override { held.releaseAll (out, 0.5f); }
    bool hasActiveVoices() const noexcept override { return held.count > 0; }

protected:
    const Settings& settings() const noexcept { return exchange.settings(); }

    /** Holds a new voice made from a start event, with its own output, key and velocity and a
        new id; null when 512 voices are held. */
    Voice* hold (const VoiceEvent& e, int output, int key, float velocity) noexcept
    {
        if (held.full())
            return nullptr;
        auto v = voiceFromStart (e, ids.take());
        v.output = output;
        v.key = key;
        v.velocity = velocity;
        held.add (v);
        return &held.voices[(size_t) held.count - 1];
    }

    SettingsExchange<Settings> exchange;
    VoiceList<512> held;
    VoiceIdCounter ids;
};

/** Passes notes on unchanged while tracking them; the processor of any unknown kind. */
class ThroughProcessor : public Processor
{
public:
    explicit ThroughProcessor (Kind k) : remembered (k) {}
    Kind kind() const noexcept override { return remembered; }
    void releaseAll (EventBuffer& out) noexcept override { held.releaseAll (out, 0.5f); }
    void process (const VoiceEvent* events, int count, int blockSamples, const ProcessContext& context, EventBuffer& out) noexcept override;
    bool update (const std::vector<std::uint8_t>&) override { return true; }

private:
    Kind remembered;
    VoiceList<512> held;
    VoiceIdCounter ids;
};

/** The processor of a state's kind, started from its payload or, when that cannot be read, from
    the kind's defaults. Never null. */
std::unique_ptr<Processor> createProcessor (const State& state);

// ---- Helpers shared by note effects and patchers (NoteEffectKinds.cpp) ----------------------

/** Key in the low 7 bits, MIDI channel in the next 4. */
constexpr int voiceKey (int key, int channel) noexcept { return ((channel << 7) & 0x7FF) | (key & 0x7F); }
/** The program-change event a processor emits. */
VoiceEvent programChangeEvent (int program, int offset) noexcept;
/** Orders by offset, releases first among equal offsets, otherwise keeping the order. */
void sortEvents (EventBuffer& buffer) noexcept;
} // namespace kelv::nfx
