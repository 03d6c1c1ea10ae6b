// Presses, drags, wheel and hints of the mixer strips; every change goes through the engine.
#include "ui/mixer/MixerStrips.h"

#include "app/Translation.h"
#include "engine/AudioEngine.h"
#include "model/Song.h"
#include "model/ValueLaws.h"
#include "ui/hints/HintBar.h"
#include "ui/mixer/MixerInput.h"
#include "ui/mainwindow/UiOptions.h"
#include "ui/widgets/ValueTip.h"
#include "ui/workspace/ValueText.h"

#include <algorithm>
#include <cmath>

namespace kelv
{
namespace
{
bool isValuePart (int part)
{
    return part == MixerStrips::Pan || part == MixerStrips::Stereo || part == MixerStrips::Fader || part == MixerStrips::Send;
}

ui::ValueSpec stereoSpec (const juce::String& name)
{
    ui::ValueSpec spec;
    spec.name = name;
    spec.min = -1.0;
    spec.max = 1.0;
    spec.dragPixels = 150.0;
    spec.toText = [] (double v) {
        const auto n = (juce::int64) std::lround (std::abs (v) * 100.0);
        if (n == 0)
            return tr ("Normal width");
        if (v > 0.0 && n >= 100)
            return tr ("Mono");
        return trArgs (v < 0.0 ? "{0}% wider" : "{0}% narrower", { juce::String (n) });
    };
    spec.fromText = [] (const juce::String& typed) -> std::optional<double> {
        const auto text = typed.trim().toLowerCase();
        if (text == "mono")
            return 1.0;
        if (text.startsWith ("n") && ! text.containsAnyOf ("0123456789"))
            return 0.0;
        auto number = text.retainCharacters ("+-0123456789.,").replaceCharacter (',', '.');
        if (number.isEmpty() || ! number.containsAnyOf ("0123456789"))
            return std::nullopt;
        double v = number.getDoubleValue() / 100.0;
        if (text.contains ("wid") || text.contains ("larg"))
            v = -std::abs (v);
        return v;
    };
    return spec;
}
} // namespace

ui::ValueSpec MixerStrips::specFor (Part part, int i) const
{
    const auto& song = engine.getSong();
    const int n = (int) song.mixer.size();
    const juce::String name = i >= 0 && i < n ? juce::String::fromUTF8 (song.mixer[(size_t) i].name.c_str()) : juce::String();
    AutomationTarget target;
    target.a = i;
    ui::ValueSpec spec;
    switch (part)
    {
        case Fader:
        {
            spec = ui::faderSpec (name + " - " + tr ("Volume"), 0.8);
            const auto r = rows();
            spec.dragPixels = std::max (60, r.faderBottom - r.faderTop);
            target.type = AutomationTarget::mixerVolume;
            spec.target = target;
            break;
        }
        case Pan:
            spec = ui::panSpec (name + " - " + tr ("Pan"));
            spec.dragPixels = 150.0;
            target.type = AutomationTarget::mixerPan;
            spec.target = target;
            break;
        case Stereo: spec = stereoSpec (name + " - " + tr ("Stereo separation")); break;
        case Send:
        {
            const juce::String from = current >= 0 && current < n ? juce::String::fromUTF8 (song.mixer[(size_t) current].name.c_str()) : juce::String();
            spec = ui::faderSpec (i == 0 ? tr ("Level to Master") : from + juce::String::fromUTF8 (" \xe2\x86\x92 ") + name + " - " + tr ("Send level"), 0.8);
            spec.dragPixels = 120.0;
            target.type = AutomationTarget::mixerSend;
            target.a = current;
            target.b = i;
            spec.target = target;
            break;
        }
        default: break;
    }
    return spec;
}

double MixerStrips::valueOf (Part part, int i) const
{
    const auto& song = engine.getSong();
    if (i < 0 || i >= (int) song.mixer.size())
        return 0.0;
    const auto& ins = song.mixer[(size_t) i];
    switch (part)
    {
        case Pan: return ins.pan;
        case Stereo: return ins.stereo;
        case Send: return gainToFader (song.sendLevel (current, i));
        default: return ins.volume;
    }
}

void MixerStrips::setValue (Part part, int i, double value)
{
    if (i < 0 || i >= insertCount() || ! isValuePart (part))
        return;
    const float v = (float) value;
    if (part == Send)
    {
        engine.edit ([from = current, i, v] (Song& s) { s.setSendLevel (from, i, faderToGain (v)); }, true);
        return;
    }
    if (part == Stereo)
    {
        engine.editMerged ([i, v] (Song& s) { s.mixer[(size_t) i].stereo = std::clamp (v, -1.0f, 1.0f); }, true);
        return;
    }
    const bool isPan = part == Pan;
    const float lo = isPan ? -1.0f : 0.0f;
    std::vector<GroupValue> group;
    if (i == dragInsert && part == dragPart)
        group = dragGroup;
    const float delta = v - dragStartValue;
    engine.editMerged (
        [i, v, isPan, lo, group, delta] (Song& s) {
            auto field = [isPan] (Insert& ins) -> float& { return isPan ? ins.pan : ins.volume; };
            field (s.mixer[(size_t) i]) = std::clamp (v, lo, 1.0f);
            for (const auto& g : group)
                if (g.insert >= 0 && g.insert < (int) s.mixer.size())
                    field (s.mixer[(size_t) g.insert]) = std::clamp (g.startValue + delta, lo, 1.0f);
        },
        true);
}

void MixerStrips::soloExclusive (int a)
{
    if (a <= 0 || a >= insertCount())
        return;
    engine.edit (
        [a] (Song& s) {
            bool othersSoloed = false;
            for (int i = 1; i < (int) s.mixer.size(); ++i)
                othersSoloed = othersSoloed || (i != a && s.mixer[(size_t) i].solo);
            const bool clearAll = s.mixer[(size_t) a].solo && ! othersSoloed;
            for (int i = 1; i < (int) s.mixer.size(); ++i)
                s.mixer[(size_t) i].solo = ! clearAll && i == a;
        },
        true);
}

void MixerStrips::showValueTip (Part part, int i, bool flash)
{
    const auto spec = specFor (part, i);
    const double value = valueOf (part, i);
    const auto text = ui::formatValue (spec, value);
    ui::setTransientHint (ui::valueHint (spec, value, {}), 1200);
    if (! isShowing())
        return;
    if (flash)
        ui::flashValueTip (*this, controlBounds (part, i), text);
    else
        ui::showValueTip (*this, controlBounds (part, i), text);
}

void MixerStrips::mouseDown (const juce::MouseEvent& e)
{
    const int i = insertAt (e.x);
    if (i < 0)
        return;
    movingInsert = -1;
    moving = false;
    const auto& song = engine.getSong();
    const int n = (int) song.mixer.size();
    const auto part = partAt (i, e.getPosition());
    const auto& mods = e.mods;
    const bool right = mods.isPopupMenu();
    const bool ctrl = mods.isCtrlDown() || mods.isCommandDown();

    if (part == Meter && ! right && i < n)
    {
        for (int k = 0; k < 2; ++k)
            if ((size_t) (2 * i + k) < meters.size())
            {
                auto& m = meters[(size_t) (2 * i + k)];
                m.clipped = false;
                m.peakHold = m.level;
                m.holdTicks = 0;
            }
        repaint (meterBounds (i).expanded (1));
    }
    if ((part == Header || part == Body || part == Meter) && ! right && i > 0 && i < n)
    {
        if (mods.isShiftDown() && ! ctrl)
        {
            std::vector<int> range;
            for (int k = std::min (i, current); k <= std::max (i, current); ++k)
                range.push_back (k);
            setSelection (range, i);
            return;
        }
        if (ctrl)
        {
            rangeAnchor = i;
            if (mods.isShiftDown())
            {
                rangeAdds = ! std::binary_search (selection.begin(), selection.end(), i);
                rangeSnapshot = selection;
            }
            else
            {
                rangeAdds = true;
                rangeSnapshot.clear();
            }
            extendRange (i);
            return;
        }
    }
    if (part == Mute && (right || ctrl))
    {
        soloExclusive (i);
        return;
    }
    if (part == Route && right)
    {
        makeSendMenu (i).showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this).withMousePosition());
        return;
    }
    if (part == Route && ctrl && ! right)
    {
        routeSelection (i, mods.isShiftDown() ? mixerops::RouteKind::SidechainOnly : mixerops::RouteKind::RouteOnly);
        return;
    }
    if (part == Route && mods.isShiftDown() && ! right)
    {
        routeSelection (i, mixerops::RouteKind::Sidechain);
        return;
    }
    if (part == Route && ! right)
    {
        const bool wasRouted = song.insertRoutesTo (current, i);
        engine.edit ([sources = selection, i, wasRouted] (Song& s) { s.routeInsertsTo (sources, i, ! wasRouted); }, true);
        if (! wasRouted && engine.getSong().insertRoutesTo (current, i))
        {
            dragPart = Send;
            dragInsert = i;
            valueDrag.begin (e, 0.8);
        }
        return;
    }
    if (part == Send)
    {
        if (ui::isResetClick (e))
        {
            setValue (Send, i, 0.8);
            showValueTip (Send, i, true);
        }
        else if (right)
            makeSendValueMenu (i).showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this).withMousePosition());
        else
        {
            dragPart = Send;
            dragInsert = i;
            valueDrag.begin (e, valueOf (Send, i));
            showValueTip (Send, i, false);
        }
        return;
    }
    if (part == AddInsert)
    {
        if (right)
            makeAddSlotMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this).withMousePosition());
        else
        {
            // with only used inserts shown, the first free one is revealed before a new one is made
            const int free = song.firstFreeInsert();
            if (viewOptions().mixerUsedOnly.load() && free > 0 && free < (int) hidden.size() && hidden[(size_t) free])
            {
                forcedVisible.insert (free);
                syncWithSong();
                selectInsert (free);
                return;
            }
            engine.edit (
                [] (Song& s) {
                    if (s.mixer.empty())
                        s.mixer = makeMixerInserts (0);
                    if (s.mixer.size() > 500)
                        return;
                    Insert ins;
                    ins.name = defaultInsertName ((int) s.mixer.size());
                    s.mixer.push_back (ins);
                },
                true);
            const int count = insertCount();
            if (count > n)
            {
                forcedVisible.insert (count - 1);
                syncWithSong();
                selectInsert (count - 1);
            }
        }
        return;
    }
    if (part == Arm)
    {
        if (right)
            mixerinput::chooseRecordTo (engine, i);
        else
            armInsertToggle (engine, i);
        repaintInsert (i);
        return;
    }
    if (part == InputMeter)
    {
        mixerinput::showMenu (engine, i, this, {});
        return;
    }

    if (i >= n)
        return;
    if (! std::binary_search (selection.begin(), selection.end(), i))
        setSelection ({ i }, i);
    else if (current != i)
        setSelection (selection, i);

    if (part == Pan || part == Stereo || part == Fader)
    {
        if (right)
        {
            ui::showValueMenu (*this, part == Stereo ? nullptr : &engine, specFor (part, i), valueOf (part, i),
                               [this, part, i] (double v) { setValue (part, i, v); });
            return;
        }
        if (ui::isResetClick (e))
        {
            setValue (part, i, part == Fader ? 0.8 : 0.0);
            showValueTip (part, i, true);
            return;
        }
    }
    if (right)
    {
        showTrackMenu (i);
        return;
    }

    switch (part)
    {
        case Fader:
        case Pan:
        case Stereo:
        {
            dragPart = part;
            dragInsert = i;
            dragValue = (float) valueOf (part, i);
            if (part == Fader && ! ctrl)
            {
                const auto f = faderBounds (i);
                const float capY = (float) f.getBottom() - dragValue * (float) f.getHeight();
                if (std::abs ((float) e.y - capY) > 9.0f && f.getHeight() > 0)
                {
                    dragValue = std::clamp ((float) (f.getBottom() - e.y) / (float) f.getHeight(), 0.0f, 1.0f);
                    engine.edit ([i, v = dragValue] (Song& s) { s.mixer[(size_t) i].volume = v; }, true);
                }
            }
            valueDrag.begin (e, dragValue);
            dragStartValue = dragValue;
            dragGroup.clear();
            if (part != Stereo && selection.size() > 1)
                for (int s : selection)
                    if (s != i)
                        dragGroup.push_back ({ s, (float) valueOf (part, s) });
            showValueTip (part, i, false);
            break;
        }
        case Mute:
            engine.edit ([i] (Song& s) { s.mixer[(size_t) i].muted = ! s.mixer[(size_t) i].muted; }, true);
            break;
        case Solo:
            engine.edit ([i] (Song& s) { s.mixer[(size_t) i].solo = ! s.mixer[(size_t) i].solo; }, true);
            break;
        case Header:
            if (i > 0)
                movingInsert = i;
            break;
        default: break;
    }
}

void MixerStrips::routeSelection (int target, mixerops::RouteKind kind)
{
    int listening = 0;
    engine.edit (
        [sources = selection, target, kind, &listening] (Song& s) {
            s.routeSelectedTo (sources, target, kind);
            if (target >= 0 && target < (int) s.mixer.size())
                for (const auto& slot : s.mixer[(size_t) target].effects)
                    if (std::find (sources.begin(), sources.end(), slot.sidechain) != sources.end())
                        ++listening;
        },
        true);
    const bool sidechain = kind == mixerops::RouteKind::Sidechain || kind == mixerops::RouteKind::SidechainOnly;
    if (target > 0 && sidechain && listening == 0)
        ui::setTransientHint ({ tr ("Sidechain") + ": " + tr ("The link was made; add a compressor to this insert to use it."), {}, false, false },
                              6000);
}

static void removeRouteItem (juce::PopupMenu& menu, AudioEngine& engine, int from, int target)
{
    menu.addItem (target > 0 ? tr ("Remove this send") : tr ("Remove the route to Master"), [&engine, from, target] {
        engine.edit ([from, target] (Song& s) { s.setInsertRoute (from, target, false, 0.0f); }, true);
    });
}

juce::PopupMenu MixerStrips::makeSendMenu (int target)
{
    juce::PopupMenu menu;
    const auto& song = engine.getSong();
    const int n = (int) song.mixer.size();
    const int t = current;
    if (t < 1 || t >= n || target == t || target < 0 || target >= n)
        return menu;
    const auto nameOf = [&song] (int i) { return juce::String::fromUTF8 (song.mixer[(size_t) i].name.c_str()); };
    const auto others = std::count_if (selection.begin(), selection.end(), [target] (int s) { return s != target && s > 0; });
    const auto source = others >= 2 ? trArgs ("{0} selected tracks", { juce::String ((int) others) }) : nameOf (t);
    menu.addSectionHeader (source + juce::String::fromUTF8 (" \xe2\x86\x92 ") + nameOf (target));
    const bool routed = song.insertRoutesTo (t, target);
    const bool possible = routed || song.canRoute (t, target);
    auto route = [this, target] (mixerops::RouteKind kind) { return [this, target, kind] { routeSelection (target, kind); }; };
    menu.addItem (tr ("Route to this track"), possible && ! routed, false, route (mixerops::RouteKind::Route));
    menu.addItem (tr ("Route to this track only"), possible, false, route (mixerops::RouteKind::RouteOnly));
    menu.addSeparator();
    menu.addItem (tr ("Sidechain to this track"), target > 0 && possible, false, route (mixerops::RouteKind::Sidechain));
    menu.addItem (tr ("Sidechain to this track only"), target > 0 && possible, false, route (mixerops::RouteKind::SidechainOnly));
    if (routed)
    {
        menu.addSeparator();
        removeRouteItem (menu, engine, t, target);
    }
    return menu;
}

juce::PopupMenu MixerStrips::makeSendValueMenu (int target)
{
    auto spec = specFor (Send, target);
    auto menu = ui::makeValueMenu (*this, &engine, spec, valueOf (Send, target), [this, target] (double v) { setValue (Send, target, v); });
    menu.addSeparator();
    removeRouteItem (menu, engine, current, target);
    return menu;
}

bool MixerStrips::moveSelected (int direction)
{
    auto moved = selection;
    bool done = false;
    engine.editWithPluginStates ([&moved, &done, direction] (Song& s) { done = s.moveInserts (moved, direction); });
    if (! done)
        return false;
    const int n = insertCount();
    setSelection (moved, std::clamp (current + (direction > 0 ? 1 : -1), 1, std::max (1, n - 1)));
    return true;
}

void MixerStrips::mouseDrag (const juce::MouseEvent& e)
{
    if (rangeAnchor >= 1)
    {
        const int t = insertAt (std::clamp (e.x, 0, std::max (getWidth() - 1, 0)));
        if (t >= 0)
            extendRange (t);
        return;
    }
    if (movingInsert < 1)
    {
        if (dragPart != Nothing)
        {
            const auto part = (Part) dragPart;
            const double v = valueDrag.update (e, specFor (part, dragInsert));
            setValue (part, dragInsert, v);
            showValueTip (part, dragInsert, false);
        }
        return;
    }
    if (! moving)
    {
        if (std::abs (e.getDistanceFromDragStartX()) < 6)
            return;
        moving = true;
        setMouseCursor (juce::MouseCursor::LeftRightResizeCursor);
    }
    const int n = insertCount();
    const int t = insertAt (e.x);
    if (t < 1 || t >= n)
        return;
    for (int step = 0; current != t && step < n; ++step)
        if (! moveSelected (t < current ? -1 : 1))
            break;
    movingInsert = current;
    repaint();
}

void MixerStrips::mouseUp (const juce::MouseEvent&)
{
    if (moving)
        setMouseCursor (juce::MouseCursor::NormalCursor);
    if (dragPart != Nothing || moving)
        repaint();
    movingInsert = -1;
    rangeAnchor = -1;
    moving = false;
    rangeSnapshot.clear();
    dragPart = Nothing;
    dragInsert = -1;
    valueDrag.active = false;
    ui::hideValueTip();
}

void MixerStrips::mouseDoubleClick (const juce::MouseEvent& e)
{
    const int t = insertAt (e.x);
    if (t < 0 || t >= insertCount())
        return;
    const auto p = partAt (t, e.getPosition());
    if (! isValuePart (p))
        return;
    setValue (p, t, (p == Fader || p == Send) ? 0.8 : 0.0);
    showValueTip (p, t, true);
}

void MixerStrips::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    const int t = insertAt (e.x);
    const float d = wheel.deltaY != 0.0f ? wheel.deltaY : -wheel.deltaX;
    if (t > 0 && t < insertCount() && e.mods.isShiftDown())
    {
        const auto p = partAt (t, e.getPosition());
        if (p == Header || p == Body)
        {
            if (! std::binary_search (selection.begin(), selection.end(), t))
                setSelection ({ t }, t);
            moveSelected (d > 0 ? -1 : 1);
            return;
        }
    }
    if (t >= 0 && t < insertCount() && ! ui::recentlyScrolled())
    {
        const auto p = partAt (t, e.getPosition());
        if (isValuePart (p))
        {
            const double value = p == Send ? (double) gainToFader (engine.getSong().sendLevel (current, t)) : valueOf (p, t);
            if (auto next = ui::wheelValue (value, e, wheel, specFor (p, t)); next && *next != value)
            {
                setValue (p, t, *next);
                showValueTip (p, t, true);
            }
            return;
        }
    }
    ui::noteScroll();
    juce::Component::mouseWheelMove (e, wheel);
}

juce::String MixerStrips::armHint (int t) const
{
    const auto& song = engine.getSong();
    juce::String text = tr ("Record arm: Rec + Play records this insert into a Playlist clip  [RMB] record to a file");
    if (t <= 0 || t >= (int) song.mixer.size())
        return text;
    const auto& ins = song.mixer[(size_t) t];
    const char* const sources[] = { "External input only", "External and mixer input", "Post effects", "Post EQ", "Post level and panning", "Post track" };
    auto source = trArgs ("Recording: {0}", { tr (sources[std::min<int> (ins.recordSource, 5)]) });
    if (ins.recordSource != 0 && ins.recordDryToo)
        source << " + " << tr ("dry input");
    text = source + "  " + text;
    if (! ins.recordTo.empty())
        text = trArgs ("Record to: {0}", { juce::File (juce::String::fromUTF8 (ins.recordTo.c_str())).getFileName() }) + "  " + text;
    return text;
}

void MixerStrips::linkSelectedChannels (bool startingFromFocus)
{
    engine.edit ([channels = engine.getSelectedChannels(), t = current, startingFromFocus] (Song& s) {
        s.linkChannelsToInserts (channels, t, startingFromFocus);
    }, true);
}

void MixerStrips::selectChannelsOfCurrent()
{
    const auto channels = engine.getSong().channelsRoutedTo (current);
    if (! channels.empty())
        engine.setChannelSelection (channels, channels.front());
}

ui::Hint MixerStrips::getHint (juce::Point<int> position)
{
    int t = insertAt (position.x);
    auto p = partAt (t, position);
    if (isValuePart (dragPart) && dragInsert >= 0)
    {
        t = dragInsert;
        p = (Part) dragPart;
    }
    const auto& song = engine.getSong();
    const int n = (int) song.mixer.size();
    if (t < 0)
        return {};
    if (t == n)
        return { tr ("Add a mixer insert"), {}, false, false };
    const auto name = juce::String::fromUTF8 (song.mixer[(size_t) t].name.c_str());
    auto T = [&name] (const char* s) { return name + " - " + tr (s); };
    // channels routed here and the manual latency, after the selection texts
    juce::String extra;
    {
        juce::StringArray channels;
        for (const auto& c : song.channels)
            if (std::clamp<int> (c.mixer, 0, n - 1) == t)
                channels.add (juce::String::fromUTF8 (c.name.c_str()));
        if (! channels.isEmpty())
        {
            const int more = channels.size() - 3;
            const auto list = channels.size() <= 6 ? channels.joinIntoString (", ")
                                                   : channels.joinIntoString (", ", 0, 3) + " +" + juce::String (more);
            extra << "   " << trArgs ("Channels: {0}", { list });
        }
        const auto& ins = song.mixer[(size_t) t];
        if (ins.latencyMs != 0.0f)
            extra << "   " << trArgs ("Track latency: {0}", { (ins.latencyMs > 0 ? "+" : "") + juce::String (ins.latencyMs, 2) + " ms" });
        if (ins.latencyBypass == 1 || ins.latencyBypass == 2)
            extra << "   " << tr ("Bypass track latency compensation") << ": " << tr (ins.latencyBypass == 2 ? "When recording or not playing" : "Always");
    }
    switch (p)
    {
        case Pan:
        case Stereo:
        case Fader:
        case Send: return ui::valueHint (specFor (p, t), valueOf (p, t), {});
        case Header:
            if (std::find (engine.getStandInInserts().begin(), engine.getStandInInserts().end(), t) != engine.getStandInInserts().end())
                return { T ("Stand-in: a plugin of this insert is not installed on this PC, a render of its sound plays (the plugins' settings are kept)"),
                         {}, false, true };
            return { T ("[LMB] selects  [Ctrl]+[LMB] or drag across: range  [Ctrl]+[Shift]+[LMB] adds or removes  [LMB] drag sideways reorders  [RMB] insert menu") + extra,
                     {}, false, true };
        case Meter: return { T ("Peak meter (left/right) with peak hold  [LMB] selects the track and clears the clip light"), {}, false, false };
        case Mute: return { T ("Click: mute.  Right-click or Ctrl+click: solo"), {}, false, false };
        case Solo: return { T ("Solo"), {}, false, false };
        case Route:
            return { T ("Route the selected inserts to this one (drag after enabling: level). Ctrl+click: this track only, Shift: sidechain, Ctrl+Shift: sidechain only, right-click: menu"),
                     {}, false, true };
        case InputMeter: return { T ("Input level of this insert's audio input  [LMB] choose the input"), {}, false, true };
        case Arm: return { name + " - " + armHint (t), {}, false, true };
        case AddInsert: return { tr ("Add a mixer insert"), {}, false, false };
        default:
            return { T ("Click selects the insert (Ctrl+click or drag across: range, Ctrl+Shift: add or remove), right-click opens its menu; Alt+Left/Right moves the selection") + extra,
                     {}, false, true };
    }
}
} // namespace kelv
