// Mouse gestures, row controls and hints of the channel deck.
#include "ui/channeldeck/ChannelDeckComponent.h"

#include "app/Translation.h"
#include "engine/AudioEngine.h"
#include "model/edit/ChannelLoops.h"
#include "model/edit/PatternOps.h"
#include "ui/hints/HintBar.h"
#include "ui/widgets/MenuHeader.h"
#include "ui/widgets/ValueTip.h"
#include "ui/workspace/ValueText.h"

#include <algorithm>
#include <cmath>

namespace kelv
{
namespace
{

juce::String nameOf (const Song& song, int channel)
{
    return validChannel (song, channel) ? juce::String::fromUTF8 (song.channels[(size_t) channel].name.c_str()) : juce::String();
}

/** The display name of a channel's kind in the name button's hint. */
juce::String kindDisplayName (const ChannelDef& c)
{
    static const char* const names[] = { "Kick", "Snare", "Hat", "Clap", "Synth", "Sampler", "Audio clip", "Plugin",
                                         "Envelope Controller", "Reroza", "Rididod", "VurAduv", "ZiruRedid Live",
                                         "Zadodezo", "Ziveda", "Vozude", "RUR", "Divuriru", "Zare", "VivuRirer",
                                         "Rurodi RI10", "Zivero", "DazOvuv", "Zevev Avez", "DizaVuzu", "Diziz Edazevave",
                                         "3d Oda", "Dodarar", "Darazadevo Zide", "RedIzivo", "Vida", "Zavuvov!", "ZevaDez",
                                         "Zezad", "RO Reve", "Rurodi Zizuzuroza", "Rezuvir", "DO Vidori", "Rurodi Dance",
                                         "VeroWave", "MIDI Out", "Patcher", "Tavlen Soundfont", "Layer", "Dashboard",
                                         "Voltage Controller", "NFX", "Rurodi Video Player", "Dareri Zor",
                                         "Vora Zerezediv" };
    const int kind = c.instrument;
    if (kind == 7 && ! c.plugin.name.empty())
        return juce::String::fromUTF8 (c.plugin.name.c_str());
    if (kind < 0 || kind >= (int) std::size (names))
        return "?";
    const bool translated = kind <= 8 || kind == 40 || kind == 43;
    return translated ? tr (names[kind]) : juce::String (names[kind]);
}

int stepAt (int x, int limit)
{
    if (x < 267)
        return -1;
    const int s = (x - 288) / ChannelDeckComponent::stepPitch;
    return s < limit ? s : -1;
}
} // namespace

//==============================================================================
ui::ValueSpec ChannelDeckComponent::specFor (Area area, int channel) const
{
    const auto& song = engine.getSong();
    const auto prefix = validChannel (song, channel) ? nameOf (song, channel) + " - " : juce::String (" - ");
    if (area == Area::Volume)
    {
        auto spec = ui::percentSpec (prefix + tr ("Volume"), 0.78);
        spec.target = AutomationTarget { AutomationTarget::channelVolume, channel, 0, 0 };
        return spec;
    }
    if (area == Area::Pan)
    {
        auto spec = ui::panSpec (prefix + tr ("Pan"));
        spec.target = AutomationTarget { AutomationTarget::channelPan, channel, 0, 0 };
        return spec;
    }
    ui::ValueSpec spec;
    spec.name = prefix + tr ("Target mixer track");
    spec.min = 0.0;
    spec.max = Song::maxInserts;
    spec.defaultValue = 0.0;
    spec.toText = [] (double v) {
        return v < 0.5 ? tr ("Master") : trArgs ("Insert {0}", { juce::String ((int) std::lround (v)) });
    };
    spec.fromText = [] (const juce::String& text) -> std::optional<double> {
        const auto t = text.trim();
        if (t.startsWithIgnoreCase ("m"))
            return 0.0;
        const auto digits = t.retainCharacters ("0123456789");
        if (digits.isEmpty())
            return std::nullopt;
        return digits.getDoubleValue();
    };
    return ui::steppedSpec (spec);
}

double ChannelDeckComponent::controlValue (Area area, int channel) const
{
    const auto& song = engine.getSong();
    if (! validChannel (song, channel))
        return 0.0;
    const auto& c = song.channels[(size_t) channel];
    return area == Area::Volume ? c.volume : area == Area::Pan ? c.pan : (double) c.mixer;
}

void ChannelDeckComponent::setValue (Area area, int channel, double value)
{
    const auto& song = engine.getSong();
    if (! validChannel (song, channel))
        return;
    if (area == Area::Volume || area == Area::Pan)
    {
        const bool volume = area == Area::Volume;
        engine.editMerged ([channel, value, volume] (Song& s) {
            if (channel < (int) s.channels.size())
                (volume ? s.channels[(size_t) channel].volume : s.channels[(size_t) channel].pan) = (float) value;
        }, true);
    }
    else if (area == Area::Insert)
    {
        const int insert = (int) std::lround (value);
        if (song.channels[(size_t) channel].mixer == insert)
            return;
        engine.edit ([channel, insert] (Song& s) { s.setChannelInsert (channel, insert); }, true);
    }
}

juce::Rectangle<int> ChannelDeckComponent::controlRect (Area area, int channel) const
{
    switch (area)
    {
        case Area::Pan: return { 26, rowTop (channel), 28, 30 };
        case Area::Volume: return { 54, rowTop (channel), 28, 30 };
        case Area::Insert: return { 83, rowTop (channel) + 7, 27, 16 };
        case Area::Lane: return { 288 + stepPitch * std::max (0, hoverStep), laneRect().getY() + 6, stepPitch, 60 };
        default: return {};
    }
}

void ChannelDeckComponent::showControlTip (Area area, int channel, bool flash)
{
    if (! validChannel (engine.getSong(), channel))
        return;
    const auto spec = specFor (area, channel);
    const double value = controlValue (area, channel);
    const auto text = ui::formatValue (spec, value);
    ui::setTransientHint (ui::valueHint (spec, value, ui::knobHint()), 1200);
    auto rect = controlRect (area, channel);
    if (area != Area::Lane)
        rect = rect.translated (scrollX, 0);
    if (flash)
        ui::flashValueTip (*this, rect, text);
    else
        ui::showValueTip (*this, rect, text);
}

void ChannelDeckComponent::setHover (Area area, int channel, int step)
{
    if (area == hoverRegion && channel == hoverChannel && step == hoverStep)
        return;
    repaintRegion (hoverRegion, hoverChannel);
    hoverRegion = area;
    hoverChannel = channel;
    hoverStep = step;
    repaintRegion (hoverRegion, hoverChannel);
}

juce::PopupMenu ChannelDeckComponent::makeValueMenu (Area area, int channel)
{
    juce::PopupMenu menu;
    const auto spec = specFor (area, channel);
    const double value = controlValue (area, channel);
    menu.addSectionHeader (spec.name + ": " + ui::formatValue (spec, value));
    juce::Component::SafePointer<ChannelDeckComponent> safe (this);
    ui::addValueItems (menu, *this, &engine, spec, value, [safe, area, channel] (double v) {
        if (safe != nullptr)
            safe->setValue (area, channel, v);
    });
    if (area == Area::Insert)
    {
        menu.addSeparator();
        menu.addItem (tr ("Next free insert"), [safe, channel] {
            if (safe != nullptr && validChannel (safe->engine.getSong(), channel))
                safe->engine.edit ([channel] (Song& s) {
                    if (channel < (int) s.channels.size())
                        s.channels[(size_t) channel].mixer = s.claimFreeInsert();
                }, true);
        });
        menu.addItem (tr ("Send the selected channels to free inserts") + "\tCtrl+L", [safe] {
            if (safe != nullptr)
                safe->sendSelectedToInserts();
        });
        if (onShowInsert)
            menu.addItem (tr ("Show this insert in the Mixer"), [safe, channel] {
                if (safe != nullptr && safe->onShowInsert && validChannel (safe->engine.getSong(), channel))
                    safe->onShowInsert (safe->engine.getSong().channels[(size_t) channel].mixer);
            });
    }
    return menu;
}

//==============================================================================
void ChannelDeckComponent::mouseMove (const juce::MouseEvent& e)
{
    int channel = -1;
    const auto area = hitTest (e.x, e.y, channel);
    int step = -1;
    if (area == Area::Step)
        step = stepAt (e.x, shownStepCount());
    else if (area == Area::Lane)
        step = stepAt (e.x, stepCount());
    setHover (area, channel, step);
}

void ChannelDeckComponent::mouseExit (const juce::MouseEvent&) { setHover (Area::None, -1, -1); }

void ChannelDeckComponent::mouseDown (const juce::MouseEvent& e)
{
    int channel = -1;
    const auto area = hitTest (e.x, e.y, channel);
    const auto& mods = e.mods;
    switch (area)
    {
        case Area::None: return;
        case Area::Mute:
            if (mods.isCtrlDown() || mods.isRightButtonDown())
                solo (channel);
            else
                toggleMute (channel);
            return;
        case Area::Pan:
        case Area::Volume:
        case Area::Insert:
            if (mods.isRightButtonDown())
            {
                makeValueMenu (area, channel).showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this));
            }
            else if (ui::isResetClick (e))
            {
                setValue (area, channel, specFor (area, channel).defaultValue);
                showControlTip (area, channel, true);
            }
            else
            {
                knobDragRegion = area;
                knobDragChannel = channel;
                knobDrag.begin (e, controlValue (area, channel));
                showControlTip (area, channel, false);
                repaint();
            }
            return;
        case Area::Name:
            if (mods.isRightButtonDown())
            {
                if (! isSelected (channel))
                    selectByClick (channel, {});
                else
                {
                    engine.setChannelSelection (engine.getSelectedChannels(), channel);
                    repaint();
                }
                showChannelMenu (channel);
            }
            else if (mods.isShiftDown())
            {
                selectByClick (channel, mods);
            }
            else
            {
                const auto& selection = engine.getSelectedChannels();
                if (! (selection.size() == 1 && selection.front() == channel && engine.getFocusedChannel() == channel))
                {
                    anchorChannel = channel;
                    setSelection ({ channel }, channel);
                }
                if (mods.isCtrlDown())
                {
                    audition.play (channel, 60, 0.8f, 0);
                }
                else
                {
                    pressedNameChannel = channel;
                    nameDragged = false;
                    pressedWithAlt = mods.isAltDown();
                    pressY = (float) e.y;
                }
            }
            return;
        case Area::Select:
            selectByClick (channel, mods);
            if (mods.isRightButtonDown())
            {
                selectDragAnchor = channel;
                selectDragAdds = true;
                selectionAtDragStart = engine.getSelectedChannels();
            }
            else if (! mods.isShiftDown() && ! mods.isCtrlDown())
            {
                selectDragAnchor = channel;
                selectDragAdds = false;
            }
            return;
        case Area::Step: pressStep (e, channel); return;
        case Area::AddChannel: showAddChannelMenu (-1); return;
        case Area::LaneChooser:
        case Area::Lane: pressLane (e, area); return;
        case Area::LoopBox: pressLoopBox (e, channel); return;
    }
}

void ChannelDeckComponent::mouseDrag (const juce::MouseEvent& e)
{
    const int count = (int) engine.getSong().channels.size();
    if (loopDragChannel >= 0)
    {
        dragLoopBox (e);
        return;
    }
    if (knobDragRegion != Area::None && knobDrag.active)
    {
        const double value = knobDrag.update (e, specFor (knobDragRegion, knobDragChannel));
        setValue (knobDragRegion, knobDragChannel, value);
        showControlTip (knobDragRegion, knobDragChannel, false);
        return;
    }
    if (laneDragStep >= 0)
    {
        dragLane (e);
        return;
    }
    if (pressedNameChannel >= 0)
    {
        if (nameDragged || std::abs ((float) e.y - pressY) >= 4.0f)
        {
            nameDragged = true;
            setMouseCursor (juce::MouseCursor::UpDownResizeCursor);
            const int target = std::clamp (rowAt (e.y), 0, std::max (0, count - 1));
            for (int moves = 0; moves < count && engine.getFocusedChannel() != target; ++moves)
                if (! moveSelected (target < engine.getFocusedChannel() ? -1 : 1))
                    break;
        }
        return;
    }
    if (selectDragAnchor >= 0)
    {
        const int target = std::clamp (rowAt (e.y), 0, std::max (0, count - 1));
        std::vector<int> range;
        for (int i = std::min (target, selectDragAnchor); i <= std::max (target, selectDragAnchor); ++i)
            range.push_back (i);
        if (selectDragAdds)
        {
            range.insert (range.end(), selectionAtDragStart.begin(), selectionAtDragStart.end());
            std::sort (range.begin(), range.end());
            range.erase (std::unique (range.begin(), range.end()), range.end());
        }
        else
        {
            anchorChannel = selectDragAnchor;
        }
        if (range != engine.getSelectedChannels())
            setSelection (range, target);
        return;
    }
    if (paintMode != 0)
        applyPaint (e);
}

void ChannelDeckComponent::mouseUp (const juce::MouseEvent& e)
{
    audition.stopAll();
    if (pressedNameChannel >= 0 && ! nameDragged && e.mouseWasClicked())
        toggleChannelEditor (pressedNameChannel, pressedWithAlt);
    if (nameDragged)
        setMouseCursor (juce::MouseCursor::NormalCursor);
    pressedNameChannel = -1;
    nameDragged = false;
    if (loopDragChannel >= 0)
    {
        loopDragChannel = -1;
        repaint();
    }
    selectDragAnchor = -1;
    selectionAtDragStart.clear();
    ui::hideValueTip();
    ui::clearTransientHint();
    paintMode = 0;
    laneDragStep = -1;
    if (knobDragRegion != Area::None)
        repaint();
    knobDragRegion = Area::None;
    knobDrag.active = false;
}

void ChannelDeckComponent::mouseDoubleClick (const juce::MouseEvent& e)
{
    int channel = -1;
    const auto area = hitTest (e.x, e.y, channel);
    if (area == Area::Pan || area == Area::Volume)
    {
        setValue (area, channel, specFor (area, channel).defaultValue);
        showControlTip (area, channel, true);
    }
    else if (area == Area::Insert)
    {
        if (onShowInsert)
            onShowInsert (engine.getSong().channels[(size_t) channel].mixer);
        else
            engine.edit ([channel] (Song& s) {
                if (channel < (int) s.channels.size())
                    s.channels[(size_t) channel].mixer = s.claimFreeInsert();
            }, true);
    }
    else if (area == Area::Select && ! e.mods.isRightButtonDown())
    {
        selectAll();
    }
    else if (area == Area::LoopBox && ! e.mods.isRightButtonDown())
    {
        setLoopPoint (channel, -3);
    }
}

void ChannelDeckComponent::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    int channel = -1;
    const auto area = hitTest (e.x, e.y, channel);
    if (area == Area::Pan || area == Area::Volume || area == Area::Insert)
    {
        const auto spec = specFor (area, channel);
        if (const auto v = ui::wheelValue (controlValue (area, channel), e, wheel, spec))
        {
            setValue (area, channel, *v);
            showControlTip (area, channel, true);
        }
        return;
    }
    if (area == Area::LoopBox)
    {
        wheelLoopBox (channel, wheel);
        return;
    }
    if ((area == Area::Name || area == Area::Select) && e.mods.isShiftDown())
    {
        const float d = wheel.deltaY != 0.0f ? wheel.deltaY : -wheel.deltaX;
        engine.setChannelSelection ({ channel }, channel);
        repaint();
        moveSelected (d > 0.0f ? -1 : 1);
        return;
    }
    juce::Component::mouseWheelMove (e, wheel);
}

//==============================================================================
ui::Hint ChannelDeckComponent::getHint (juce::Point<int> position)
{
    ui::Hint hint;
    int channel = -1;
    const auto area = hitTest (position.x, position.y, channel);
    const auto& song = engine.getSong();
    const auto name = nameOf (song, channel);
    const auto withName = [&] (const juce::String& text) { return name + " - " + text; };
    const auto positionText = [&] {
        return hoverStep >= 0 ? juce::String (formatPosition ((std::int64_t) hoverStep * Song::ticksPerStep, song.beatsPerBar))
                              : juce::String();
    };

    switch (area)
    {
        case Area::Pan:
        case Area::Volume:
        case Area::Insert:
        {
            if (! validChannel (song, channel))
                break;
            const bool dragging = knobDrag.active && knobDragRegion != Area::None;
            const auto shownArea = dragging ? knobDragRegion : area;
            const int shownChannel = dragging ? knobDragChannel : channel;
            const auto usage = shownArea == Area::Insert
                                   ? tr ("[LMB] drag or [Wheel] routes  [2xLMB] show in the Mixer  [RMB] next free insert")
                                   : ui::knobHint();
            hint = ui::valueHint (specFor (shownArea, shownChannel), controlValue (shownArea, shownChannel), usage);
            hint.automatable = shownArea != Area::Insert;
            hint.hasMenu = true;
            break;
        }
        case Area::Mute: hint.text = withName (tr ("Click: mute.  Ctrl+click or right-click: solo")); break;
        case Area::Name:
        {
            if (! validChannel (song, channel))
                break;
            const auto& c = song.channels[(size_t) channel];
            const auto& standIns = engine.getStandInChannels();
            if (std::find (standIns.begin(), standIns.end(), channel) != standIns.end())
            {
                hint.text = withName (tr ("Stand-in: its plugin is not installed on this PC, a render of this part plays (the plugin's settings are kept)"));
            }
            else
            {
                auto text = tr ("[LMB] open/close the editor  [Alt]+[LMB] keep others open  [Ctrl]+[LMB] audition  [LMB] drag up/down reorders  [RMB] channel menu");
                if (c.instrument == 5 || c.instrument == 6)
                    text << "  " << tr ("(pitch: [RMB] \xe2\x80\xba Pitch...)");
                if (! c.receiveFrom.empty())
                    text << "  " << trArgs ("(locked: receives the notes of {0})", { juce::String::fromUTF8 (c.receiveFrom.c_str()) });
                hint.text = withName (text);
            }
            hint.value = kindDisplayName (c);
            hint.hasMenu = true;
            break;
        }
        case Area::Select:
            hint.text = withName (tr ("Select: [LMB] one  [Ctrl]+[LMB] or [RMB] add/remove  [Shift]+[LMB] range  [LMB] drag range  [RMB] drag adds  [2xLMB] all  [Alt]+[Up]/[Down] moves the selection"));
            break;
        case Area::Step:
        {
            const int loop = loopSteps (channel);
            if (isMiniRoll (channel))
                hint.text = withName (tr ("Piano Roll notes: [LMB] opens them in the Piano Roll"));
            else if (hoverStep >= stepCount())
                hint.text = withName (tr ("After the pattern's end: [LMB] adds a step and makes the pattern longer"));
            else if (loop > 0 && hoverStep >= loop)
                hint.text = withName (tr ("Loop repeat (after the loop point): [LMB] edits the step it repeats"));
            else
                hint.text = withName (tr ("Steps: [LMB] drag draws (starting on a lit step erases)  [RMB] drag erases"));
            hint.value = positionText();
            break;
        }
        case Area::AddChannel: hint.text = tr ("Add a channel (or drop audio files on the rack)"); break;
        case Area::LaneChooser: hint.text = tr ("Graph lane: choose what the bars edit (Ctrl+K hides the lane)"); break;
        case Area::Lane:
            hint.text = withName (tr ("Graph lane: drag sets the steps, right-drag draws a ramp, Alt+click resets"));
            break;
        case Area::LoopBox:
        {
            hint.text = withName (tr ("Loop point: [LMB] drag or [Wheel] sets it in steps  [2xLMB] next bar  [RMB] Don't loop / Step / Beat / Bar, Burn to pattern"));
            const auto* p = currentPatternOf (song);
            const int code = p != nullptr ? p->channelLoop (channel) : 0;
            hint.value = code == 0 ? tr ("Don't loop")
                         : code < 0 ? tr (channelLoopLabel (code).c_str())
                                    : trArgs ("Every {0} steps", { juce::String (code) });
            hint.hasMenu = true;
            break;
        }
        case Area::None: break;
    }
    return hint;
}
} // namespace kelv
