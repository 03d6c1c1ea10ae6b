// The Darazadevo Zide core: note handling, the step clock and the block render. All but the
// constructor runs on the audio thread.
#include "instruments/tranzirabass/TranziraBassCore.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>

namespace kelv::tranzirabass
{
namespace
{
constexpr float accentVelocity = 110.0f / 127.0f;
int roundHalfAway (float v) noexcept { return (int) std::clamp (std::round ((double) v), -1.0e9, 1.0e9); }
} // namespace

Core::Core (const DrState& parsed, std::shared_ptr<const DllData> data, double sampleRate)
    : state (parsed), voice (makeEngine (parsed.engineModel, std::move (data))), delay (sampleRate), reverb (sampleRate),
      rate (sampleRate), inverseRate (1.0 / sampleRate)
{
    playingProgram = std::clamp (state.playingProgram, 0, programCount - 1);
    editedProgram = std::clamp (state.editedProgram, 0, programCount - 1);
    editFollowsPlay = state.editFollowsPlay;
    sequencerOn = state.sequencerOn;
    transpose = state.transpose;
    // Pattern fields come from outside bytes: keep the step clock finite and moving.
    for (auto& p : state.patterns)
    {
        if (! std::isfinite (p.tempo) || p.tempo <= 0.0)
            p.tempoFlag = false;
        p.swing = std::isfinite (p.swing) ? std::clamp (p.swing, 0.0, 1.0) : 0.0;
        if (! std::isfinite (p.gateLength))
            p.gateLength = 0.66;
        p.length = std::max (p.length, 1);
    }
    applySound (playingProgram);
    voice->prepare (sampleRate);
    reverb.reset();
}

void Core::applySound (int program) noexcept
{
    const float* values = state.sound (state.programs[(size_t) program].soundIndex);
    for (int i = 0; i < soundParamCount; ++i)
        setParam (i, std::isfinite (values[i]) ? values[i] : 0.0f);
}

void Core::setParam (int index, float value) noexcept
{
    if (index < 0 || index >= soundParamCount)
        return;
    const float v = std::clamp (value, 0.0f, 1.0f);
    voice->setParam (index, v);
    state.soundValues[(size_t) (state.programs[(size_t) playingProgram].soundIndex * soundValueCount + index)] = v;
    if (index >= 15 && index <= 26)
        reverb.setParam (index, v);
    else if (index >= 32 && index <= 39)
        delay.setParam (index, v);
}

void Core::setEditedSound (int index, float value) noexcept
{
    if (index < 0 || index >= soundParamCount || ! std::isfinite (value))
        return;
    const float v = std::clamp (value, 0.0f, 1.0f);
    const int sound = state.programs[(size_t) editedProgram].soundIndex;
    state.soundValues[(size_t) (sound * soundValueCount + index)] = v;
    if (sound == state.programs[(size_t) playingProgram].soundIndex)
        setParam (index, v);
}

void Core::setSequencerParam (int number, float value) noexcept
{
    if (! std::isfinite (value))
        return;
    const int v = roundHalfAway (value);
    auto& p = editedPattern();
    if (number == 101)
    {
        sequencerOn = v != 0 ? 4 : 0;
        return;
    }
    if (number == 100)
    {
        p.length = std::clamp (v, 1, 16);
        return;
    }
    if (number < 110 || number > 189)
        return;
    auto& s = p.steps[(size_t) ((number - 110) / 5)];
    switch ((number - 110) % 5)
    {
        case 0: s.note = std::clamp (v, 0, 131); break;
        case 1: s.note = s.note % 12 + 12 * std::clamp (v, 0, 10); break;
        case 2: s.gate = v != 0; break;
        case 3: s.slide = v != 0; break;
        default: s.accent = v != 0; break;
    }
}

void Core::releaseSounding() noexcept
{
    for (int i = 0; i < soundingCount; ++i)
    {
        notesOn = std::max (notesOn, 1) - 1;
        if (notesOn == 0)
            voice->noteOff();
    }
    soundingCount = 0;
    remaining = 0.0;
}

void Core::resetVoice() noexcept
{
    releaseSounding();
    heldCount = 0;
    voice->noteOff();
    delay.reset();
    reverb.reset();
}

void Core::startNote (int key, float velocity) noexcept
{
    if (sequencerOn == 0)
    {
        voice->noteOn (key + state.programs[(size_t) playingProgram].noteOffset, notesOn > 0, velocity >= accentVelocity);
        ++notesOn;
        return;
    }
    if (heldCount == 0)
    {
        position = 0.0;
        lastStep = -1;
        octaveShift = 0;
        keyCursor = 0;
    }
    for (int i = 0; i < heldCount; ++i)
        if (heldKeys[(size_t) i].key == key)
            return;
    if (heldCount < (int) heldKeys.size())
        heldKeys[(size_t) heldCount++] = { key, velocity };
}

void Core::noteOn (int channel, int key, int velocity127) noexcept
{
    if (channel == 12)
    {
        transpose = (float) (key - 60);
        return;
    }
    lastKey = key;
    if (sequencerOn == 0)
    {
        releaseSounding();
        heldCount = 0;
        startNote (key, (float) velocity127 / 127.0f);
        active = false;
        return;
    }
    const int k = std::clamp (key, 0, 127);
    const int previousSound = state.programs[(size_t) playingProgram].soundIndex;
    playingProgram = k;
    if (state.programs[(size_t) k].soundIndex != previousSound)
        resetVoice();
    startNote (0, 1.0f);
    applySound (k);
    if (editFollowsPlay)
        editedProgram = playingProgram;
    active = true;
}

void Core::noteOff (int channel, int key) noexcept
{
    if (channel == 12)
        return;
    if (sequencerOn != 0)
    {
        if (key != lastKey)
            return;
        for (int i = 0; i < heldCount; ++i)
            if (heldKeys[(size_t) i].key == 0)
            {
                std::move (heldKeys.begin() + i + 1, heldKeys.begin() + heldCount, heldKeys.begin() + i);
                --heldCount;
                break;
            }
        if (heldCount == 0)
            releaseSounding();
        active = false;
        return;
    }
    notesOn = std::max (notesOn, 1) - 1;
    if (notesOn == 0)
        voice->noteOff();
    active = false;
}

double Core::sequencerTempo() const noexcept
{
    const auto& p = playingPattern();
    return p.tempoFlag ? p.tempo : hostTempo;
}

void Core::sequenceSample() noexcept
{
    if (! active)
    {
        voice->transpose = 0.0f;
        return;
    }
    voice->transpose = transpose;
    if (sequencerOn == 0)
        return;
    const auto& p = playingPattern();
    const double inc = sequencerTempo() / 15.0 * inverseRate;
    const double k = 1.0 - p.swing / 2.0;
    const double pair = 2.0 * std::floor (position / 2.0);
    const double f = position - pair;
    const double warped = f <= 1.0 ? position - f + k * f : position - f + k + (f - 1.0) * (2.0 - k);
    const int s = (int) warped;
    if (s != lastStep)
    {
        lastStep = s;
        if (s >= 0 && s < stepCount && p.steps[(size_t) s].gate)
        {
            const auto& step = p.steps[(size_t) s];
            if (remaining < 10000.0)
                releaseSounding();
            if (heldCount > 0 && sequencerOn == 4)
            {
                if (keyCursor >= heldCount)
                    keyCursor = 0;
                const int n = std::clamp (octaveShift * 12 + step.note + heldKeys[(size_t) keyCursor].key, 0, 127);
                voice->noteOn (n + state.programs[(size_t) playingProgram].noteOffset, notesOn > 0,
                               step.accent || step.velocity >= accentVelocity);
                ++notesOn;
                releaseSounding();
                if (soundingCount < (int) sounding.size())
                    sounding[(size_t) soundingCount++] = n;
                remaining = step.slide ? 20000.0 : p.gateLength;
                ++keyCursor;
            }
        }
    }
    if (soundingCount > 0)
    {
        remaining -= inc;
        if (remaining < 0.0)
            releaseSounding();
    }
    position += inc;
    if (position >= (double) p.length)
    {
        position -= std::floor (position);
        lastStep = -1;
    }
}

void Core::render (float* left, float* right, int n) noexcept
{
    const juce::ScopedNoDenormals noDenormals;
    if (delay.on)
        delay.beginChunk (sequencerTempo());
    for (int i = 0; i < n; ++i)
    {
        sequenceSample();
        const float s = voice->renderSample();
        float l = s * gainLeft, r = s * gainRight;
        if (delay.on)
            delay.process (l, r);
        left[i] = masterGain * l;
        right[i] = masterGain * r;
    }
    if (state.sound (state.programs[(size_t) playingProgram].soundIndex)[14] >= 0.5f)
        reverb.process (left, right, n);
}
} // namespace kelv::tranzirabass
