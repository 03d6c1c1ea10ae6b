// The mixer as DR mixer tracks: flags, routes, levels, EQ and the effect slots DO Rodive can hold.
#include "io/drp/DrWrapperState.h"
#include "io/drp/DrpExportConverter.h"

#include "fx/EffectDescriptors.h"
#include "fx/EffectKind.h"

#include <set>

namespace kelv::drpexport::detail
{
std::vector<std::int32_t> Converter::sidechainListeners (int insert) const
{
    std::vector<std::int32_t> out;
    const int n = (int) song->mixer.size();
    for (int w = 1; w < n; ++w)
    {
        if (w == insert)
            continue;
        for (const auto& slot : song->mixer[(size_t) w].effects)
            if (slot.sidechain == insert || slot.sidechain2 == insert)
            {
                out.push_back (w);
                break;
            }
    }
    return out;
}

void Converter::convertMixer()
{
    const auto& mixer = song->mixer;
    const int n = (int) mixer.size();
    auto param = [this] (int i, int s, int p, std::int32_t value) { project.mixerParams.push_back ({ mixerParamId (i, s, p), value }); };

    for (int i = 0; i < n; ++i)
    {
        const auto& in = mixer[(size_t) i];
        drp::Insert r;
        r.index = i;
        if (i > 0)
            r.name = in.name;
        r.colour = (std::int32_t) (in.colour & 0xFFFFFFu);
        r.colourEnabled = in.colour != 0 ? 1 : 0;
        r.icon = in.icon;

        std::uint32_t flags = 4;
        if (in.invertPhase) flags += 1;
        if (in.swapChannels) flags += 2;
        if (! in.muted) flags += 8;
        if (i > 0)
        {
            if (in.dock == 2)
                flags += 128;
            else if (in.dock != 0)
                flags += 64;
            if (in.separator) flags += 1024;
            if (in.solo) flags += 4096;
        }
        if (! in.compensateMasterLatency) flags += 16384;
        r.flags = flags;

        r.latency = in.latencyMs;
        r.latencyMode = in.latencyBypass;
        r.recordSource = in.recordSource;
        r.monitorMode = in.monitor;
        r.input = in.drInput;
        r.output = i == 0 || in.outputChannel == 0 ? 0 : -1;

        const auto listeners = sidechainListeners (i);
        if (i > 0)
        {
            r.hasRoutes = true;
            if (in.toMaster)
                r.routes.push_back (0);
            for (const auto& send : in.sends)
                if (send.target > 0 && send.target < n && send.target != i)
                    r.routes.push_back (send.target);
            for (auto w : listeners)
                if (std::find (r.routes.begin(), r.routes.end(), w) == r.routes.end())
                    r.routes.push_back (w);
        }

        param (i, 0, 0x1FC0, roundClamped (in.volume * 16000.0, 0, 16000));
        param (i, 0, 0x1FC1, roundClamped (in.pan * 6400.0, -6400, 6400));
        param (i, 0, 0x1FC2, roundClamped (in.stereo * 64.0, -64, 64));
        for (int k = 0; k < 3; ++k)
        {
            param (i, 0, 0x1FD0 + k, roundClamped (in.eq[(size_t) k] * 100.0, -1800, 1800));
            const double f = in.eq[(size_t) (3 + k)];
            const double x = f < 10.0 ? 1.0 : (std::min (f, 16000.0) - 10.0) / 159.9 + 1.0;
            param (i, 0, 0x1FD8 + k, roundClamped (std::log (x) * 65536.0 / std::log (101.0), 0, 65536));
            param (i, 0, 0x1FE0 + k, roundClamped (in.eq[(size_t) (6 + k)] * 65536.0, 0, 65536));
        }
        if (i > 0)
        {
            param (i, 0, 0x2000, roundClamped (gainToFader (in.masterLevel) * 16000.0, 0, 16000));
            std::set<int> sendTargets;
            for (const auto& send : in.sends)
                if (send.target > 0 && send.target < n)
                {
                    param (i, 0, 0x2000 + send.target, roundClamped (gainToFader (send.level) * 16000.0, 0, 16000));
                    sendTargets.insert (send.target);
                }
            for (auto w : listeners)
                if (sendTargets.count (w) == 0)
                    param (i, 0, 0x2000 + w, 0);
        }

        int next = 0;
        for (int j = 0; j < (int) in.effects.size(); ++j)
        {
            const auto& slot = in.effects[(size_t) j];
            int p = std::max (slot.row >= 0 ? slot.row : next, next);
            if (p > 9)
                break;
            const auto label = (i == 0 ? std::string ("Master") : "Insert " + std::to_string (i) + (in.name.empty() ? "" : " '" + in.name + "'"))
                               + " slot " + std::to_string (p + 1) + ": ";
            const std::int32_t wrapperFlags = slot.idleBypass ? 352 : 320;
            const char* kindName = describeNativeEffect ((EffectKind) slot.kind).name;
            const std::string displayName = kindName != nullptr ? kindName : "";

            std::string pluginName, reportText;
            std::vector<std::uint8_t> state;
            if (slot.substituteFor.foreign.format != 0)
            {
                pluginName = drp::wrapperPluginName;
                state = wrapperState (slot.substituteFor.foreign, false, nullptr);
                reportText = slot.substituteFor.foreign.name + " (the original plugin, KELV's substitute left out)";
            }
            else if (slot.kind == (std::uint8_t) EffectKind::plugin)
            {
                std::optional<ForeignPlugin> foreign;
                bool fromOptions = false;
                if (slot.plugin.foreign.format != 0)
                    foreign = slot.plugin.foreign;
                else if (options->foreignFor)
                {
                    foreign = options->foreignFor (slot.plugin);
                    fromOptions = foreign.has_value();
                }
                if (foreign)
                {
                    pluginName = drp::wrapperPluginName;
                    state = wrapperState (*foreign, false, fromOptions ? &slot.plugin : nullptr);
                    reportText = foreign->name + " (Rurodi Wrapper)";
                }
            }
            else if (! slot.drOrigin.name.empty() && slot.drOrigin.print == slotPrint (slot))
            {
                pluginName = slot.drOrigin.name;
                state = slot.drOrigin.state;
                reportText = pluginName;
            }
            else if (slot.kind == (std::uint8_t) EffectKind::limiter && (i == 0 || options->kelvOnly == KelvOnly::nearestDrPlugin))
            {
                pluginName = "Rurodi Limiter";
                state = defaultLimiterState();
                written->substituted.push_back (label + displayName + " \xe2\x86\x92 Rurodi Limiter (DR's defaults)");
            }

            if (! pluginName.empty())
            {
                if (! reportText.empty())
                    written->exact.push_back (label + reportText);
                slotPositions[{ i, j }] = p;
                slotPluginNames[{ i, j }] = pluginName;
                param (i, p, 0x1F00, slot.on ? 1 : 0);
                param (i, p, 0x1F01, roundClamped (slot.mix * 12800.0, 0, 12800));
                r.slots.push_back ({ p, pluginName, std::move (state), wrapperFlags });
                next = p + 1;
            }
            else
            {
                const bool standsInForNothing = slot.substituteFor.id.empty() && slot.substituteFor.foreign.format == 0;
                if (slot.on && (! song->substitutesBypassed || standsInForNothing))
                    written->dropped.push_back (label + displayName + " (KELV only)");
            }
        }
        project.inserts.push_back (std::move (r));
    }
    written->exact.push_back ("Mixer: " + std::to_string (n) + " tracks (names, colours, routes, sends, levels, EQ)");
}
} // namespace kelv::drpexport::detail
