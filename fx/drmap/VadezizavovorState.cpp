#include "fx/drmap/VadezizavovorState.h"

#include "fx/drmap/DrBytes.h"

namespace kelv::zavovarfx
{
std::optional<VadezizavovorSetting> readVadezizavovorState (const std::vector<std::uint8_t>& state) noexcept
{
    if (state.size() < 12)
        return std::nullopt;
    const auto version = drbytes::i32 (state, 0);
    const auto mode = drbytes::u32 (state, 4);
    if (version <= 0 || mode >= 4)
        return std::nullopt;
    return VadezizavovorSetting { (std::int32_t) mode, drbytes::i32 (state, 8) };
}

std::string vadezizavovorPresetFile (int mode)
{
    static const char* const files[] = { "a.dat", "b.dat", "c.dat", "d.dat" };
    return (mode >= 0 && mode < 4) ? files[mode] : files[0];
}
} // namespace kelv::zavovarfx
