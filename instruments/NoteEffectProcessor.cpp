// The note-effect processors themselves are not built in yet: no kind is known, so every state is
// refused and note-effect channels pass their notes through unchanged.
#include "instruments/NoteEffectProcessor.h"

namespace kelv::nfx
{
std::optional<State> decodeState (const std::vector<std::uint8_t>&)
{
    return std::nullopt;
}

std::unique_ptr<Processor> createProcessor (const State&)
{
    return nullptr;
}
} // namespace kelv::nfx
