// Configuring side of the additive morphing channel: programs built from the channel's state and
// noise sample, and parameter-only edits sent through the queue.
#include "instruments/morvane/MorvaneInstrument.h"

#include "instruments/GeneratorCreators.h"
#include "model/ChannelDef.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kelv::morvane
{
void MorvaneProgram::buildEngine (double rate, double tempo)
{
    engine.reset();
    sampleRate = rate;
    if (patch == nullptr)
        return;
    try
    {
        auto fresh = makeMorvaneEngine();
        fresh->loadPatch (*patch, noise, rate, tempo);
        engine = std::move (fresh);
    }
    catch (...)
    {
        engine.reset();
    }
}

void MorvaneInstrument::publishProgram()
{
    auto program = std::make_unique<MorvaneProgram>();
    if (auto patch = parseMorvaneState (stateCopy))
    {
        program->patch = std::make_unique<MorvanePatch> (std::move (*patch));
        if (! program->patch->noiseSampleName.empty())
        {
            auto path = samplePath;
            program->noise = loadNoiseSample (path);
        }
    }
    program->buildEngine (configuredSampleRate.load(), tempo.load());
    handOver.publish (std::move (program));
}

bool MorvaneInstrument::queueParameterChanges (const std::vector<std::uint8_t>& next)
{
    // Only when the audio side plays the program of the stored state: a program still waiting
    // would take the queued values with it into the bin when it is adopted.
    if (stateCopy.empty() || next.size() != stateCopy.size() || handOver.hasPending())
        return false;
    const auto before = parseMorvaneState (stateCopy);
    const auto after = parseMorvaneState (next);
    if (! before || ! after || before->paramOffset != after->paramOffset)
        return false;
    const auto at = (size_t) before->paramOffset;
    constexpr size_t span = 4 * (size_t) morvaneParamCount;
    if (next.size() < at + span || ! std::equal (next.begin(), next.begin() + (std::ptrdiff_t) at, stateCopy.begin())
        || ! std::equal (next.begin() + (std::ptrdiff_t) (at + span), next.end(), stateCopy.begin() + (std::ptrdiff_t) (at + span)))
        return false;
    std::vector<DrGenParamChange> changes;
    for (int i = 0; i < morvaneParamCount; ++i)
    {
        const auto offset = at + 4 * (size_t) i;
        if (std::memcmp (next.data() + offset, stateCopy.data() + offset, 4) == 0)
            continue;
        if (i == 2 || i == 3)
            return false; // glide mode and voices reshape the voice pool: a new program
        float v;
        std::memcpy (&v, next.data() + offset, 4);
        changes.push_back ({ i, std::isfinite (v) ? v : 0.0f });
    }
    if (1024 - paramRing.size() < changes.size())
        return false;
    for (const auto& change : changes)
        paramRing.push (change);
    stateCopy = next;
    return true;
}

void MorvaneInstrument::configure (const ChannelDef& channel, double tempoBpm)
{
    handOver.drainRetired();
    channelPitchCents.store (drGenFinite (channel.samplerSettings.pitch * 100.0f));
    tempo.store (tempoBpm > 0.0 ? tempoBpm : 120.0);
    if (configured && channel.pluginState == stateCopy && channel.sample == samplePath)
        return;
    if (configured && channel.sample == samplePath && queueParameterChanges (channel.pluginState))
        return;
    configured = true;
    stateCopy = channel.pluginState;
    samplePath = channel.sample;
    publishProgram();
}

void MorvaneInstrument::prepare (double rate)
{
    handOver.drainRetired();
    sampleRate = rate > 0.0 ? rate : 44100.0;
    configuredSampleRate.store (sampleRate);
    // The program playing now is rebuilt for the new rate at once (no audio runs during prepare).
    if (configured)
        publishProgram();
    adopt();
    silentSamples.store (0);
}
} // namespace kelv::morvane

namespace kelv
{
std::unique_ptr<Instrument> createMorvaneInstrument() { return std::make_unique<morvane::MorvaneInstrument>(); }
} // namespace kelv
