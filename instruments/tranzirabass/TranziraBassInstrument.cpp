// The Darazadevo Zide channel: core builds and hand-over on the message thread, in-place edits
// through the change queue.
#include "instruments/tranzirabass/TranziraBassInstrument.h"

#include "instruments/GeneratorCreators.h"
#include "model/ChannelDef.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kelv
{
using namespace tranzirabass;

TranziraBassInstrument::TranziraBassInstrument() : mixL (512, 0.0f), mixR (512, 0.0f) {}

void TranziraBassInstrument::publishCore()
{
    auto slot = std::make_unique<CoreSlot>();
    if (state.valid && data != nullptr)
        slot->core = std::make_unique<Core> (state, data, sampleRate.load());
    builtRate = sampleRate.load();
    built = true;
    handOver.publish (std::move (slot));
}

void TranziraBassInstrument::prepare (double rate)
{
    handOver.drainRetired();
    applyPending();
    const double r = rate > 0.0 ? rate : 44100.0;
    if (built && r == builtRate)
        return;
    sampleRate.store (r);
    publishCore();
    applyPending();
}

bool TranziraBassInstrument::queueInPlace (const std::vector<std::uint8_t>& next)
{
    if (! built || ! state.valid || data == nullptr || handOver.hasPending() || next.size() != storedState.size())
        return false;
    auto copy = storedState;
    auto old = parseDrState (copy);
    const auto fresh = parseDrState (next);
    if (! old.valid || ! fresh.valid)
        return false;
    if (old.playingProgram != fresh.playingProgram || old.editedProgram != fresh.editedProgram)
    {
        // Only the program the keys chose, written back by the channel settings.
        if (fresh.editedProgram != programReadout.load() || old.programWordPosition != fresh.programWordPosition)
            return false;
        const auto put = [&copy] (size_t at, std::int32_t v) {
            for (size_t b = 0; b < 4; ++b)
                copy[at + b] = (std::uint8_t) ((std::uint32_t) v >> (8 * b));
        };
        put (old.programWordPosition, fresh.playingProgram);
        put (old.programWordPosition + 4, fresh.editedProgram);
        old = parseDrState (copy);
        if (! old.valid)
            return false;
    }
    const auto soundStart = [] (const DrState& st) { return (size_t) st.soundOffsets[(size_t) st.programs[(size_t) st.editedProgram].soundIndex]; };
    const size_t from = soundStart (old), fromNew = soundStart (fresh);
    std::vector<DrGenParamChange> noted;
    for (const auto& spec : paramSpecs())
    {
        if (spec.number < soundParamCount)
        {
            const size_t at = from + 4 * (size_t) spec.number, atNew = fromNew + 4 * (size_t) spec.number;
            if (at + 4 > copy.size() || atNew + 4 > next.size())
                return false;
            if (std::memcmp (copy.data() + at, next.data() + atNew, 4) != 0)
            {
                std::memcpy (copy.data() + at, next.data() + atNew, 4);
                float v;
                std::memcpy (&v, next.data() + atNew, 4);
                noted.push_back ({ spec.number, v });
            }
            continue;
        }
        const auto a = old.sequencerParam (spec.number), b = fresh.sequencerParam (spec.number);
        if (! a || ! b)
            return false;
        if (*a != *b)
        {
            if (! writeSequencerParam (copy, old, spec.number, *b))
                return false;
            old = parseDrState (copy);
            noted.push_back ({ spec.number, *b });
        }
    }
    if (copy != next || 1024 - changes.size() < noted.size())
        return false;
    for (const auto& c : noted)
        changes.push (c);
    storedState = next;
    state = fresh;
    return true;
}

void TranziraBassInstrument::configure (const ChannelDef& channel, double tempoBpm)
{
    handOver.drainRetired();
    tempo.store (tempoBpm > 0.0 ? tempoBpm : 140.0);
    pitchCents.store (drGenFinite (channel.samplerSettings.pitch * 100.0f));
    if (built && channel.pluginState == storedState && channel.sample == storedPath)
        return;
    if (built && channel.sample == storedPath && queueInPlace (channel.pluginState))
        return;
    storedState = channel.pluginState;
    storedPath = channel.sample;
    state = parseDrState (storedState);
    data = loadDllData (storedPath);
    publishCore();
}

void TranziraBassInstrument::applyPending() noexcept
{
    const bool taken = takePublishedEngine (handOver, changes, [this] (CoreSlot& slot) {
        live = slot.core.get();
        silentSamples = 0;
        keyDown.fill (false);
        volumeStep = -1;
        currentKey = -1;
        glideOffset = glideSamplesLeft = 0.0f;
        programReadout.store (live != nullptr ? live->editedProgram : -1);
    });
    if (! taken || live == nullptr)
        return;
    DrGenParamChange c;
    while (changes.pop (c))
    {
        if (c.index > 41)
            live->setSequencerParam (c.index, c.value);
        else if (c.index >= 0)
            live->setEditedSound (c.index, c.value);
    }
}

int TranziraBassInstrument::velocity127 (float velocity) noexcept
{
    const double v = std::clamp (std::isfinite (velocity) ? (double) velocity : 0.0, 0.0, 1.0);
    const double level = (std::pow (11.0, 1.28 * v) - 1.0) / 10.0;
    return (int) std::clamp (std::log (level * 10.0 + 1.0) / 3.0445225 * 127.0, 0.0, 127.0);
}

void TranziraBassInstrument::noteOn (int key, float velocity)
{
    applyPending();
    if (live == nullptr)
        return;
    const int k = std::clamp (key, 0, 127);
    if (keyDown[(size_t) k])
        live->noteOff (0, k);
    keyDown[(size_t) k] = true;
    notePan[(size_t) k] = nextPan;
    noteCents[(size_t) k] = pitchCents.load (std::memory_order_relaxed) + nextCents;
    glideOffset = glideTarget = glideSamplesLeft = glideStep = 0.0f;
    currentKey = k;
    live->noteOn (0, k, velocity127 (velocity));
    programReadout.store (live->editedProgram);
    keyApplied[(size_t) k] = false;
    nextPan = nextCents = 0.0f;
    silentSamples = 0;
}

void TranziraBassInstrument::noteOff (int key)
{
    applyPending();
    if (live == nullptr)
        return;
    const int k = std::clamp (key, 0, 127);
    if (keyDown[(size_t) k])
    {
        keyDown[(size_t) k] = false;
        live->noteOff (0, k);
    }
}

void TranziraBassInstrument::allNotesOff()
{
    for (int k = 0; k < 128; ++k)
        noteOff (k);
}

void TranziraBassInstrument::setNextNote (float pan, float cents, bool)
{
    nextPan = drGenFinite (pan);
    nextCents = drGenFinite (cents);
}

void TranziraBassInstrument::slideTo (int key, float cents, float lengthSamples)
{
    applyPending();
    if (live == nullptr || currentKey < 0 || ! keyDown[(size_t) currentKey])
        return;
    glideTarget = 100.0f * (float) (std::clamp (key, 0, 127) - 60) + drGenFinite (cents) + pitchCents.load (std::memory_order_relaxed)
                  - (100.0f * (float) (currentKey - 60) + noteCents[(size_t) currentKey]);
    glideSamplesLeft = std::max (std::isfinite (lengthSamples) ? lengthSamples : 1.0f, 1.0f);
    glideStep = (glideTarget - glideOffset) / glideSamplesLeft;
}

void TranziraBassInstrument::setParameter (int index, float value)
{
    applyPending();
    if (live == nullptr || ! std::isfinite (value) || index < 0)
        return;
    if (index < soundParamCount)
    {
        live->setEditedSound (index, value);
        return;
    }
    const auto* spec = findParam (index);
    if (spec == nullptr)
        return;
    float v = spec->minimum + (spec->maximum - spec->minimum) * std::clamp (value, 0.0f, 1.0f);
    if (spec->integer)
        v = std::round (v);
    live->setSequencerParam (index, v);
}

bool TranziraBassInstrument::isSilent()
{
    return live == nullptr || silentSamples >= (int) (0.5 * sampleRate.load (std::memory_order_relaxed));
}

void TranziraBassInstrument::render (float* left, float* right, int numSamples, float leftGain, float rightGain)
{
    applyPending();
    if (numSamples <= 0 || live == nullptr)
        return;
    auto& core = *live;
    const double gl = leftGain, gr = rightGain;
    const double volume = std::sqrt ((gl * gl + gr * gr) / 2.0);
    double channelPan = volume > 0.0 ? 4.0 / 3.14159265358979323846 * std::atan2 (gr, gl) - 1.0 : 0.0;
    if (std::abs (channelPan) < 1e-9)
        channelPan = 0.0;
    bool anyDown = false;
    for (int k = 0; k < 128; ++k)
    {
        anyDown = anyDown || keyDown[(size_t) k];
        if (! keyDown[(size_t) k] || keyApplied[(size_t) k])
            continue;
        core.engine().cutoffMod = core.engine().resonanceMod = 0.0f;
        core.engine().fineTune = noteCents[(size_t) k] * 0.01f;
        const double p = std::clamp ((double) notePan[(size_t) k] + channelPan, -1.0, 1.0);
        const double h = std::clamp ((p + 1.0) / 2.0, 0.0, 1.0);
        core.gainRight = (float) std::sqrt (h);
        core.gainLeft = (float) std::sqrt (1.0 - h);
        keyApplied[(size_t) k] = true;
    }
    core.hostTempo = tempo.load (std::memory_order_relaxed);
    const long g = volume > 0.0 ? std::lround (std::log (10.0 * volume + 1.0) / 2.3978952727983707 * 12800.0) : 0;
    const int step = g < 100 ? 0 : (int) std::min (g / 100, 127L);
    if (step != volumeStep)
    {
        volumeStep = step;
        core.masterGain = (float) step / 127.0f;
    }
    float peak = 0.0f;
    for (int offset = 0; offset < numSamples;)
    {
        int chunk = std::min (512, numSamples - offset);
        if (currentKey >= 0 && (glideSamplesLeft > 0.0f || glideOffset != 0.0f))
        {
            core.engine().fineTune = (noteCents[(size_t) currentKey] + glideOffset) * 0.01f;
            if (glideSamplesLeft > 0.0f)
            {
                chunk = std::min (chunk, 64);
                if ((float) chunk >= glideSamplesLeft)
                {
                    glideOffset = glideTarget;
                    glideSamplesLeft = 0.0f;
                }
                else
                {
                    glideSamplesLeft -= (float) chunk;
                    glideOffset += (float) chunk * glideStep;
                }
            }
        }
        core.render (mixL.data(), mixR.data(), chunk);
        for (int i = 0; i < chunk; ++i)
        {
            left[offset + i] += mixL[(size_t) i];
            right[offset + i] += mixR[(size_t) i];
            peak = std::max (peak, std::max (std::abs (mixL[(size_t) i]), std::abs (mixR[(size_t) i])));
        }
        offset += chunk;
    }
    if (peak >= 1e-7f || anyDown)
        silentSamples = 0;
    else
        silentSamples = std::min (silentSamples + numSamples, 1 << 30);
}

std::unique_ptr<Instrument> createTranziraBassInstrument() { return std::make_unique<TranziraBassInstrument>(); }
} // namespace kelv
