#include "fx/zavovar/ZavovarEffect.h"

#include "fx/drmap/DrBytes.h"

#include <algorithm>

namespace kelv::zavovarfx
{
namespace
{
constexpr std::uint8_t slotMagic[4] = { 'K', 'V', 'Z', 'V' };
constexpr size_t slotHeaderSize = 10;
} // namespace

std::vector<std::uint8_t> encodeSlotState (const SlotState& state)
{
    std::vector<std::uint8_t> out (slotMagic, slotMagic + 4);
    out.push_back (1);
    out.push_back (state.mode == 1 ? 1 : 0);
    for (int k = 0; k < 4; ++k)
        out.push_back ((std::uint8_t) (((std::uint32_t) state.mix >> (8 * k)) & 0xffu));
    out.insert (out.end(), state.payload.begin(), state.payload.end());
    return out;
}

std::optional<SlotState> decodeSlotState (const std::vector<std::uint8_t>& blob)
{
    if (blob.size() < slotHeaderSize || ! std::equal (slotMagic, slotMagic + 4, blob.begin()) || blob[4] != 1 || blob[5] >= 2)
        return std::nullopt;
    SlotState state;
    state.mode = blob[5] == 1 ? 1 : 0;
    state.mix = drbytes::i32 (blob, 6);
    state.payload.assign (blob.begin() + (long) slotHeaderSize, blob.end());
    return state;
}

std::shared_ptr<hlfx::ZavovarPreset> presetOf (const SlotState& state)
{
    return hlfx::parseZavovarState (state.payload, state.mode == 1 ? hlfx::vadezizavovor : hlfx::zavovar);
}

ZavovarEffect::ZavovarEffect (const std::vector<std::uint8_t>& slotState)
{
    const auto decoded = decodeSlotState (slotState);
    if (! decoded)
        return;
    preset = presetOf (*decoded);
    if (preset != nullptr)
        mix = std::min (decoded->mix >= 0 ? decoded->mix : hlfx::presetMix (*preset), 1000);
}

ZavovarEffect::~ZavovarEffect()
{
    // The engine shares the preset, so it goes first.
    engine.reset();
    preset.reset();
}

void ZavovarEffect::prepare (double sampleRate) noexcept
{
    if (preset == nullptr)
        return;
    try
    {
        hlfx::configureZavovar (engine, preset, sampleRate, mix);
    }
    catch (...)
    {
        engine.reset(); // out of memory: the slot passes audio through rather than ending the program
    }
}

void ZavovarEffect::reset() noexcept
{
    hlfx::resetZavovar (engine);
}

void ZavovarEffect::process (float* left, float* right, int numSamples, const float*, double) noexcept
{
    if (numSamples > 0)
        hlfx::processZavovar (engine, left, right, numSamples);
}

int ZavovarEffect::latencySamples() const noexcept
{
    return hlfx::zavovarLatency (engine);
}

std::unique_ptr<Effect> createZavovarEffect (const std::vector<std::uint8_t>& slotState)
{
    return std::make_unique<ZavovarEffect> (slotState);
}
} // namespace kelv::zavovarfx
