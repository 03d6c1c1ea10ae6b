#pragma once

#include <functional>
#include <memory>

namespace kelv
{
class AudioEngine;
class Effect;
struct EffectSlot;
struct Song;

/** The effect slot an editor is bound to: the engine, how to find the slot in a song and the
    live effect in the rack, and the insert and slot numbers. Copyable; editors keep a copy. */
struct VisualTarget
{
    AudioEngine* engine = nullptr;
    /** The slot in a song; null when it is gone (or holds a kind the binding does not accept). */
    std::function<const EffectSlot* (const Song&)> slotOf;
    /** The live effect of the slot in the engine's published rack; empty when there is none. */
    std::function<std::shared_ptr<Effect>()> effect;
    std::function<std::shared_ptr<Effect> (AudioEngine&)> effectIn;
    int insert = -1;
    int slot = -1;

    /** The slot in the engine's current song; null without an engine, a resolver or the slot. */
    const EffectSlot* currentSlot() const;
    /** Changes the slot as one song edit; nothing without an engine, a resolver or the slot. */
    void edit (const std::function<void (EffectSlot&)>& change, bool undo) const;
};
} // namespace kelv
