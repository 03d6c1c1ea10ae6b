// Conversions of DO Rodive plugin states to the built-in emulation kinds that are read here.

#include "fx/drmap/DrEffectConversion.h"

#include "fx/EffectSlotRules.h"
#include "fx/blocks/VocoderBank.h"
#include "fx/classic4/DelayBankState.h"
#include "fx/classic4/MultibandEffect.h"
#include "fx/drmap/DrBytes.h"
#include "fx/drmap/VadezizavovorState.h"
#include "fx/zavovar/ZavovarEffect.h"

#include <algorithm>
#include <cmath>

namespace kelv
{
namespace
{
using Bytes = std::vector<std::uint8_t>;

bool hasTag (const Bytes& st, size_t offset, const char* tag)
{
    for (size_t i = 0; i < 4; ++i)
        if (offset + i >= st.size() || st[offset + i] != (std::uint8_t) tag[i])
            return false;
    return true;
}

float finiteOrZero (float v) { return std::isfinite (v) ? v : 0.0f; }
float clamp01 (float v) { return std::isnan (v) ? 0.0f : std::clamp (v, 0.0f, 1.0f); }
} // namespace

std::optional<EffectSlot> pitchraSlotFromDr (const Bytes& st)
{
    if (st.size() < 156 || ! hasTag (st, 0, "SSLF") || ! hasTag (st, 8, "1RTP"))
        return std::nullopt;
    float f[33];
    for (int k = 0; k < 33; ++k)
        f[k] = finiteOrZero (drbytes::f32 (st, 12 + 4 * (size_t) k));
    auto slot = initEffectSlot (EffectKind::pitchCorrect);
    auto& p = slot.params;
    p[0] = clamp01 (f[0]);
    p[1] = clamp01 (f[3]);
    p[2] = f[4] != 0.0f ? 1.0f : 0.0f;
    p[3] = clamp01 (f[23]);
    p[4] = (float) std::clamp ((int) std::trunc (f[32]), 0, 5) / 5.0f;
    for (int i = 0; i < 12; ++i)
    {
        p[(size_t) (5 + i)] = st[144 + (size_t) i] != 0 ? 1.0f : 0.0f;
        p[(size_t) (17 + i)] = f[5 + i] != 0.0f ? 1.0f : 0.0f;
    }
    p[29] = f[22] != 0.0f ? 1.0f : 0.0f;
    p[30] = clamp01 (f[2]);
    p[31] = clamp01 (f[24]);
    p[32] = clamp01 (f[1]);
    p[33] = f[27] != 0.0f ? 1.0f : 0.0f;
    p[34] = f[25] != 0.0f ? 1.0f : 0.0f;
    p[35] = f[26] != 0.0f ? 1.0f : 0.0f;
    p[36] = f[30] != 0.0f ? 1.0f : 0.0f;
    p[37] = f[31] != 0.0f ? 1.0f : 0.0f;
    for (int i = 0; i < 4; ++i)
        p[(size_t) (38 + i)] = clamp01 (f[17 + i]);
    return slot;
}

std::optional<EffectSlot> mulvexSlotFromDr (const Bytes& st)
{
    if (st.size() < 316 || ! hasTag (st, 0, "SSLF"))
        return std::nullopt;
    auto slot = initEffectSlot (EffectKind::mulvex);
    for (int i = 0; i < 12; ++i)
    {
        const float v = drbytes::f32 (st, 268 + 4 * (size_t) i);
        slot.params[(size_t) i] = (! std::isfinite (v) || v < 0.0f) ? 0.0f : std::min (v, 1.0f);
    }
    slot.on = slot.params[1] == 0.0f;
    if (slot.on)
    {
        slot.params[1] = 0.0f;
        slot.mix = 1.0f;
    }
    return slot;
}

std::optional<EffectSlot> vocoderSlotFromDr (const Bytes& st)
{
    const auto bands = ravizad::parseBandState (st);
    if (! bands)
        return std::nullopt;
    auto slot = initEffectSlot (EffectKind::vocoder);
    const int n = (int) bands->bands;
    const int x = n < 5 ? 0 : n < 9 ? 1 : n <= 16 ? 2 : n <= 32 ? 3 : n <= 64 ? 4 : 5;
    slot.params[0] = (float) x / 5.0f;
    slot.params[1] = (float) (std::clamp (bands->order, 1, 3) - 1) / 2.0f;
    slot.params[2] = (float) std::clamp (bands->listen, 1, 2) / 2.0f;
    slot.params[3] = bands->swap ? 1.0f : 0.0f;
    for (int i = 0; i < 12; ++i)
    {
        const int lo = ravizad::paramMin (i), hi = ravizad::paramMax (i);
        const int v = bands->params[(size_t) i];
        slot.params[(size_t) (4 + i)] = v < lo ? 0.0f : (float) (std::clamp (v, lo, hi) - lo) / (float) (hi - lo);
    }
    slot.state = st;
    return slot;
}

std::optional<EffectSlot> delayBankSlotFromDr (const Bytes& st)
{
    return drdbank::slotFromDrState (st);
}

std::optional<EffectSlot> multibandSlotFromDr (const Bytes& st)
{
    return drmb::slotFromDrState (st);
}

std::optional<EffectSlot> zavovarSlotFromDr (const Bytes& st)
{
    zavovarfx::SlotState record { 0, -1, st };
    if (zavovarfx::presetOf (record) == nullptr)
        return std::nullopt;
    auto slot = initEffectSlot (EffectKind::zavovar);
    slot.state = zavovarfx::encodeSlotState (record);
    return slot;
}

std::string vadezizavovorPresetPath (const Bytes& st)
{
    const auto v = zavovarfx::readVadezizavovorState (st);
    if (! v)
        return {};
    return "Plugins\\Rurodi\\Effects\\Vadezizavovor\\Data\\Presets\\" + zavovarfx::vadezizavovorPresetFile (v->mode);
}

std::optional<EffectSlot> vadezizavovorZavovarSlot (const Bytes& st, const Bytes& presetFile)
{
    const auto v = zavovarfx::readVadezizavovorState (st);
    if (! v)
        return std::nullopt;
    zavovarfx::SlotState record { 1, v->amount, presetFile };
    if (zavovarfx::presetOf (record) == nullptr)
        return std::nullopt;
    auto slot = initEffectSlot (EffectKind::zavovar);
    slot.state = zavovarfx::encodeSlotState (record);
    return slot;
}

std::optional<RavizadImport> ravizadSlotFromDrState (const Bytes&)
{
    // The Ravizad state reader belongs to the vocoder-suite family, which is not part of this
    // build; no state reads yet, so the fallback of the name table applies.
    return std::nullopt;
}

std::optional<RavizadImport> ravizadSlotFromDr (const Bytes& st, const DrFileReader& reader)
{
    auto r = ravizadSlotFromDrState (st);
    if (! r || ! reader)
        return r;
    return r;
}
} // namespace kelv
