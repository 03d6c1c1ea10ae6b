#include "io/drp/DrControlTargets.h"

#include "fx/EffectKind.h"
#include "fx/drmap/DrParamMapping.h"
#include "fx/emitora/EmitoraEffect.h"
#include "instruments/InstrumentKind.h"
#include "instruments/soundfont/SoundFontParams.h"
#include "instruments/surface/DrSurfaceImport.h"

#include <algorithm>
#include <iterator>

namespace kelv
{
namespace
{
    constexpr std::uint32_t tempoId = 0x40000005u;
    constexpr std::uint32_t firstMixerId = 0x70000000u;
    constexpr std::uint32_t parameterBase = 0x8000u;
    constexpr std::uint32_t insertVolumeCode = 8128, insertPanCode = 8129, slotMixCode = 7937;

    bool isChannelId (std::uint32_t id) noexcept { return id < 0x10000000u; }
    bool isMixerId (std::uint32_t id) noexcept { return id >= firstMixerId; }
    int mixerInsertOf (std::uint32_t id) noexcept { return (int) ((id - firstMixerId) >> 22); }
    int mixerSlotOf (std::uint32_t id) noexcept { return (int) ((id >> 16) & 0x3Fu); }

    template <size_t N>
    std::optional<DrValueRange> rangeFrom (const DrValueRange (&table)[N], std::uint32_t n)
    {
        return n < N ? std::optional (table[n]) : std::nullopt;
    }

    /** The raw ranges of plugin parameters DR stores as integers, by plugin. */
    std::optional<DrValueRange> pluginParameterRange (const std::string& name, std::uint32_t n)
    {
        if (name == "Rurodi Revora")
        {
            static constexpr std::int32_t tops[] = { 65536, 65536, 250, 65536, 65536, 40, 65536, 65536, 65536, 65536 };
            return n < std::size (tops) ? std::optional (DrValueRange { 0, tops[n] }) : std::nullopt;
        }
        if (name == "Rurodi Revora 2")
        {
            static constexpr DrValueRange table[] = { { 19, 3000 }, { 5, 221 }, { 0, 384 }, { 1, 100 },  { 0, 100 },  { 1, 200 },
                                                      { 5, 221 },  { 20, 300 }, { 25, 2000 }, { -64, 64 }, { 0, 160 }, { 0, 160 },
                                                      { 0, 160 },  { 0, 2048 }, { 0, 2048 }, { 0, 1 },    { 0, 1 } };
            return rangeFrom (table, n);
        }
        if (name == "Rurodi Convolver")
        {
            static constexpr DrValueRange table[] = { { 0, 1000 }, { 0, 1000 }, { -1000, 1000 }, { -1000, 1000 } };
            return rangeFrom (table, n);
        }
        if (name == "SoundFont Player" || name == "Rurodi Soundfont Player")
        {
            if (n > 12)
                return std::nullopt;
            const auto [lo, hi] = sf::drParamRange ((int) n);
            return DrValueRange { lo, hi };
        }
        if (name == "Emitora")
        {
            if (n >= (std::uint32_t) emitora::paramCount)
                return std::nullopt;
            const auto [lo, hi] = emitora::paramSteps ((int) n);
            return DrValueRange { lo, hi };
        }
        if (name == "Rurodi Scratcher")
        {
            static constexpr DrValueRange table[] = { { 0, 30000 }, { 0, 1 },    { 0, 100 },  { 0, 100 },  { -128, 128 }, { 0, 255 }, { 0, 1 },
                                                      { 0, 100 },   { -1, 1 },   { 0, 1000 }, { 0, 1000 }, { 0, 1000 },   { 0, 1000 }, { 0, 18 } };
            return rangeFrom (table, n);
        }
        if (name == "Portavo")
        {
            static constexpr DrValueRange table[] = { { 0, 12800 }, { 0, 12800 }, { 0, 12800 }, { 0, 10000 }, { 0, 10000 }, { 0, 10000 },
                                                      { 0, 1024 },  { 20, 2000 }, { 0, 36 },    { 0, 1024 },  { 0, 1024 },  { 0, 1 },
                                                      { 0, 1 },     { 0, 3 },     { 0, 1 },     { 0, 1 },     { 0, 1 },     { 0, 1 },
                                                      { 0, 1 },     { 0, 20 },    { 0, 21 },    { 0, 10000 } };
            return rangeFrom (table, n);
        }
        if (name == "DiraRizi")
        {
            static constexpr DrValueRange table[] = {
                { -600, 1500 }, { 40, 20000 }, { 20, 5000 }, { 0, 1 },     { 250, 20000 }, { 0, 5000 },    { 1, 768 },     { 0, 1000 },
                { 0, 100 },     { 1, 100 },    { 0, 1000 },  { 0, 100 },   { 0, 1000 },    { 0, 2 },       { 0, 1 },       { 0, 1 },
                { -120, 120 },  { 10, 5000 },  { 1, 768 },   { 0, 1000 },  { 20, 5000 },   { 20, 5000 },   { 0, 1000 },    { -1000, 1000 },
                { -6000, 0 },   { 50, 1000 },  { 50, 1000 }, { 0, 100 },   { 0, 2 },       { 0, 1 },       { 20, 2000 },   { 10, 1000 },
                { -600, 1500 }, { -600, 1500 }, { 40, 10000 }, { -1800, 1800 }, { 25, 5000 }, { 0, 200 },   { 0, 1 },       { 0, 1 },
                { 0, 1000 },    { -24, 24 },   { -24, 24 },  { 0, 1000 },  { 0, 1000 },    { 10, 5000 },   { 1, 768 },     { 0, 1000 },
                { 1, 768 }
            };
            return rangeFrom (table, n);
        }
        return std::nullopt;
    }

    const ChannelDef* songChannel (const Song& song, int index)
    {
        return index >= 0 && index < (int) song.channels.size() ? &song.channels[(size_t) index] : nullptr;
    }

    /** The highest parameter that DR and the song's emulation share for the reverbs whose
        parameters map one to one; -1 for other kinds. */
    int lastSharedParameter (EffectKind kind) noexcept
    {
        switch (kind)
        {
            case EffectKind::revora2: return 14;
            case EffectKind::revora1: return 9;
            case EffectKind::diraRizi: return 48;
            case EffectKind::convolver: return 3;
            default: return -1;
        }
    }

    /** Maps a slot parameter target onto the converted slot; false when it has no equivalent. */
    bool mapSlotParameter (const EffectSlot& slot, const std::string& drName, AutomationTarget& target, std::function<float (float)>& curve)
    {
        const auto kind = (EffectKind) slot.kind;
        const int parameter = target.c;
        if (drName == "Rurodi Vizo Fildor" || kind == EffectKind::vizoFildor)
            return false; // its units are spread over other slots whose parameters follow no fixed table
        if (kind == EffectKind::plugin)
            return true;
        if (const int last = lastSharedParameter (kind); last >= 0)
            return parameter <= last;
        if (kind == EffectKind::controlSurface)
        {
            // DR numbers a surface's values by ids kept in its state; the slot keeps that state.
            const auto index = surface::drSurfaceValueIndex (slot.state, parameter);
            if (index)
                target.c = *index;
            return index.has_value();
        }
        if (kind == EffectKind::patcher)
        {
            const auto& published = slot.patcher.published;
            return parameter >= 0 && parameter < (int) published.size() && published[(size_t) parameter].node >= 0;
        }
        auto mapping = effectParamFromDr (drName, parameter);
        if (! mapping)
            return false;
        target.c = mapping->index;
        curve = std::move (mapping->convert);
        return true;
    }

    /** The DR plugin name of the control, for notes and ranges; empty when unknown. */
    std::string drNameOfControl (const DrpImportContext& context, std::uint32_t id)
    {
        if (isChannelId (id))
        {
            const auto it = context.drChannelByNumber.find ((std::int32_t) (id >> 16));
            return it != context.drChannelByNumber.end() ? it->second->pluginName : std::string();
        }
        if (isMixerId (id))
        {
            const auto it = context.slotIndexByDrSlot.find ({ mixerInsertOf (id), mixerSlotOf (id) });
            if (it != context.slotIndexByDrSlot.end())
                return it->second.drName;
        }
        return {};
    }
} // namespace

AutomationTarget drControlToTarget (std::uint32_t id, const std::map<std::int32_t, std::int32_t>& channelIndexByDrId, int insertCount)
{
    AutomationTarget t;
    const auto code = id & 0xFFFFu;
    if (id == tempoId)
    {
        t.type = AutomationTarget::tempo;
    }
    else if (isChannelId (id))
    {
        const auto it = channelIndexByDrId.find ((std::int32_t) (id >> 16));
        if (it == channelIndexByDrId.end())
            return t;
        t.a = it->second;
        if (code == 0)
            t.type = AutomationTarget::channelVolume;
        else if (code == 1)
            t.type = AutomationTarget::channelPan;
        else if (code >= parameterBase)
        {
            t.type = AutomationTarget::channelParam;
            t.c = (std::int32_t) (code - parameterBase);
        }
    }
    else if (isMixerId (id))
    {
        const int insert = mixerInsertOf (id);
        if (insert >= insertCount)
            return t;
        t.a = insert;
        if (code == insertPanCode)
            t.type = AutomationTarget::mixerPan;
        else if (code == insertVolumeCode)
            t.type = AutomationTarget::mixerVolume;
        else if (code == slotMixCode)
        {
            t.type = AutomationTarget::effectMix;
            t.b = mixerSlotOf (id);
        }
        else if (code >= parameterBase)
        {
            t.type = AutomationTarget::effectParam;
            t.b = mixerSlotOf (id);
            t.c = (std::int32_t) (code - parameterBase);
        }
    }
    if (t.type == AutomationTarget::none)
        t = {};
    return t;
}

std::optional<DrValueRange> drControlRange (std::uint32_t id, const std::string& drPluginName)
{
    const auto code = id & 0xFFFFu;
    if (isMixerId (id))
    {
        if (code == slotMixCode)
            return DrValueRange { 0, 12800 };
        if (code == insertPanCode)
            return DrValueRange { -6400, 6400 };
        if (code == insertVolumeCode)
            return DrValueRange { 0, 16000 };
    }
    else if (isChannelId (id) && (code == 0 || code == 1))
    {
        return DrValueRange { 0, 12800 };
    }
    if (code < parameterBase || ! (isMixerId (id) || isChannelId (id)))
        return std::nullopt;
    return pluginParameterRange (drPluginName, code - parameterBase);
}

AutomationTarget drControlTarget (const DrpImportContext& context, std::uint32_t id, std::function<float (float)>& curve)
{
    const auto& song = context.song;
    auto target = drControlToTarget (id, context.channelIndexByDrId, (int) song.mixer.size());

    if (target.type == AutomationTarget::channelParam)
    {
        if (const auto* channel = songChannel (song, target.a))
        {
            const auto kind = (InstrumentKind) channel->instrument;
            // The DR SoundFont player numbers its parameters its own way: each one drives the
            // row of the SoundFont channel it converts to, through the player's value scale.
            if (kind == InstrumentKind::soundfont)
            {
                const int drIndex = target.c;
                const auto row = sf::convertDrAutomation (drIndex, 0.0f);
                if (! row)
                    return {};
                target.c = row->first;
                curve = [drIndex] (float x)
                {
                    const auto converted = sf::convertDrAutomation (drIndex, x);
                    return converted ? converted->second : 0.0f;
                };
                return target;
            }
            // Dashboard parameters are numbered by tables the import does not hold.
            if (kind == InstrumentKind::dashboard || (kind == InstrumentKind::voltage && target.c > 15))
                return {};
        }
    }
    else if (target.type == AutomationTarget::effectMix || target.type == AutomationTarget::effectParam)
    {
        const auto it = context.slotIndexByDrSlot.find ({ target.a, target.b });
        if (it == context.slotIndexByDrSlot.end())
            return {};
        target.b = it->second.songSlot;
        if (target.type == AutomationTarget::effectParam)
        {
            const auto& effects = song.mixer[(size_t) target.a].effects;
            if (target.b < 0 || target.b >= (int) effects.size()
                || ! mapSlotParameter (effects[(size_t) target.b], it->second.drName, target, curve))
                return {};
        }
    }
    return target;
}

std::function<float (std::int32_t)> drControlValueFunction (const DrpImportContext& context, std::uint32_t id, AutomationTarget& target)
{
    std::function<float (float)> curve;
    target = drControlTarget (context, id, curve);
    const auto name = drNameOfControl (context, id);

    if (target.type == AutomationTarget::none || target.type == AutomationTarget::tempo)
    {
        notePatternEventIssue (context, name.empty() ? std::string ("target not reproduced") : "target not reproduced (" + name + ")");
        return {};
    }
    const auto range = drControlRange (id, name);
    if (! range || range->min >= range->max)
    {
        notePatternEventIssue (context, "value scale not known (" + (name.empty() ? std::string ("DR parameter") : name) + ")");
        return {};
    }
    const double lo = range->min, span = (double) range->max - range->min;
    return [lo, span, curve = std::move (curve)] (std::int32_t raw)
    {
        double x = std::clamp (((double) raw - lo) / span, 0.0, 1.0);
        if (curve)
        {
            const double y = curve ((float) x);
            x = y == y ? std::clamp (y, 0.0, 1.0) : 0.0;
        }
        return (float) x;
    };
}

void notePatternEventIssue (const DrpImportContext& context, const std::string& text)
{
    if (auto* report = context.report())
        DrpImportReport::count (report->unsupported, "Pattern events: " + text);
}
} // namespace kelv
