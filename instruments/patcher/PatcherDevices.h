#pragma once

#include "instruments/patcher/PatcherGraph.h"

namespace kelv::patcher
{
/** A patcher document running in a mixer slot. */
class PatcherEffect : public Effect
{
public:
    Graph graph;

    void prepare (double sampleRate) noexcept override { graph.prepare (sampleRate); }
    void reset() noexcept override { graph.reset(); }
    void process (float* left, float* right, int numSamples, const float* params, double tempo) noexcept override;
    void setParameter (int index, float value) noexcept override { graph.setPublished (index, value); }
    void setPosition (double ticks) noexcept override { graph.setPosition (ticks); }
    void setIntState (int value) noexcept override { graph.setPlaying (value != 0); }
    void setSidechain (const float* left, const float* right) noexcept override;
    void setNoteInput (const KeySet* keys, int count) noexcept override { graph.setNoteInput (keys, count); }
    void setSendOutput (float* left, float* right) noexcept override;
    int latencySamples() const noexcept override { return graph.latencySamples(); }
    void attachRack (const AudioInputBlock* inputs, DirectOutputBlock* outputs, int offset) noexcept override;

private:
    const float* sidechainLeft = nullptr;
    const float* sidechainRight = nullptr;
    bool hasSidechain = false;
    float* sendLeft = nullptr;
    float* sendRight = nullptr;
    const AudioInputBlock* rackInputs = nullptr;
    DirectOutputBlock* rackOutputs = nullptr;
    int rackOffset = 0;
};

/** A patcher document playing as a channel. */
class PatcherInstrument : public Instrument
{
public:
    static constexpr int extraBufferSize = 16384;

    Graph graph;

    void prepare (double sampleRate) override { graph.prepare (sampleRate); }
    void noteOn (int key, float velocity) override { graph.noteOn (key, velocity); }
    void noteOff (int key) override { graph.noteOff (key); }
    void allNotesOff() override { graph.allNotesOff(); }
    void releaseAll() override { graph.releaseNotes(); }
    void noteOnChannel (int key, float velocity, int channel) override { graph.noteOnChannel (key, velocity, channel); }
    void noteOffChannel (int key, int channel) override { graph.noteOffChannel (key, channel); }
    void noteOnPort (int port, int key, float velocity, int channel) override { graph.noteOnPort (port, key, velocity, channel); }
    void noteOffPort (int port, int key, int channel) override { graph.noteOffPort (port, key, channel); }
    void sendMidi (const std::uint8_t* bytes, int length) override { graph.sendMidi (bytes, length); }
    void setPitchBend (float semitones) override { graph.setPitchBend (semitones); }
    void receiveControl (int number, double value) override { graph.setController (number, value); }
    void render (float* left, float* right, int numSamples, float leftGain, float rightGain) override;
    void setParameter (int index, float value) override { graph.setPublished (index, value); }
    int latencySamples() override { return graph.latencySamples(); }
    void slideTo (int key, float cents, float lengthSamples) override { graph.slideTo (key, cents, lengthSamples); }
    bool supportsSlide() override { return true; }
    void setNextNote (float pan, float pitchCents, bool porta) override { graph.setNoteDetails (pan, pitchCents, porta); }
    void setNextNoteMod (float x, float y) override { graph.setNextNoteMod (x, y); }
    void setReleaseVelocity (float v) override { graph.setReleaseVelocity (v); }
    void configure (const ChannelDef& channel, double tempoBpm) override;
    void setTransportPosition (double ticks) override { graph.setPosition (ticks); }
    bool isSilent() override { return allInstruments && graph.isSilent(); }
    void beginBlock (int numSamples) override;
    int extraOutputCount() override { return (int) extraBuffers.size(); }
    int extraOutputTarget (int output) override;
    float* extraOutputBuffer (int output, int side) override;
    void setNextNoteChannel (int channel) override { graph.setNextNoteChannel (channel); }
    void attachRack (const AudioInputBlock* inputs, DirectOutputBlock* outputs, int offset) override;
    void setNotePropertyPort (int port, int key, int property, float value, int channel) override
    {
        graph.portKeyEvent (port, key, property, value, channel);
    }
    int readNoteOutput (NoteOutEvent* out, int max) override { return graph.readNoteOutput (out, max); }

    /** Sizes the buffers to the built graph; called once by the maker. */
    void allocateBuffers();

private:
    std::vector<float> mixLeft, mixRight;
    std::vector<patcher::StereoBuffer> extraBuffers;
    std::vector<int> outputTargets;
    int fillPosition = 0;
    const AudioInputBlock* rackInputs = nullptr;
    DirectOutputBlock* rackOutputs = nullptr;
    int rackOffset = 0;
    bool allInstruments = true;
    double tempo = 140.0;
};

std::unique_ptr<PatcherEffect> makePatcherEffect (const EffectSlot& slot, double sampleRate, const NodeFactories& factories,
                                                  const Effect* previous);
std::unique_ptr<PatcherInstrument> makePatcherInstrument (const ChannelDef& channel, double sampleRate,
                                                          const NodeFactories& factories, const Instrument* previous);

/** Makers for the built-in kinds and nested patchers, where no rack supplies its own. */
NodeFactories builtInFactories (double sampleRate, double tempo);

Graph* graphOfEffect (Effect* effect);
Graph* graphOfInstrument (Instrument* instrument);

/** Takes a slot whose document has the running structure; false when effect is no patcher. */
bool updateInPlace (Effect* effect, const EffectSlot& slot);
bool updateInstrumentInPlace (Instrument* instrument, const ChannelDef& channel);

/** The mixer insert patcher output i of a channel feeds. */
int outputInsertOf (const ChannelDef& channel, int output);
} // namespace kelv::patcher
