#include "instruments/NoteEffectProcessor.h"

#include <algorithm>

namespace kelv::nfx
{
namespace
{
    const char* const titles[] = { "NFX Key Mapper", "NFX Color Mapper", "NFX Envelope", "NFX Keyboard Splitter",
                                   "NFX Level Scaler", "NFX Sequencer", "NFX Script" };

    char lowerAscii (char c) noexcept { return c >= 'A' && c <= 'Z' ? (char) (c - 'A' + 'a') : c; }
} // namespace

const char* kindName (Kind kind) noexcept
{
    return (int) kind < 7 ? titles[(int) kind] : "NFX";
}

std::optional<Kind> kindFromName (std::string_view name) noexcept
{
    for (int k = 0; k < 7; ++k)
    {
        const std::string_view title (titles[k]);
        if (title.size() == name.size()
            && std::equal (title.begin(), title.end(), name.begin(), [] (char a, char b) { return lowerAscii (a) == lowerAscii (b); }))
            return (Kind) k;
    }
    return std::nullopt;
}

Event makeProgramChange (int program, int time) noexcept
{
    Event e;
    e.type = 3;
    e.time = time;
    e.velocity = 0.78125f;
    e.value = (float) std::clamp (program, 0, 127);
    return e;
}

void sortEvents (EventBuffer& buffer) noexcept
{
    auto before = [] (const Event& a, const Event& b) { return a.time < b.time || (a.time == b.time && a.type == 1 && b.type != 1); };
    const int n = std::clamp (buffer.count, 0, EventBuffer::capacity);
    for (int i = 1; i < n; ++i)
        for (int j = i; j > 0 && before (buffer.events[(size_t) j], buffer.events[(size_t) j - 1]); --j)
            std::swap (buffer.events[(size_t) j], buffer.events[(size_t) j - 1]);
}
} // namespace kelv::nfx
