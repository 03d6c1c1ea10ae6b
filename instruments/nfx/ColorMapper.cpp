// Audio-thread code apart from `update`.
#include "instruments/nfx/ColorMapper.h"

namespace kelv::nfx
{
bool ColorMapper::update (const std::vector<std::uint8_t>& payload)
{
    const auto s = decodeColorMapper (payload);
    if (! s)
        return false;
    exchange.publish (*s);
    return true;
}

void ColorMapper::process (const VoiceEvent* events, int count, int, const ProcessContext&, EventBuffer& out) noexcept
{
    exchange.adopt();
    const auto& s = settings();
    for (int i = 0; i < count; ++i)
    {
        const auto& e = events[i];
        if (e.type == typeStart)
        {
            const int k = e.colour & 15;
            if (auto* v = hold (e, s.voice[(size_t) k], e.key, e.velocity))
            {
                v->colour = s.colour[(size_t) k];
                out.add (voiceEvent (typeStart, *v, e.offset));
            }
        }
        else if (e.type == typeRelease)
        {
            held.release (e, out);
        }
    }
}
} // namespace kelv::nfx
