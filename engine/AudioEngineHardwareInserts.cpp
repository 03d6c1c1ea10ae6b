// Hardware inserts: the round trips their pings measure are written into the song, tagged with
// the device setup they belong to. Message thread only.
#include "engine/AudioEngine.h"

#include "fx/Effect.h"
#include "fx/EffectKind.h"
#include "fx/core/HardwareInsert.h"
#include "instruments/patcher/PatcherDevices.h"

#include <algorithm>
#include <cmath>

namespace kelv
{
namespace
{
constexpr int patcherEffectKind = 91;
constexpr int patcherInstrumentKind = 41;

bool isHardwareInsert (const EffectSlot& slot) { return slot.kind == (int) EffectKind::hardwareInsert; }
bool channelSet (const EffectSlot& slot, int param) { return std::lround (slot.params[(size_t) param] * 128.0f) > 0; }
bool roundTripSet (const EffectSlot& slot) { return std::lround (slot.params[8] * 65536.0) > 0; }

void writeSetup (EffectSlot& slot, const std::string& key)
{
    const std::string text = "setup=" + key;
    slot.state.assign (text.begin(), text.end());
}

template <typename SongType>
auto* findSlot (SongType& song, const AudioEngine::HardwareInsertRef& ref)
{
    using Slot = std::conditional_t<std::is_const_v<SongType>, const EffectSlot, EffectSlot>;
    using Doc = std::conditional_t<std::is_const_v<SongType>, const PatcherDoc, PatcherDoc>;
    Doc* doc = nullptr;
    if (ref.inChannel)
    {
        if (ref.index < 0 || ref.index >= (int) song.channels.size() || ref.path.empty())
            return (Slot*) nullptr;
        auto& channel = song.channels[(size_t) ref.index];
        if (channel.instrument != patcherInstrumentKind)
            return (Slot*) nullptr;
        doc = &channel.patcher;
    }
    else
    {
        if (ref.index < 0 || ref.index >= (int) song.mixer.size())
            return (Slot*) nullptr;
        auto& slots = song.mixer[(size_t) ref.index].effects;
        if (ref.slot < 0 || ref.slot >= (int) slots.size())
            return (Slot*) nullptr;
        auto& slot = slots[(size_t) ref.slot];
        if (ref.path.empty())
            return isHardwareInsert (slot) ? &slot : (Slot*) nullptr;
        if (slot.kind != patcherEffectKind)
            return (Slot*) nullptr;
        doc = &slot.patcher;
    }

    for (size_t level = 0; level < ref.path.size(); ++level)
    {
        const int index = ref.path[level];
        if (index < 0 || index >= (int) doc->nodes.size())
            return (Slot*) nullptr;
        auto& node = doc->nodes[(size_t) index];
        if (level + 1 == ref.path.size())
            return node.kind == 0 && isHardwareInsert (node.effect) ? &node.effect : (Slot*) nullptr;
        if (node.kind == 1 && node.channel.instrument == patcherInstrumentKind)
            doc = &node.channel.patcher;
        else if (node.kind == 0 && node.effect.kind == patcherEffectKind)
            doc = &node.effect.patcher;
        else
            return (Slot*) nullptr;
    }
    return (Slot*) nullptr;
}
} // namespace

EffectSlot* findHardwareInsertSlot (Song& song, const AudioEngine::HardwareInsertRef& ref) { return findSlot (song, ref); }
const EffectSlot* findHardwareInsertSlot (const Song& song, const AudioEngine::HardwareInsertRef& ref) { return findSlot (song, ref); }

std::shared_ptr<Effect> AudioEngine::liveHardwareInsert (const HardwareInsertRef& ref) const
{
    if (shadowRack == nullptr)
        return {};
    // The outermost object, then one patcher graph level for each entry of the path.
    patcher::Graph* graph = nullptr;
    std::shared_ptr<Effect> effect;
    if (ref.inChannel)
    {
        const auto& instruments = shadowRack->instruments;
        if (ref.index < 0 || ref.index >= (int) instruments.size() || instruments[(size_t) ref.index] == nullptr)
            return {};
        graph = patcher::graphOfInstrument (instruments[(size_t) ref.index].get());
    }
    else
    {
        const auto& effects = shadowRack->effects;
        if (ref.index < 0 || ref.index >= (int) effects.size() || ref.slot < 0 || ref.slot >= (int) effects[(size_t) ref.index].size())
            return {};
        effect = effects[(size_t) ref.index][(size_t) ref.slot];
        if (ref.path.empty())
            return effect;
        graph = patcher::graphOfEffect (effect.get());
    }
    for (size_t level = 0; level < ref.path.size() && graph != nullptr; ++level)
    {
        const int node = ref.path[level];
        if (level + 1 == ref.path.size())
            return graph->nodeEffect (node);
        auto inner = graph->nodeEffect (node);
        graph = inner != nullptr ? patcher::graphOfEffect (inner.get()) : patcher::graphOfInstrument (graph->nodeInstrument (node).get());
    }
    return {};
}

std::vector<AudioEngine::HardwareInsertRef> AudioEngine::hardwareInsertRefs() const
{
    std::vector<HardwareInsertRef> stale;
    const auto key = currentDeviceKey();
    if (key.empty())
        return stale;
    for (const auto& ref : allHardwareInserts())
    {
        const auto* slot = findHardwareInsertSlot (song, ref);
        if (slot == nullptr || ! slot->on || ! channelSet (*slot, 4) || ! channelSet (*slot, 6))
            continue;
        const auto setup = hwinsert::setupText (*slot);
        if (! setup.empty() && setup != key)
            stale.push_back (ref);
    }
    return stale;
}

void AudioEngine::pingHardwareInserts (const std::vector<HardwareInsertRef>& refs)
{
    if (refs.empty())
        return;
    edit ([refs] (Song& s)
          {
              for (const auto& ref : refs)
                  if (auto* slot = findHardwareInsertSlot (s, ref))
                      slot->params[9] = slot->params[9] >= 0.5f ? 0.0f : 1.0f;
          },
          false);
}

void AudioEngine::applyHardwareInsertPings()
{
    if (deviceManager.getCurrentAudioDevice() == nullptr)
        return;
    const auto all = allHardwareInserts();
    const auto key = currentDeviceKey();

    if (key != pingSetupKey)
    {
        const auto oldKey = pingSetupKey;
        pingSetupKey = key;
        if (! oldKey.empty() && ! all.empty())
        {
            // Round trips measured before any setup was recorded belong to the setup used until now.
            edit ([all, oldKey] (Song& s)
                  {
                      for (const auto& ref : all)
                          if (auto* slot = findHardwareInsertSlot (s, ref))
                              if (hwinsert::setupText (*slot).empty() && channelSet (*slot, 4) && channelSet (*slot, 6) && roundTripSet (*slot))
                                  writeSetup (*slot, oldKey);
                  },
                  false);
            staleHardwareInserts = hardwareInsertRefs();
            if (! staleHardwareInserts.empty())
                sendChangeMessage();
        }
    }

    if (std::exchange (songReplaced, false) && staleHardwareInserts.empty())
    {
        staleHardwareInserts = hardwareInsertRefs();
        if (! staleHardwareInserts.empty())
            sendChangeMessage();
    }

    for (const auto& ref : all)
    {
        const auto fx = liveHardwareInsert (ref);
        if (fx == nullptr)
            continue;
        const int counter = (int) std::lround (fx->readout (6) * 1024.0f);
        const auto [seen, first] = pingCounters.try_emplace (fx.get(), counter);
        if (first || seen->second == counter)
            continue;
        seen->second = counter;
        if (std::abs (fx->readout (4) - 0.5f) >= 0.01f)
            continue;
        const auto latency = std::clamp (std::lround (fx->readout (5) * 65536.0f), 0L, 65535L);
        edit ([ref, latency, key] (Song& s)
              {
                  if (auto* slot = findHardwareInsertSlot (s, ref))
                  {
                      slot->params[8] = (float) latency / 65536.0f;
                      writeSetup (*slot, key);
                  }
              },
              true);
    }

    if (pingCounters.size() > 4 * all.size() + 16)
        pingCounters.clear();
}
} // namespace kelv
