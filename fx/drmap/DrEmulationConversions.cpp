// Conversions of DO Rodive plugin states to the built-in emulation kinds that are read here.

#include "fx/drmap/DrEffectConversion.h"

#include "fx/EffectSlotRules.h"
#include "fx/blocks/VocoderBank.h"
#include "fx/classic4/DelayBankState.h"
#include "fx/classic4/MultibandEffect.h"
#include "fx/classic4/RavizadCarrier.h"
#include "fx/drmap/DrBytes.h"
#include "fx/drmap/VadezizavovorState.h"
#include "fx/zavovar/ZavovarEffect.h"
#include "instruments/ziveda/ZivedaState.h"
#include "io/drp/DrpPluginState.h"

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

namespace
{
const char* const ravizadCarrierWarning = "Ravizad: internal carrier synth not available (modulator only)";
const char* const ravizadStageWarning = "Ravizad: Vadezizavovor stage approximated (VDZ.dat not found)";

bool ravizadUsesInternalCarrier (const ravizad::RavizadState& s) { return ! s.lrEncoding && s.carInput < 0; }

/** A preset name from an imported state may only name a file inside the presets folder. */
bool ravizadPresetNameStaysInside (const std::string& name)
{
    if (name.empty() || name.front() == '\\' || name.front() == '/' || name.find (':') != std::string::npos)
        return false;
    size_t start = 0;
    while (start <= name.size())
    {
        const size_t end = std::min (name.find ('\\', start), name.find ('/', start));
        const auto part = name.substr (start, end == std::string::npos ? std::string::npos : end - start);
        if (part == "..")
            return false;
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return true;
}
} // namespace

std::optional<RavizadImport> ravizadSlotFromDrState (const Bytes& st)
{
    const auto s = ravizad::parseState (st);
    if (! s)
        return std::nullopt;
    RavizadImport r;
    r.slot = initEffectSlot (EffectKind::ravizad);
    r.slot.state = st;
    if (! s->lrEncoding)
    {
        r.sidechainTrack = s->modInput;
        r.sidechain2Track = s->carInput;
    }
    if (ravizadUsesInternalCarrier (*s))
        r.warnings.push_back (ravizadCarrierWarning);
    if (s->vdz > 0)
        r.warnings.push_back (ravizadStageWarning);
    return r;
}

std::optional<RavizadImport> ravizadSlotFromDr (const Bytes& st, const DrFileReader& reader)
{
    auto r = ravizadSlotFromDrState (st);
    if (! r || ! reader)
        return r;
    const auto s = ravizad::parseState (st);
    const std::string base = "Plugins\\Rurodi\\Effects\\Ravizad\\";
    ravizad::SlotState records;
    if (s->vdz > 0)
    {
        auto data = reader (base + "Data\\VDZ.dat");
        if (! data.empty() && hlfx::parseZavovarState (data, hlfx::zavovar) != nullptr)
            records.vdzPreset = std::move (data);
    }
    if (ravizadUsesInternalCarrier (*s) && ravizadPresetNameStaysInside (s->carrierPreset))
    {
        const auto path = base + "Synthesizer\\Data\\Presets\\" + s->carrierPreset;
        auto file = reader (path + ".drst");
        if (file.empty())
            file = reader (path + ".DRST");
        if (auto plugin = drpPluginState (file); plugin && ziveda::canParse (*plugin))
            records.carrierPatch = std::move (*plugin);
    }
    r->slot.state = ravizad::writeSlotState (st, records);
    r->warnings.clear();
    if (ravizadUsesInternalCarrier (*s) && ravizad::createZivedaCarrier (*s, records.carrierPatch) == nullptr)
        r->warnings.push_back (ravizadCarrierWarning);
    if (s->vdz > 0 && records.vdzPreset.empty())
        r->warnings.push_back (ravizadStageWarning);
    return r;
}
} // namespace kelv
