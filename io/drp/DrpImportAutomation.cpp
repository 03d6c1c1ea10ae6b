// DR automation clips and controller links into song automations.
#include "fx/EffectDescriptors.h"
#include "fx/EffectKind.h"
#include "fx/drmap/DrParamMapping.h"
#include "fx/xy/XyController.h"
#include "instruments/surface/DrSurfaceImport.h"
#include "instruments/InstrumentKind.h"
#include "io/drp/DrControlTargets.h"
#include "io/drp/DrpImportPhases.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace kelv::drpimport
{
namespace
{
    constexpr double levelScale = 12800.0;
    constexpr float minTempoBpm = 10.0f, tempoSpanBpm = 512.0f; // the song's tempo value v is 10 + 512 v BPM

    /** Rounds to the nearest tick, halves away from zero; damaged positions land on 0 or far out. */
    std::int64_t tickOfBeats (double beats)
    {
        const double t = beats * Song::ticksPerBeat;
        if (! std::isfinite (t))
            return 0;
        return std::llround (std::clamp (t, -1.0e15, 1.0e15));
    }

    double unitClamp (double v) { return v == v ? std::clamp (v, 0.0, 1.0) : 0.0; }

    /** The target's value curve sampled at 33 points, empty without a converter. */
    std::vector<float> sampledCurve (const std::function<float (float)>& convert)
    {
        std::vector<float> curve;
        if (! convert)
            return curve;
        for (int i = 0; i <= 32; ++i)
            curve.push_back ((float) unitClamp (convert ((float) i / 32.0f)));
        return curve;
    }

    /** The control each automation clip drives: the first link of its channel number. */
    using ClipTargets = std::map<std::int32_t, drp::ControlId>;

    Automation automationFromDr (const DrpImportContext& context, const ClipTargets& clipTargets, const drp::Channel& dr)
    {
        Automation a;
        a.name = dr.name.empty() ? "Automation " + std::to_string ((std::int64_t) dr.number + 1) : dr.name;

        std::function<float (float)> convert;
        if (const auto link = clipTargets.find (dr.number); link != clipTargets.end())
            a.target = drControlTarget (context, link->second, convert);
        const bool isTempo = a.target.type == AutomationTarget::tempo;

        double lo = 0.0, hi = 1.0;
        if (dr.hasLevels)
        {
            lo = std::clamp (dr.pan / levelScale, 0.0, 1.0);
            hi = std::clamp (dr.volume / levelScale, 0.0, 1.0);
        }

        a.points.reserve (dr.automation.size());
        for (size_t k = 0; k < dr.automation.size(); ++k)
        {
            const auto& point = dr.automation[k];
            const auto tick = tickOfBeats (point.position);
            const double x = unitClamp (point.value);
            const double y = lo + (hi - lo) * x;
            double value = y;
            if (isTempo && ! dr.hasLevels)
                value = (60.0 + 120.0 * x - minTempoBpm) / tempoSpanBpm;
            else if (! isTempo && convert)
                value = unitClamp (convert ((float) y));

            if (k >= 1 && ! a.points.empty())
            {
                auto& previous = a.points.back();
                if (point.shape < 2)
                {
                    const float t = point.tension == point.tension ? std::clamp (point.tension, -1.0f, 1.0f) : 0.0f;
                    previous.tension = -t;
                }
                else if (point.shape == 2 && tick - previous.tick >= 2)
                {
                    const AutomationPoint hold { tick - 1, previous.value, 0.0f };
                    a.points.push_back (hold);
                }
            }
            a.points.push_back ({ tick, (float) value, 0.0f });
        }
        return a;
    }

    /** Appends the link automation, with the curve of the target's converter. */
    void addLink (DrpImportContext& context, std::string name, const AutomationTarget& target,
                  const std::function<float (float)>& convert, std::array<std::int32_t, 4> source, const std::string& reportLabel)
    {
        Automation a;
        a.name = std::move (name);
        a.target = target;
        a.source = source;
        a.curve = sampledCurve (convert);
        context.song.automations.push_back (std::move (a));
        if (auto* report = context.report())
            DrpImportReport::count (report->converted, reportLabel);
    }

    bool linkable (const AutomationTarget& t) noexcept { return t.type != AutomationTarget::none && t.type != AutomationTarget::tempo; }

    void linkChannelController (DrpImportContext& context, const drp::ControllerLink& link)
    {
        const auto it = context.channelIndexByDrId.find ((std::int32_t) (link.source >> 16));
        if (it == context.channelIndexByDrId.end() || it->second < 0 || it->second >= (int) context.song.channels.size())
            return;
        const auto& channel = context.song.channels[(size_t) it->second];
        const bool dashboard = channel.instrument == (std::uint8_t) InstrumentKind::dashboard;
        if (channel.instrument != (std::uint8_t) InstrumentKind::controller && ! dashboard)
            return;
        std::function<float (float)> convert;
        const auto target = drControlTarget (context, link.target, convert);
        if (! linkable (target))
            return;
        auto output = (std::int32_t) (link.source & 0xFFFFu) - 0x8000;
        if (dashboard)
        {
            // A Dashboard's outputs are found through the link ids its DR state gives its controls.
            const auto index = surface::drDashboardValueIndex (channel.pluginState, output);
            if (! index)
                return;
            output = *index;
        }
        addLink (context, "Controller (" + channel.name + ")", target, convert, { -1, 0, output, it->second }, "Channel controller (link)");
    }

    /** The DR slot records by (insert, slot); of repeated ones the last wins. */
    using DrSlotRecords = std::map<std::pair<std::int32_t, std::int32_t>, const drp::Slot*>;

    DrSlotRecords drSlotRecords (const drp::Project& project)
    {
        DrSlotRecords records;
        for (const auto& i : project.inserts)
            for (const auto& s : i.slots)
                records[{ i.index, s.index }] = &s;
        return records;
    }

    void linkControllerEffect (DrpImportContext& context, const DrSlotRecords& records, const drp::ControllerLink& link)
    {
        auto& song = context.song;
        const int insert = (int) ((link.source - 0x70000000u) >> 22);
        const int drSlot = (int) ((link.source >> 16) & 0x3Fu);
        const auto output = (std::int32_t) (link.source & 0xFFFFu) - 0x8000;
        if (insert < 0 || insert >= (int) song.mixer.size())
            return;
        const auto mapped = context.slotIndexByDrSlot.find ({ insert, drSlot });
        const auto& effects = song.mixer[(size_t) insert].effects;
        const bool slotExists = mapped != context.slotIndexByDrSlot.end() && mapped->second.songSlot >= 0
                                && mapped->second.songSlot < (int) effects.size();
        const auto kind = slotExists ? (EffectKind) effects[(size_t) mapped->second.songSlot].kind : EffectKind::eq;
        const int axes = slotExists ? xy::axisCount ((int) kind) : 0;
        const bool live = axes >= 1 || (slotExists && kind == EffectKind::controlSurface);

        if (! live)
        {
            if (const auto found = records.find ({ insert, drSlot }); found != records.end())
            {
                const auto* record = found->second;
                if (const auto constant = controllerConstantOutput (record->pluginName, record->state, output))
                {
                    std::function<float (float)> convert;
                    const auto target = drControlTarget (context, link.target, convert);
                    if (linkable (target) && song.setValue (target, convert ? convert (*constant) : *constant))
                        if (auto* report = context.report())
                            DrpImportReport::count (report->converted, record->pluginName + " (link)");
                    return;
                }
            }
        }

        if (! slotExists || ! (live || kind == EffectKind::peakController || kind == EffectKind::formulaController))
            return;
        if (axes >= 1 && (output < 0 || output >= axes))
            return;
        auto source = output;
        if (kind == EffectKind::controlSurface)
        {
            // Surface outputs are found through the value ids of the DR state the slot keeps.
            const auto index = surface::drSurfaceValueIndex (effects[(size_t) mapped->second.songSlot].state, output);
            if (! index)
                return;
            source = *index;
        }
        std::function<float (float)> convert;
        const auto target = drControlTarget (context, link.target, convert);
        if (! linkable (target))
            return;
        const std::string display = live ? describeNativeEffect (kind).name
                                         : kind == EffectKind::peakController ? "Peak Controller" : "Formula Controller";
        const auto& insertName = song.mixer[(size_t) insert].name;
        addLink (context, display + " (" + insertName + ")", target, convert, { insert, mapped->second.songSlot, source, -1 }, display + " (link)");
    }
} // namespace

void importAutomationClips (DrpImportContext& context)
{
    ClipTargets clipTargets;
    for (const auto& link : context.project.automationLinks)
        clipTargets.try_emplace (link.channel, link.target);
    for (const auto& dr : context.project.channels)
    {
        if (dr.type != 5 || dr.automation.empty())
            continue;
        context.automationIndexByDrChannel[dr.number] = (std::int32_t) context.song.automations.size();
        context.song.automations.push_back (automationFromDr (context, clipTargets, dr));
    }
}

void importControllerLinks (DrpImportContext& context)
{
    if (context.project.controllerLinks.empty())
        return;
    const auto records = drSlotRecords (context.project);
    for (const auto& link : context.project.controllerLinks)
    {
        if (link.source < 0x10000000u)
            linkChannelController (context, link);
        else if (link.source >= 0x70000000u)
            linkControllerEffect (context, records, link);
    }
}
} // namespace kelv::drpimport
