#pragma once

#include <cstdint>

namespace kelv
{
/** The address of an automatable value: of an automation clip, an event lane, an initial value
    or a MIDI link. */
struct AutomationTarget
{
    enum Type : std::uint8_t
    {
        none = 0,
        channelVolume = 1,
        channelPan = 2,
        channelParam = 3,
        mixerVolume = 4,
        mixerPan = 5,
        effectParam = 6,
        tempo = 7,
        effectMix = 8,
        mixerSend = 9
    };

    std::uint8_t type = none;
    std::int32_t a = 0; // channel (1-3) or insert (4-6, 8, 9)
    std::int32_t b = 0; // effect slot (6, 8) or send target insert (9)
    std::int32_t c = 0; // channel parameter (3) or slot parameter (6)

    bool operator== (const AutomationTarget&) const = default;

    bool isChannelTarget() const noexcept { return type >= channelVolume && type <= channelParam; }
    bool isInsertTarget() const noexcept
    {
        return (type >= mixerVolume && type <= effectParam) || type == effectMix || type == mixerSend;
    }
};
} // namespace kelv
