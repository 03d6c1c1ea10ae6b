#pragma once

#include <cstdint>
#include <vector>

namespace kelv
{
struct AudioInputBlock;   // the device inputs of the current block (engine)
struct DirectOutputBlock; // the renderer's direct hardware outputs (engine)

/** A set of MIDI keys 0..127: bit k of the pair is set while key k sounds. */
struct KeySet
{
    std::uint64_t bits[2] {};

    bool contains (int key) const noexcept
    {
        return key >= 0 && key < 128 && ((bits[key >> 6] >> (key & 63)) & 1u) != 0;
    }
    void add (int key) noexcept
    {
        if (key >= 0 && key < 128)
            bits[key >> 6] |= (std::uint64_t) 1 << (key & 63);
    }
    void remove (int key) noexcept
    {
        if (key >= 0 && key < 128)
            bits[key >> 6] &= ~((std::uint64_t) 1 << (key & 63));
    }
    bool empty() const noexcept { return bits[0] == 0 && bits[1] == 0; }
    bool operator== (const KeySet&) const = default;
};

/** Base of every effect in a mixer slot: built-in, from an effect family, or hosted.

    The renderer drives each effect block by block, in this order: attachRack (hardware insert and
    patcher only), setSendOutputAt (send kinds), setPosition, setIntState, setNoteInput,
    setSidechain / setCarrier (only when wired), process. Everything called per block runs on the
    audio thread or a render worker and must not allocate, lock or block; construction and
    destruction happen outside rendering. Native effects receive the slot's 192 normalised
    parameter values with every process call.

    The order of the virtual operations below is fixed; subclasses of every family fill the same
    table. */
class Effect
{
public:
    virtual ~Effect() = default;

    /** Sizes everything that depends on the rate and clears the audio memory. */
    virtual void prepare (double sampleRate) noexcept = 0;

    /** Clears the audio memory (delay lines, filter states, envelopes) and keeps every setting. */
    virtual void reset() noexcept = 0;

    /** Asks for a reset at the next safe point; the default resets at once. */
    virtual void requestReset() noexcept { reset(); }

    /** Processes one stereo block in place. params holds 192 values valid for this call only;
        numSamples <= 0 means nothing to do. */
    virtual void process (float* left, float* right, int numSamples, const float* params, double tempo) noexcept = 0;

    /** For effects whose parameters do not live in the slot's array; native effects ignore it. */
    virtual void setParameter (int index, float value) noexcept {}
    virtual float getParameter (int index) const noexcept { return -1.0f; }

    /** Meter or control values of the effect. */
    virtual float readout (int index) const noexcept { return 0.0f; }

    /** Song position in ticks (960 a beat) at the start of the coming block. */
    virtual void setPosition (double ticks) noexcept {}

    /** Playing flag of the transport for the coming block. */
    virtual void setIntState (int value) noexcept {}

    /** First and second side-chain input for the next process call only (null when the source
        insert has not been rendered). */
    virtual void setSidechain (const float* left, const float* right) noexcept {}
    virtual void setCarrier (const float* left, const float* right) noexcept {}

    /** The renderer's table of sounding keys, one set per channel. */
    virtual void setNoteInput (const KeySet* keys, int count) noexcept {}

    /** Takes a changed state over in place; false means the rack must build a new effect. */
    virtual bool tryUpdate (const std::vector<std::uint8_t>& state) { return false; }

    /** Send buses of the send kinds (cleared by the renderer before the call). */
    virtual void setSendOutput (float* left, float* right) noexcept {}
    virtual void setSendOutputAt (int index, float* left, float* right) noexcept
    {
        if (index == 0)
            setSendOutput (left, right);
    }

    /** Delay in samples that the effect adds to its signal path. */
    virtual int latencySamples() const noexcept { return 0; }

    /** Device inputs and direct outputs of the current block (hardware insert and patcher). */
    virtual void attachRack (const AudioInputBlock* inputs, DirectOutputBlock* outputs, int subBlockOffset) noexcept {}
};

/** Passes the signal through unchanged. Stands in for a hosted-plugin slot whose plugin cannot be
    made, and for effect kinds whose own engine is not part of this build. */
class BypassEffect : public Effect
{
public:
    void prepare (double) noexcept override {}
    void reset() noexcept override {}
    void process (float*, float*, int, const float*, double) noexcept override {}
};
} // namespace kelv
