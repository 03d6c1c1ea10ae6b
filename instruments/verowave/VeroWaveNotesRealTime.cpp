// Render-thread side of the VeroWave engine's notes: zone choice, voice starts and releases.
#include "instruments/verowave/VeroWaveEngine.h"

#include <algorithm>
#include <cmath>

namespace kelv::dw
{
namespace
{
bool heldAny (const std::array<std::int32_t, 128>& held) noexcept
{
    return std::any_of (held.begin(), held.end(), [] (std::int32_t v) { return v > 0; });
}

std::uint32_t advance (std::uint32_t& state) noexcept
{
    state = state * 214013u + 2531011u;
    return (state >> 16) & 0x7fffu;
}
} // namespace

float Engine::draw() noexcept { return (float) advance (*random); }

void Engine::releaseVoice (Voice& v) noexcept
{
    if (v.ampState < 1 || v.ampState > 3 || v.zoneIndex < 0 || v.zoneIndex >= (int) program.zones.size())
        return;
    v.ampState = 4;
    for (auto& s : v.r.envState)
        if (s > 0)
            s = 4;
}

void Engine::startVoice (Voice& v, int zone, int key, bool legato, std::int64_t noteId, float gain, float pan, float pitch) noexcept
{
    v.r = VoiceRender {};
    v.starting = 1;
    v.ended = 0;
    v.ampState = 0;
    v.zoneIndex = zone;
    v.previousKey = lastKey;
    v.key = key;
    v.legato = legato ? 1 : 0;
    v.chokeGroup = program.zones[(size_t) zone].chokeGroup;
    v.noteId = noteId;
    v.gain = gain;
    v.pan = pan;
    v.pitchCents = pitch;
}

void Engine::startNote (std::int64_t noteId, int key, int velocity, float gain, float pan, float pitchCents) noexcept
{
    key = std::clamp (key, 0, 127);
    const bool legato = heldAny (heldVelocity);
    for (int i = 0; i < 2; ++i)
    {
        globalLfos[(size_t) i].fade = 0.0f;
        const float phase = program.settings.lfos[(size_t) i].retriggerPhase;
        if (phase < 1.0f)
            globalLfos[(size_t) i].phase = phase * 6.2831855f;
    }

    const auto& zones = program.zones;
    const auto groupOf = [] (const Zone& z) { return std::clamp (z.groupIndex, 0, 99); };
    const auto isCandidate = [&] (const Zone& z) {
        const float spread = program.groups[(size_t) groupOf (z)].velocitySpread * 127.0f;
        const auto vel = (float) velocity;
        return z.lowKey <= key && key <= z.highKey && (float) z.lowVelocity - spread <= vel && vel <= (float) z.highVelocity + spread;
    };
    std::array<std::uint8_t, 100> present {};
    for (const auto& z : zones)
        if (isCandidate (z))
            present[(size_t) groupOf (z)] = 1;

    for (int g = 0; g < 100; ++g)
    {
        if (present[(size_t) g] == 0)
            continue;
        const auto& group = program.groups[(size_t) g];
        const auto inGroup = [&] (const Zone& z) { return groupOf (z) == g && isCandidate (z); };
        const int n = (int) std::count_if (zones.begin(), zones.end(), inGroup);
        if (group.chance < 1.0f)
        {
            const double r = (double) (std::uint32_t) (*random * 2654435761u) * (1.0 / 4294967296.0);
            if ((double) group.chance < r)
                continue;
        }
        int pick = -1;
        if (n >= 2 && group.selectionMode >= 1 && group.selectionMode <= 3)
        {
            int& last = lastPick[(size_t) g];
            if (group.selectionMode == 1)
                pick = last + 1 >= n ? 0 : last + 1;
            else if (group.selectionMode == 2 || last < 0)
                pick = (int) (advance (*random) / std::max (1u, 32767u / (unsigned) n));
            else
            {
                pick = (int) (advance (*random) / std::max (1u, 32767u / (unsigned) (n - 1)));
                if (pick >= last)
                    ++pick;
            }
            pick = std::min (pick, n - 1);
            last = pick;
        }

        int position = -1;
        for (int zi = 0; zi < (int) zones.size(); ++zi)
        {
            const auto& z = zones[(size_t) zi];
            if (! inGroup (z))
                continue;
            ++position;
            if (pick >= 0 && position != pick)
                continue;

            if (z.chokeGroup != 0)
                for (auto& v : voices)
                    if (v.ampState >= 1 && v.ampState <= 3 && v.chokeGroup == z.chokeGroup)
                    {
                        releaseVoice (v);
                        if (v.starting == 1)
                            v.starting = 0, v.ampState = 0;
                    }

            const int mode = program.settings.voiceMode;
            if (mode == 1)
            {
                for (auto& v : voices)
                {
                    if (v.ended == 1 || v.ampState > 0 || v.starting == 1)
                        v.ended = 1;
                    releaseVoice (v);
                    if (v.starting == 1)
                        v.starting = 0, v.ampState = 0;
                }
            }
            else if (mode == 2)
            {
                auto it = std::find_if (voices.begin(), voices.end(), [] (const Voice& v) { return v.ampState >= 1 && v.ampState <= 3; });
                if (it != voices.end())
                {
                    it->previousKey = lastKey;
                    it->key = key;
                    it->noteId = noteId;
                    continue;
                }
            }
            auto freeVoice = std::find_if (voices.begin(), voices.end(), [] (const Voice& v) { return ! v.sounding(); });
            if (freeVoice != voices.end()) // voices are never stolen
                startVoice (*freeVoice, zi, key, legato, noteId, gain, pan, pitchCents);
        }
    }

    heldVelocity[(size_t) key] = velocity;
    noteIdOfKey[(size_t) key] = noteId;
    keyNotes[(size_t) key] = { gain, pan, pitchCents };
    lastKey = key;
}

void Engine::releaseNote (std::int64_t noteId) noexcept
{
    int key = -1;
    for (const auto& v : voices)
        if (v.sounding() && v.noteId == noteId)
            key = v.key;
    for (int k = 0; k < 128; ++k)
        if (noteIdOfKey[(size_t) k] == noteId && heldVelocity[(size_t) k] > 0)
            key = k;
    if (key < 0 || key > 127)
        return;
    heldVelocity[(size_t) key] = 0;
    noteIdOfKey[(size_t) key] = 0;
    for (auto& v : voices)
    {
        if (v.key != key || v.noteId != noteId)
            continue;
        const bool oneShot = v.zoneIndex >= 0 && v.zoneIndex < (int) program.zones.size() && program.zones[(size_t) v.zoneIndex].playMode == 1;
        if (! oneShot)
            releaseVoice (v);
        if (v.starting == 1)
            v.starting = 0, v.ampState = 0;
    }
    const int mode = program.settings.voiceMode;
    if ((mode == 1 || mode == 2) && key == lastKey)
        for (int k = 0; k < 128; ++k)
            if (heldVelocity[(size_t) k] > 0)
            {
                const auto note = keyNotes[(size_t) k];
                startNote (noteIdOfKey[(size_t) k], k, heldVelocity[(size_t) k], note.gain, note.pan, note.pitch);
                break;
            }
}

void Engine::updateNote (std::int64_t noteId, float gain, float pan, float pitchCents) noexcept
{
    for (auto& v : voices)
        if (v.sounding() && v.noteId == noteId)
        {
            v.pan = pan;
            v.gain = gain;
            const float base = (float) (v.key * 100);
            v.pitchCents = (float) ((float) (base - 6000.0f + pitchCents) + 6000.0f) - base;
        }
}

bool Engine::isSounding() const noexcept
{
    return std::any_of (voices.begin(), voices.end(), [] (const Voice& v) { return v.sounding(); });
}
} // namespace kelv::dw
