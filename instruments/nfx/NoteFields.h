#pragma once

#include "instruments/NoteEffectProcessor.h"

namespace kelv::nfx
{
/** The note fields a processor that reshapes held notes keeps per voice: those that came in and
    those it last sent. */
struct NoteFields
{
    std::int32_t key = 60;
    float velocity = 0.78125f, pan = 0.0f, finePitch = 0.0f, modX = 0.5f, modY = 0.5f, releaseVelocity = 0.5f;
    std::int32_t colour = 0;
    std::uint8_t flag = 0;

    static NoteFields of (const VoiceEvent& e) noexcept
    {
        return { e.key, e.velocity, e.pan, e.finePitch, e.modX, e.modY, e.releaseVelocity, e.colour, e.flag };
    }
};

/** An event of the voice with that output id, on output 0, carrying the fields. */
inline VoiceEvent noteEvent (std::uint8_t type, std::int32_t outputId, const NoteFields& n, std::int32_t offset) noexcept
{
    VoiceEvent e;
    e.type = type;
    e.offset = offset;
    e.voiceId = outputId;
    e.key = n.key;
    e.velocity = n.velocity;
    e.pan = n.pan;
    e.finePitch = n.finePitch;
    e.modX = n.modX;
    e.modY = n.modY;
    e.releaseVelocity = n.releaseVelocity;
    e.colour = n.colour;
    e.flag = n.flag;
    return e;
}
} // namespace kelv::nfx
