#include "ui/mixer/TrackLatencyMenu.h"

#include "app/Translation.h"
#include "engine/AudioEngine.h"
#include "engine/RackBridge.h"
#include "engine/samples/TakePlacement.h"
#include "model/Song.h"
#include "ui/widgets/SmallDialogs.h"

#include <algorithm>
#include <cmath>

namespace kelv
{
namespace
{
constexpr double maxLatencyMs = 5000.0;

double rateOf (const AudioEngine& engine)
{
    return std::max (engine.getTransport().sampleRate.load(), 1.0);
}

bool validTrack (const AudioEngine& engine, int t)
{
    return t >= 0 && t < (int) engine.getSong().mixer.size();
}

juce::String signedText (double v, int decimals)
{
    return (v > 0.0 ? "+" : "") + (decimals > 0 ? juce::String (v, decimals) : juce::String ((juce::int64) v));
}

juce::String msText (double ms)
{
    return juce::String (std::abs (ms) < 0.005 ? 0.0 : ms, 2);
}

/** Edits one field of a track's insert in one undo step, when the track still exists. */
void editTrack (AudioEngine& engine, int t, std::function<void (Insert&)> change)
{
    engine.edit ([t, change] (Song& s) {
        if (t >= 0 && t < (int) s.mixer.size())
            change (s.mixer[(size_t) t]);
    }, true);
}
} // namespace

double trackTotalLatencyMs (const AudioEngine& engine, int t)
{
    return rackbridge::insertChainDelay (engine.getShadowRack(), t) * 1000.0 / rateOf (engine);
}

juce::String trackLatencyTitle (const AudioEngine& engine, int t)
{
    if (! validTrack (engine, t) || engine.getSong().mixer[(size_t) t].latencyMs == 0.0f)
        return trArgs ("Track latency: {0}", { tr ("(none)") });
    const auto& ins = engine.getSong().mixer[(size_t) t];
    return trArgs ("Track latency: {0}", { juce::String (signedText (ins.latencyMs, 2) + " ms / " + signedText (takes::insertLatencySamples (ins, rateOf (engine)), 0) + " smp") });
}

void setTrackLatency (AudioEngine& engine, int t, double ms)
{
    editTrack (engine, t, [ms] (Insert& ins) { ins.latencyMs = (float) ms; });
}

juce::PopupMenu trackLatencyMenu (AudioEngine& engine, int t)
{
    juce::PopupMenu menu;
    if (! validTrack (engine, t))
        return menu;
    const auto& song = engine.getSong();
    const auto& ins = song.mixer[(size_t) t];
    const double rate = rateOf (engine);
    const double total = trackTotalLatencyMs (engine, t), manual = ins.latencyMs;
    const double automatic = total - takes::insertLatencySamples (ins, rate) * 1000.0 / rate;
    menu.addSectionHeader (trArgs ("Latency {0} ms (auto {1} ms, manual {2} ms)", { juce::String (total, 2), msText (automatic), juce::String (manual, 2) }));
    menu.addItem (tr ("Reset"), manual != 0.0, false, [&engine, t] {
        if (validTrack (engine, t))
            setTrackLatency (engine, t, 0.0);
    });
    menu.addItem (tr ("Set in ms..."), [&engine, t] { askTrackLatency (engine, t, 0); });
    menu.addItem (tr ("Set in samples..."), [&engine, t] { askTrackLatency (engine, t, 1); });
    menu.addItem (tr ("Set in beats..."), [&engine, t] { askTrackLatency (engine, t, 2); });

    juce::PopupMenu from;
    for (int i = 0; i < (int) song.mixer.size(); ++i)
    {
        const double other = trackTotalLatencyMs (engine, i);
        if (i == t || std::abs (other) < 0.005)
            continue;
        const auto name = i == 0 ? tr ("Master") : juce::String (i) + " " + juce::String::fromUTF8 (song.mixer[(size_t) i].name.c_str());
        from.addItem (name + "  (" + juce::String (other, 2) + " ms)", [&engine, t, i] {
            if (! validTrack (engine, t))
                return;
            const double d = trackTotalLatencyMs (engine, i) + engine.getSong().mixer[(size_t) t].latencyMs - trackTotalLatencyMs (engine, t);
            if (d < 0.0)
            {
                showMessageAsync (juce::MessageBoxIconType::WarningIcon, tr ("Track latency"),
                                                        tr ("The delay introduced by this mixer track is higher than the delay introduced by the source mixer track. Set a make-up latency on the source track instead."));
                return;
            }
            if (std::isfinite (d))
                setTrackLatency (engine, t, std::min (d, maxLatencyMs));
        });
    }
    menu.addSubMenu (tr ("Set from"), from, from.getNumItems() > 0);
    menu.addSeparator();
    menu.addItem (tr ("Compensate for master latency"), ins.outputChannel >= 0, ins.compensateMasterLatency,
                  [&engine, t] { editTrack (engine, t, [] (Insert& i) { i.compensateMasterLatency = ! i.compensateMasterLatency; }); });
    if (t > 0)
    {
        menu.addSectionHeader (tr ("Bypass track latency compensation"));
        const char* const modes[] = { "Never", "Always", "When recording or not playing" };
        for (int mode = 0; mode < 3; ++mode)
            menu.addItem (tr (modes[mode]), true, ins.latencyBypass == mode,
                          [&engine, t, mode] { editTrack (engine, t, [mode] (Insert& i) { i.latencyBypass = (std::uint8_t) mode; }); });
    }
    return menu;
}

bool applyTypedLatency (AudioEngine& engine, int t, int unit, const juce::String& typed)
{
    const auto text = typed.trim().replace (",", ".");
    if (! text.containsAnyOf ("0123456789") || ! validTrack (engine, t))
        return false;
    double x = text.getDoubleValue();
    if (unit == 1)
        x = x * 1000.0 / rateOf (engine);
    else if (unit == 2)
        x = x * 60000.0 / std::max (engine.getSong().bpm, 1.0);
    if (! std::isfinite (x))
        return false;
    setTrackLatency (engine, t, std::clamp (x, -maxLatencyMs, maxLatencyMs));
    return true;
}

void askTrackLatency (AudioEngine& engine, int t, int unit)
{
    if (! validTrack (engine, t))
        return;
    unit = std::clamp (unit, 0, 2);
    const auto& ins = engine.getSong().mixer[(size_t) t];
    const double rate = rateOf (engine), bpm = std::max (engine.getSong().bpm, 1.0);
    const juce::String initial = unit == 1 ? juce::String (takes::insertLatencySamples (ins, rate))
                                           : (unit == 2 ? juce::String (bpm * ins.latencyMs / 60000.0, 6) : juce::String (ins.latencyMs, 2));
    auto* window = new juce::AlertWindow (tr ("Track latency"),
                                          tr ("Positive: the other tracks wait for this one (it plays earlier). Negative: this track is delayed."),
                                          juce::MessageBoxIconType::NoIcon);
    const char* const labels[] = { "Latency (ms)", "Latency (samples)", "Latency (beats)" };
    window->addTextEditor ("v", initial, tr (labels[unit]));
    window->addButton (tr ("OK"), 1, juce::KeyPress (juce::KeyPress::returnKey));
    window->addButton (tr ("Cancel"), 0, juce::KeyPress (juce::KeyPress::escapeKey));
    window->enterModalState (true, juce::ModalCallbackFunction::create ([window, &engine, t, unit] (int result) {
        if (result == 1)
            applyTypedLatency (engine, t, unit, window->getTextEditorContents ("v"));
    }), true);
}
} // namespace kelv
