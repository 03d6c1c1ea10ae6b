// Track outputs, plugin state capture and project work time (message thread).
#include "engine/AudioEngine.h"

#include <algorithm>

namespace kelv
{
std::vector<std::string> AudioEngine::outputChannelNames() const
{
    std::vector<std::string> out;
    if (auto* device = deviceManager.getCurrentAudioDevice())
        for (const auto& n : device->getOutputChannelNames())
            if (out.size() < 64)
                out.push_back (n.toStdString());
    return out;
}

bool AudioEngine::outputChannelActive (int channel) const
{
    auto* device = deviceManager.getCurrentAudioDevice();
    return device != nullptr && channel >= 0 && device->getActiveOutputChannels()[channel];
}

void AudioEngine::setTrackOutput (int insert, int output, int mode)
{
    if (insert < 0 || insert >= (int) song.mixer.size())
        return;
    if (output < 0 && insert != 0)
        output = -2;
    edit ([=] (Song& s)
          {
              s.mixer[(size_t) insert].outputChannel = output;
              s.mixer[(size_t) insert].outputMode = (std::uint8_t) std::clamp (mode, 0, 3);
          },
          true);
    updateOutputChannels();
}

namespace
{
constexpr int hardwareInsertKind = 106;
constexpr int patcherEffectKind = 91;
constexpr int patcherInstrumentKind = 41;

void addHardwareSends (const EffectSlot& slot, juce::BigInteger& bits, int n)
{
    const int r = (int) std::lround (slot.params[4] * 128.0f);
    if (r < 1)
        return;
    const int first = std::clamp (r - 1, 0, 126);
    const int count = slot.params[5] >= 0.5f ? 1 : 2;
    for (int c = first; c < first + count; ++c)
        if (c < n)
            bits.setBit (c);
}

void walkPatcher (const PatcherDoc& doc, juce::BigInteger& bits, int n, int depth)
{
    if (depth > 32)
        return;
    for (const auto& node : doc.nodes)
    {
        if (node.kind == 0)
        {
            if (node.effect.kind == hardwareInsertKind)
                addHardwareSends (node.effect, bits, n);
            else if (node.effect.kind == patcherEffectKind)
                walkPatcher (node.effect.patcher, bits, n, depth + 1);
        }
        else if (node.kind == 1 && node.channel.instrument == patcherInstrumentKind)
        {
            walkPatcher (node.channel.patcher, bits, n, depth + 1);
        }
    }
}
} // namespace

void AudioEngine::updateOutputChannels()
{
    auto* device = deviceManager.getCurrentAudioDevice();
    if (device == nullptr)
        return;
    const int n = std::min (device->getOutputChannelNames().size(), 64);
    auto setup = deviceManager.getAudioDeviceSetup();
    const auto active = device->getActiveOutputChannels();
    auto bits = active;
    for (const auto& ins : song.mixer)
    {
        const int o = ins.outputChannel;
        if (o >= 0)
            for (int c = o; c < o + (ins.outputMode == 0 ? 2 : 1); ++c)
                if (c < n)
                    bits.setBit (c);
        for (const auto& slot : ins.effects)
        {
            if (slot.kind == patcherEffectKind)
                walkPatcher (slot.patcher, bits, n, 0);
            else if (slot.kind == hardwareInsertKind)
                addHardwareSends (slot, bits, n);
        }
    }
    for (const auto& ch : song.channels)
        if (ch.instrument == patcherInstrumentKind)
            walkPatcher (ch.patcher, bits, n, 0);
    if (bits != active)
    {
        setup.outputChannels = bits;
        setup.useDefaultOutputChannels = false;
        deviceManager.setAudioDeviceSetup (setup, true);
        sendChangeMessage();
    }
}

namespace
{
void walkForHardware (const PatcherDoc& doc, AudioEngine::HardwareInsertRef& at, std::vector<AudioEngine::HardwareInsertRef>& out, int depth)
{
    if (depth > 32)
        return;
    for (size_t t = 0; t < doc.nodes.size(); ++t)
    {
        const auto& node = doc.nodes[t];
        at.path.push_back ((std::int32_t) t);
        if (node.kind == 0 && node.effect.kind == hardwareInsertKind)
            out.push_back (at);
        else if (node.kind == 0 && node.effect.kind == patcherEffectKind)
            walkForHardware (node.effect.patcher, at, out, depth + 1);
        else if (node.kind == 1 && node.channel.instrument == patcherInstrumentKind)
            walkForHardware (node.channel.patcher, at, out, depth + 1);
        at.path.pop_back();
    }
}
} // namespace

std::vector<AudioEngine::HardwareInsertRef> AudioEngine::allHardwareInserts() const
{
    std::vector<HardwareInsertRef> out;
    for (size_t i = 0; i < song.mixer.size(); ++i)
        for (size_t k = 0; k < song.mixer[i].effects.size(); ++k)
        {
            const auto& slot = song.mixer[i].effects[k];
            HardwareInsertRef at { false, (std::int32_t) i, (std::int32_t) k, {} };
            if (slot.kind == hardwareInsertKind)
                out.push_back (at);
            else if (slot.kind == patcherEffectKind)
                walkForHardware (slot.patcher, at, out, 0);
        }
    for (size_t j = 0; j < song.channels.size(); ++j)
        if (song.channels[j].instrument == patcherInstrumentKind)
        {
            HardwareInsertRef at { true, (std::int32_t) j, 0, {} };
            walkForHardware (song.channels[j].patcher, at, out, 0);
        }
    return out;
}

//==============================================================================
void AudioEngine::editWithPluginStates (const std::function<void (Song&)>& change)
{
    capturePluginStates();
    edit (change, true);
}

double AudioEngine::accumulateWorkTime()
{
    const double now = (double) juce::Time::currentTimeMillis();
    if (workMark > 0.0 && workMark < now)
        song.info.workSeconds += (now - workMark) / 1000.0;
    workMark = now;
    return now;
}

double AudioEngine::workSeconds() const
{
    const double now = (double) juce::Time::currentTimeMillis();
    return song.info.workSeconds + ((workMark > 0.0 && workMark < now) ? (now - workMark) / 1000.0 : 0.0);
}

double AudioEngine::stampCreated()
{
    if (song.info.created > 0.0)
        return 0.0;
    song.info.created = (double) juce::Time::currentTimeMillis() / 1000.0;
    return song.info.created;
}
} // namespace kelv
