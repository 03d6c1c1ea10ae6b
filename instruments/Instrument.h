#pragma once

#include <cstdint>
#include <memory>

namespace kelv
{
struct ChannelDef;
struct AudioInputBlock;   // the device inputs of the current block (engine)
struct DirectOutputBlock; // the renderer's direct hardware outputs (engine)

namespace nfx
{
class Processor;
}

/** A note produced by a hosted plugin: velocity not above 0 means note-off. */
struct PluginMidiEvent
{
    float key = 0.0f;
    float velocity = 0.0f;
};

/** A note produced by a patcher channel for the rack to hand on to target channels. */
struct NoteOutEvent
{
    std::int32_t port = 0;
    std::int32_t key = 0;
    float velocity = 0.0f; // not above 0: note-off
    std::int32_t midiChannel = 0;
    float pan = 0.0f;
    float pitchCents = 0.0f;
    float modX = 0.5f, modY = 0.5f, releaseVelocity = 0.5f;
    std::int32_t property = -1; // a per-key value of this kind, carried in velocity; -1 a note
};

/**
    The sound source of one channel, driven by the rack renderer.

    Built and configured on the thread that builds the rack; every per-block call afterwards
    runs on the audio thread (or one render worker). `render` adds into the buffers, scaled by
    the two gains, and never clears them. Per-block calls must not allocate, lock or touch files.
    `configure` may arrive while the instrument renders: settings are handed to the audio thread
    without making it wait.
*/
class Instrument
{
public:
    virtual ~Instrument() = default;

    virtual void prepare (double sampleRate) = 0;
    virtual void noteOn (int key, float velocity) = 0;
    virtual void noteOnWith (int key, float velocity, double startSeconds) { noteOn (key, velocity); }
    virtual void noteOff (int key) = 0;
    virtual void allNotesOff() = 0;
    virtual void releaseAll() { allNotesOff(); }
    virtual void setFastDeclick (bool) {}
    /** 1 triangular, 0 circular. */
    virtual void setPanLaw (int) {}
    virtual void noteOnChannel (int key, float velocity, int midiChannel) { noteOn (key, velocity); }
    virtual void noteOffChannel (int key, int midiChannel) { noteOff (key); }
    virtual void noteOnPort (int port, int key, float velocity, int midiChannel) { noteOnChannel (key, velocity, midiChannel); }
    virtual void noteOffPort (int port, int key, int midiChannel) { noteOffChannel (key, midiChannel); }
    /** length is 2 for status bytes 0xC0..0xDF, else 3. */
    virtual void sendMidi (const std::uint8_t* bytes, int length) {}
    virtual void setPitchBend (float semitones);
    virtual void setPitchCents (float cents) {}
    virtual void setPitch (float coarseCents, float fineCents) { setPitchCents (coarseCents + fineCents); }
    virtual void receiveControl (int number, double value) {}
    virtual void prepareKeyShift (double sampleRate) {}
    virtual void render (float* left, float* right, int numSamples, float leftGain, float rightGain) = 0;
    virtual void setParameter (int index, float value) {}
    virtual float getParameter (int index) { return -1.0f; }
    virtual int latencySamples() { return 0; }
    virtual void slideTo (int key, float cents, float lengthSamples) {}
    virtual bool supportsPortamento() { return false; }
    virtual bool supportsSlide() { return supportsPortamento(); }
    virtual void setNextClipPitch (float semitones) {}
    virtual void setNextClipSpeed (float speed) {}
    virtual void enableKeyShift (bool on) {}
    virtual void setNextClipParams (float elapsed, float remaining, float fadeIn, float fadeOut, std::uint8_t flags) {}
    virtual void setNextNote (float pan, float pitchCents, bool porta) {}
    /** Returns true when the instrument applies the gain itself; else the caller scales the velocity. */
    virtual bool setNextNoteGain (float gain) { return false; }
    virtual void setNextNoteMod (float modX, float modY) {}
    virtual void setReleaseVelocity (float velocity) {}
    virtual void onStop() { allNotesOff(); }
    virtual void onStart() {}
    virtual void panic() { allNotesOff(); }
    virtual void resetPlayback() { panic(); }
    virtual void configure (const ChannelDef& channel, double tempoBpm) {}
    virtual void afterConfigure() {}
    virtual float readout (int index) { return 0.0f; }
    virtual int readoutInt() { return -1; }
    /** 960 ticks a beat. */
    virtual void setTransportPosition (double ticks) {}
    virtual bool isSilent() { return false; }
    virtual int readPluginMidiOut (PluginMidiEvent* out, int max) { return 0; }
    /** Packed messages: status | data1 << 8 | data2 << 16. */
    virtual int readMidiOut (std::int32_t* out, int max) { return 0; }
    virtual void beginBlock (int numSamples) {}
    /** The rack's device inputs and direct outputs for hardware inserts inside the channel, and
        the sample offset of the block within the rack's block. */
    virtual void attachRack (const AudioInputBlock* inputs, DirectOutputBlock* outputs, int offset) {}
    virtual int extraOutputCount() { return 0; }
    virtual int extraOutputTarget (int output) { return -1; }
    virtual float* extraOutputBuffer (int output, int side) { return nullptr; }
    virtual nfx::Processor* noteProcessor() { return nullptr; }
    virtual void setNextNoteChannel (int midiChannel) {}
    /** property 0 velocity (0..1), 1 pitch in cents, 2 pan (-1..1). */
    virtual void setNoteProperty (int key, int property, float value) {}
    virtual void setNotePropertyPort (int port, int key, int property, float value, int midiChannel) {}
    virtual int readNoteOutput (NoteOutEvent* out, int max) { return 0; }

    /** The channel's pitch-bend offset, read by the rack before every block and note. */
    float pitchBendCents = 0.0f;
};

/** The level a note velocity (0..1) gives in the built-in synths: (11^(1.28 v) - 1) / 10. */
double noteVelocityLevel (float velocity) noexcept;

/** The channel's two render gains as the volume and pan (-1..1) the built-in synths apply to
    their voices; a pan within 1e-9 of the centre is the centre. */
struct VoiceLevel
{
    double volume = 1.0, pan = 0.0;
};
VoiceLevel voiceLevelOfGains (float leftGain, float rightGain) noexcept;
} // namespace kelv
