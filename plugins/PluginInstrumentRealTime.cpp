// Render-thread side of a hosted instrument: note calls become MIDI for the next block, and the
// plugin renders in chunks of at most its largest block. Nothing here allocates or locks (the
// MIDI buffer has its room reserved; the channel-pointer table of a view lives inside it).
#include "plugins/PluginInstrument.h"

#include <cmath>

namespace kelv
{
namespace
{
std::uint8_t velocityByte (float v) noexcept
{
    return (std::uint8_t) std::lround (std::clamp (std::isfinite (v) ? v : 0.0f, 0.0f, 1.0f) * 127.0f);
}
} // namespace

void PluginInstrument::noteOn (int key, float velocity)
{
    key = std::clamp (key, 0, 127);
    sendPitchBend();
    pendingMidi.addEvent (juce::MidiMessage::noteOn (1, key, velocityByte (velocity)), 0);
    heldNotes[0][(size_t) (key >> 6)] |= (std::uint64_t) 1 << (key & 63);
    if (hosted.midiOptions().modXAftertouch)
    {
        const int value = std::clamp ((int) std::nearbyint (nextModX * 127.0f), 0, 127);
        pendingMidi.addEvent (juce::MidiMessage::aftertouchChange (1, key, value), 0);
    }
    nextModX = 0.5f;
}

void PluginInstrument::noteOff (int key)
{
    key = std::clamp (key, 0, 127);
    if (hosted.midiOptions().releaseVelocity)
        pendingMidi.addEvent (juce::MidiMessage::noteOff (1, key, velocityByte (nextReleaseVelocity)), 0);
    else
        pendingMidi.addEvent (juce::MidiMessage::noteOff (1, key), 0);
    nextReleaseVelocity = 0.5f;
    heldNotes[0][(size_t) (key >> 6)] &= ~((std::uint64_t) 1 << (key & 63));
}

void PluginInstrument::noteOnChannel (int key, float velocity, int midiChannel)
{
    key = std::clamp (key, 0, 127);
    midiChannel = std::clamp (midiChannel, 0, 15);
    pendingMidi.addEvent (juce::MidiMessage::noteOn (midiChannel + 1, key, velocityByte (velocity)), 0);
    heldNotes[(size_t) midiChannel][(size_t) (key >> 6)] |= (std::uint64_t) 1 << (key & 63);
}

void PluginInstrument::noteOffChannel (int key, int midiChannel)
{
    key = std::clamp (key, 0, 127);
    midiChannel = std::clamp (midiChannel, 0, 15);
    pendingMidi.addEvent (juce::MidiMessage::noteOff (midiChannel + 1, key), 0);
    heldNotes[(size_t) midiChannel][(size_t) (key >> 6)] &= ~((std::uint64_t) 1 << (key & 63));
}

void PluginInstrument::releaseHeldNotes() noexcept
{
    for (int ch = 0; ch < 16; ++ch)
        for (int key = 0; key < 128; ++key)
            if (((heldNotes[(size_t) ch][(size_t) (key >> 6)] >> (key & 63)) & 1u) != 0)
                pendingMidi.addEvent (juce::MidiMessage::noteOff (ch + 1, key), 0);
    for (auto& ch : heldNotes)
        ch = {};
}

void PluginInstrument::allNotesOff()
{
    releaseHeldNotes();
    pendingMidi.addEvent (juce::MidiMessage::controllerEvent (1, 123, 0), 0);
    pendingMidi.addEvent (juce::MidiMessage::controllerEvent (1, 120, 0), 0);
}

void PluginInstrument::onStop()
{
    if (hosted.midiOptions().allNotesOffOnStop)
        allNotesOff();
    else
        releaseHeldNotes();
}

void PluginInstrument::panic()
{
    allNotesOff();
    if (hosted.midiOptions().resetOnFlush)
        resetRequested.store (true);
}

void PluginInstrument::sendMidi (const std::uint8_t* bytes, int length)
{
    if (bytes != nullptr && length > 0)
        pendingMidi.addEvent (bytes, length, 0);
}

void PluginInstrument::sendPitchBend() noexcept
{
    const float range = (float) std::clamp (hosted.midiOptions().bendRange, 1, 48);
    const float x = pitchCents / 100.0f / range;
    const float v = x < -1.0f ? -8191.0f : std::nearbyint (std::min (x, 1.0f) * 8191.0f);
    const int wheel = std::clamp ((int) v + 8192, 0, 16383);
    if (wheel == lastPitchWheel)
        return;
    lastPitchWheel = wheel;
    pendingMidi.addEvent (juce::MidiMessage::pitchWheel (1, wheel), 0);
}

void PluginInstrument::collectMidiOut() noexcept
{
    if (! producesMidi)
        return;
    for (const auto meta : pendingMidi)
    {
        const auto m = meta.getMessage();
        if (midiOutCount >= (int) midiOut.size())
            break;
        if (m.isNoteOn())
            midiOut[(size_t) midiOutCount++] = { (float) m.getNoteNumber(), m.getFloatVelocity() };
        else if (m.isNoteOff())
            midiOut[(size_t) midiOutCount++] = { (float) m.getNoteNumber(), 0.0f };
    }
}

int PluginInstrument::readPluginMidiOut (PluginMidiEvent* out, int max)
{
    const int n = std::clamp (std::min (midiOutCount, max), 0, (int) midiOut.size());
    for (int i = 0; i < n; ++i)
        out[i] = midiOut[(size_t) i];
    midiOutCount = 0;
    return n;
}

void PluginInstrument::render (float* left, float* right, int numSamples, float leftGain, float rightGain)
{
    if (hosted.isCrashed())
    {
        pendingMidi.clear();
        return;
    }
    auto& plugin = hosted.instance();
    if (resetRequested.exchange (false) && ! hosted.guarded ([&] { plugin.reset(); }))
        return;

    const auto& options = hosted.midiOptions();
    if (options.sendBendRange && ! bendRangeSent)
    {
        bendRangeSent = true;
        const int range = std::clamp (options.bendRange, 1, 48);
        for (const auto& [cc, value] : { std::pair { 101, 0 }, { 100, 0 }, { 6, range }, { 38, 0 }, { 101, 127 }, { 100, 127 } })
            pendingMidi.addEvent (juce::MidiMessage::controllerEvent (1, cc, value), 0);
    }
    hosted.flushControls (pendingMidi);
    sendPitchBend();

    for (int start = 0; start < numSamples;)
    {
        const int chunk = std::min (hosted.maxBlock(), numSamples - start);
        juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), chunk);
        view.clear();
        if (! hosted.guarded ([&] { plugin.processBlock (view, pendingMidi); }))
        {
            pendingMidi.clear();
            return;
        }
        collectMidiOut();
        pendingMidi.clear();
        const float* l = view.getReadPointer (0);
        const float* r = view.getReadPointer (plugin.getTotalNumOutputChannels() == 1 ? 0 : 1);
        if (left != nullptr)
            juce::FloatVectorOperations::addWithMultiply (left + start, l, leftGain, chunk);
        if (right != nullptr)
            juce::FloatVectorOperations::addWithMultiply (right + start, r, rightGain, chunk);
        start += chunk;
    }
}
} // namespace kelv
