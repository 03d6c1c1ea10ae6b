#include "instruments/NoteEffectProcessor.h"

#include <algorithm>

namespace kelv::nfx
{
VoiceEvent programChangeEvent (int program, int offset) noexcept
{
    VoiceEvent e;
    e.type = typeProgram;
    e.offset = offset;
    e.voiceId = 0;
    e.value = (float) std::clamp (program, 0, 127);
    return e;
}

void sortEvents (EventBuffer& buffer) noexcept
{
    auto before = [] (const VoiceEvent& a, const VoiceEvent& b)
    { return a.offset < b.offset || (a.offset == b.offset && a.type == typeRelease && b.type != typeRelease); };
    const int n = std::clamp (buffer.count, 0, EventBuffer::capacity);
    for (int i = 1; i < n; ++i)
        for (int j = i; j > 0 && before (buffer.events[(size_t) j], buffer.events[(size_t) j - 1]); --j)
            std::swap (buffer.events[(size_t) j], buffer.events[(size_t) j - 1]);
}
} // namespace kelv::nfx
