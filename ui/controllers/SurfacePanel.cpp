#include "ui/controllers/SurfacePanel.h"

#include "app/Translation.h"
#include "engine/AudioEngine.h"
#include "fx/EffectKind.h"
#include "instruments/InstrumentKind.h"
#include "model/Song.h"
#include "ui/automation/AutomationItems.h"
#include "ui/pianoroll/NoteNames.h"
#include "ui/theme/ControlDrawing.h"
#include "ui/theme/Theme.h"
#include "ui/widgets/Hints.h"
#include "ui/widgets/ValueInteraction.h"
#include "ui/widgets/ValueTip.h"

#include <algorithm>
#include <cmath>

namespace kelv
{
namespace
{
    constexpr float grid = 10.0f;
    const char* const kindWords[] = { "Knob", "Slider", "Button", "Check box", "XY pad" };

    // round() rounds halves away from zero, as the grid snap wants
    float snap (float v) { return std::round (v / grid) * grid; }

    bool isKnobOrSlider (const SurfaceControl& c) { return c.kind == 0 || c.kind == 1; }

    int totalValues (const SurfacePanel::Controls& list) { return surface::valueIndexOf (list, (int) list.size()); }

    juce::Colour controlColour() { return theme::valueLight; }

    constexpr int surfaceKind = (int) EffectKind::controlSurface;
    constexpr int dashboardKind = (int) InstrumentKind::dashboard;
} // namespace

juce::Rectangle<float> surfaceControlBox (const SurfaceControl& c)
{
    const float s = std::max (c.size, 0.5f);
    switch (c.kind)
    {
        case 0: return { 56 * s, 56 * s + 14 };
        case 1: return { 40, 140 * s };
        case 2: return { 80 * s, 30 };
        case 3: return { 110 * s, 24 };
        case 4: return { 140 * s, 140 * s + 18 };
        default: return { 56, 70 };
    }
}

SurfacePanel::SurfacePanel (AudioEngine& e, juce::String panelTitle, std::function<const Controls* (const Song&)> listOf,
                            std::function<void (std::function<void (Controls&)>)> edit,
                            std::function<std::optional<AutomationTarget> (int)> targets, int limit, MidiAccess midi)
    : engine (e), title (std::move (panelTitle)), controlsOf (std::move (listOf)), editControls (std::move (edit)),
      targetOf (std::move (targets)), valueLimit (limit), midiAccess (std::move (midi))
{
    if (isDashboard())
    {
        midiButton = std::make_unique<juce::TextButton> ("MIDI");
        ui::setControlHint (*midiButton, tr ("MIDI: the port and channel the Dashboard sends on (its notes, the program and the controls set to send MIDI)"), false, false);
        midiButton->onClick = [this] { editMidiSettings(); };
        addAndMakeVisible (*midiButton);
    }
    editToggle.setButtonText (tr ("Edit"));
    editToggle.setClickingTogglesState (true);
    editToggle.setColour (juce::TextButton::buttonOnColourId, theme::accent);
    ui::setControlHint (editToggle, tr ("Edit mode: drag a control to move it, right-click it to rename, resize or delete it"), false, false);
    editToggle.onClick = [this] { repaint(); };
    addAndMakeVisible (editToggle);

    plusButton.setButtonText ("+");
    ui::setControlHint (plusButton, tr ("Add a control (knob, slider, button, check box, XY pad): each one is an output to link to any knob"), false, false);
    plusButton.onClick = [this] { showAddMenu ({ 40.0f, 60.0f }, &plusButton); };
    addAndMakeVisible (plusButton);

    for (auto* bar : { &hBar, &vBar })
    {
        bar->setAutoHide (true);
        bar->addListener (this);
        addAndMakeVisible (*bar);
    }

    engine.addChangeListener (this);
    const auto content = contentSize();
    setSize (std::clamp ((int) std::ceil ((float) content.x), 560, 1400), std::clamp ((int) std::ceil ((float) content.y) + toolbarHeight, 380, 900));
}

SurfacePanel::~SurfacePanel()
{
    engine.removeChangeListener (this);
    if (dragIndex >= 0)
        ui::hideValueTip();
}

const SurfacePanel::Controls* SurfacePanel::controls() const { return controlsOf (engine.getSong()); }

void SurfacePanel::change (std::function<void (Controls&)> f) { editControls (std::move (f)); }

void SurfacePanel::setValue (int index, float value, float value2)
{
    const auto* list = controls();
    if (list == nullptr || index < 0 || index >= (int) list->size())
        return;
    change ([index, value, value2] (Controls& c) { surface::setControlValue (c, index, value, value2); });
}

void SurfacePanel::setMidi (int index, std::uint8_t type, int number, int lowest, int highest)
{
    const auto* list = controls();
    if (list == nullptr || index < 0 || index >= (int) list->size())
        return;
    change ([=] (Controls& c)
            {
                if (index >= (int) c.size())
                    return;
                auto& control = c[(size_t) index];
                control.midiType = type;
                control.midiNumber = number;
                control.midiLow = lowest;
                control.midiHigh = highest;
            });
}

juce::Point<int> SurfacePanel::contentSize() const
{
    const auto* list = controls();
    if (list == nullptr || list->empty())
        return {};
    float w = 0, h = 0;
    for (const auto& c : *list)
    {
        const auto box = surfaceControlBox (c);
        w = std::max (w, c.x + box.getWidth() + 24);
        h = std::max (h, c.y + box.getHeight() + 24);
    }
    return { (int) std::ceil (w), (int) std::ceil (h) };
}

juce::Rectangle<float> SurfacePanel::boxAt (const SurfaceControl& c) const
{
    return surfaceControlBox (c).withPosition (c.x - scrollX, c.y + toolbarHeight - scrollY);
}

int SurfacePanel::controlAt (juce::Point<float> p) const
{
    const auto* list = controls();
    if (list == nullptr)
        return -1;
    for (int n = (int) list->size(); --n >= 0;)
        if (boxAt ((*list)[(size_t) n]).contains (p))
            return n;
    return -1;
}

// ---------------------------------------------------------------------------------------------
// Layout and scrolling

void SurfacePanel::resized()
{
    auto row = getLocalBounds().reduced (8, 0);
    const int buttonHeight = getHeight() < toolbarHeight ? std::max (0, getHeight() - 10) : 24;
    auto place = [&] (juce::Component& b, int width)
    {
        const int w = std::min (width, std::max (0, row.getWidth()));
        b.setBounds (row.getRight() - w, 5, w, buttonHeight);
        row.removeFromRight (w);
        row.removeFromRight (std::min (6, std::max (0, row.getWidth())));
    };
    place (plusButton, 30);
    place (editToggle, 60);
    if (midiButton != nullptr)
        place (*midiButton, 56);
    updateScrollBars();
}

void SurfacePanel::updateScrollBars()
{
    const auto content = contentSize();
    const double viewHeight = std::max (0, getHeight() - toolbarHeight);
    hBar.setRangeLimits (0.0, std::max ((double) content.x, (double) getWidth()), juce::dontSendNotification);
    hBar.setCurrentRange (scrollX, getWidth(), juce::dontSendNotification);
    vBar.setRangeLimits (0.0, std::max ((double) content.y, viewHeight), juce::dontSendNotification);
    vBar.setCurrentRange (scrollY, viewHeight, juce::dontSendNotification);
    hBar.setBounds (0, getHeight() - 10, std::max (0, getWidth() - 10), 10);
    vBar.setBounds (getWidth() - 10, toolbarHeight, 10, std::max (0, getHeight() - 44));
    const auto startX = (float) hBar.getCurrentRangeStart(), startY = (float) vBar.getCurrentRangeStart();
    if (startX != scrollX || startY != scrollY)
    {
        scrollX = startX;
        scrollY = startY;
        repaint();
    }
}

void SurfacePanel::changeListenerCallback (juce::ChangeBroadcaster*)
{
    updateScrollBars();
    repaint();
}

void SurfacePanel::scrollBarMoved (juce::ScrollBar* bar, double newRangeStart)
{
    (bar == &hBar ? scrollX : scrollY) = (float) newRangeStart;
    repaint();
}

// ---------------------------------------------------------------------------------------------
// Mouse

void SurfacePanel::mouseDown (const juce::MouseEvent& e)
{
    const auto* list = controls();
    if (list == nullptr || e.position.y < toolbarHeight)
        return;
    const int n = controlAt (e.position);
    if (e.mods.isPopupMenu())
    {
        if (n < 0)
            showAddMenu (e.position + juce::Point<float> (scrollX, scrollY), nullptr);
        else
            showControlMenu (n);
        return;
    }
    if (n < 0)
        return;
    const auto& c = (*list)[(size_t) n];
    dragIndex = n;
    dragStart[0] = c.value;
    dragStart[1] = c.value2;
    dragMoves = editToggle.getToggleState();
    if (dragMoves)
    {
        dragAnchor = e.position + juce::Point<float> (scrollX, scrollY) - juce::Point<float> (c.x, c.y + toolbarHeight);
        return;
    }
    dragAnchor = e.position;
    if (isKnobOrSlider (c) && ui::isResetClick (e))
    {
        change ([n] (Controls& l)
                {
                    if (n < (int) l.size())
                        surface::setControlValue (l, n, 0.5f, l[(size_t) n].value2);
                });
        dragIndex = -1;
    }
    else if (c.kind == 2)
        setValue (n, 1.0f, c.value2);
    else if (c.kind == 3)
        setValue (n, c.value > 0.5f ? 0.0f : 1.0f, c.value2);
    else if (c.kind == SurfaceControl::xyPad)
        mouseDrag (e);
    repaint();
}

void SurfacePanel::mouseDrag (const juce::MouseEvent& e)
{
    const auto* list = controls();
    if (list == nullptr || dragIndex < 0 || dragIndex >= (int) list->size())
        return;
    const int n = dragIndex;
    const auto& c = (*list)[(size_t) n];
    if (dragMoves)
    {
        const float x = std::max (0.0f, snap (e.position.x + scrollX - dragAnchor.x));
        const float y = std::max (0.0f, snap (e.position.y + scrollY - dragAnchor.y - toolbarHeight));
        change ([n, x, y] (Controls& l)
                {
                    if (n < (int) l.size())
                    {
                        l[(size_t) n].x = x;
                        l[(size_t) n].y = y;
                    }
                });
        return;
    }
    if (isKnobOrSlider (c))
    {
        const float d = e.mods.isShiftDown() || e.mods.isCtrlDown() ? 1000.0f : 200.0f;
        const float v = std::clamp (dragStart[0] + (dragAnchor.y - e.position.y) / d, 0.0f, 1.0f);
        setValue (n, v, c.value2);
        ui::showValueTip (*this, boxAt (c).getSmallestIntegerContainer(), juce::String ((int) std::lround (v * 100.0f)) + "%");
    }
    else if (c.kind == SurfaceControl::xyPad)
    {
        const auto box = boxAt (c);
        const float w = 140.0f * std::max (c.size, 0.5f);
        setValue (n, (e.position.x - box.getX()) / w, (box.getY() + w - e.position.y) / w);
    }
}

void SurfacePanel::mouseUp (const juce::MouseEvent&)
{
    const auto* list = controls();
    if (list != nullptr && dragIndex >= 0 && dragIndex < (int) list->size() && ! dragMoves)
    {
        const auto& c = (*list)[(size_t) dragIndex];
        if (c.kind == 2)
            setValue (dragIndex, 0.0f, c.value2);
    }
    dragIndex = -1;
    dragMoves = false;
    ui::hideValueTip();
    repaint();
}

void SurfacePanel::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (e.position.y >= toolbarHeight)
        if (const int n = controlAt (e.position); n >= 0)
        {
            const auto& c = (*controls())[(size_t) n];
            if (isKnobOrSlider (c))
                setValue (n, c.value + wheel.deltaY * (e.mods.isCtrlDown() ? 0.01f : 0.05f), c.value2);
            return;
        }
    const bool sideways = wheel.deltaX != 0.0f && wheel.deltaY == 0.0f;
    auto& bar = e.mods.isShiftDown() || sideways ? hBar : vBar;
    if (! bar.isVisible())
        return;
    bar.setCurrentRangeStart (bar.getCurrentRangeStart() - 120.0 * (sideways ? wheel.deltaX : wheel.deltaY), juce::sendNotificationAsync);
}

// ---------------------------------------------------------------------------------------------
// Menus

juce::PopupMenu SurfacePanel::addMenu (juce::Point<float> at, juce::Component* anchor)
{
    juce::PopupMenu menu;
    menu.addSectionHeader (tr ("Add control"));
    const auto* list = controls();
    if (anchor != nullptr && list != nullptr && ! list->empty())
    {
        const auto& last = list->back();
        const auto box = surfaceControlBox (last);
        if (last.x + box.getWidth() + 20 < scrollX + (float) getWidth() - 60)
            at = { last.x + box.getWidth() + 20, last.y + toolbarHeight };
        else
            at = { 20.0f, last.y + box.getHeight() + 20 + toolbarHeight };
    }
    const char* labels[] = { "Knob", "Slider", "Button", "Check box", "XY pad" };
    for (int kind = 0; kind < 5; ++kind)
        menu.addItem (tr (labels[kind]),
                      [this, kind, at]
                      {
                          change ([kind, at, limit = valueLimit] (Controls& l)
                                  {
                                      SurfaceControl c;
                                      c.kind = (std::uint8_t) kind;
                                      const auto sameKind = std::count_if (l.begin(), l.end(), [kind] (const auto& o) { return o.kind == kind; });
                                      c.name = juce::String (kindWords[kind]).toStdString() + " " + std::to_string (sameKind + 1);
                                      c.value = kind <= 1 ? 0.5f : 0.0f;
                                      c.value2 = 0.5f;
                                      c.x = snap (at.x);
                                      c.y = std::max (0.0f, snap (at.y - toolbarHeight));
                                      if (totalValues (l) + surface::valueCountOf (c) <= limit)
                                          l.push_back (std::move (c));
                                  });
                      });
    return menu;
}

void SurfacePanel::showAddMenu (juce::Point<float> at, juce::Component* anchor)
{
    auto options = juce::PopupMenu::Options();
    options = anchor != nullptr ? options.withTargetComponent (anchor) : options.withMousePosition();
    addMenu (at, anchor).showMenuAsync (options);
}

juce::PopupMenu SurfacePanel::controlMenu (int index)
{
    juce::PopupMenu menu;
    const auto* list = controls();
    if (list == nullptr || index < 0 || index >= (int) list->size())
        return menu;
    const auto& c = (*list)[(size_t) index];
    if (targetOf)
        if (const auto target = targetOf (surface::valueIndexOf (*list, index)))
        {
            addAutomationItem (menu, engine, *target, false);
            menu.addSeparator();
        }
    menu.addItem (tr ("Rename..."), [this, index] { rename (index); });

    juce::PopupMenu sizes;
    for (const float size : { 0.75f, 1.0f, 1.5f, 2.0f })
        sizes.addItem (juce::String ((int) std::lround (size * 100.0f)) + "%", true, std::abs (c.size - size) <= 0.01f,
                       [this, index, size]
                       {
                           change ([index, size] (Controls& l)
                                   {
                                       if (index < (int) l.size())
                                           l[(size_t) index].size = size;
                                   });
                       });
    menu.addSubMenu (tr ("Size"), sizes);

    if (isDashboard() && c.kind != SurfaceControl::xyPad)
    {
        juce::PopupMenu midi;
        midi.addItem (tr ("Controller output only"), true, c.midiType == SurfaceControl::noMidi,
                      [this, index] { setMidi (index, SurfaceControl::noMidi, 0, 0, 127); });
        midi.addSeparator();
        const std::pair<std::uint8_t, const char*> types[] = {
            { 0, "Control change (CC)..." }, { 1, "RPN..." }, { 2, "NRPN..." }, { 3, "Channel pressure..." }, { 5, "Note..." }
        };
        for (const auto& [type, label] : types)
            midi.addItem (tr (label), true, c.midiType == type, [this, index, t = type] { editControlMidi (index, t); });
        menu.addSubMenu (tr ("Send MIDI"), midi);
    }

    menu.addItem (tr ("Delete"),
                  [this, index]
                  {
                      change ([index] (Controls& l)
                              {
                                  if (index < (int) l.size())
                                      l.erase (l.begin() + index);
                              });
                  });
    return menu;
}

void SurfacePanel::showControlMenu (int index)
{
    auto menu = controlMenu (index);
    if (menu.getNumItems() > 0)
        menu.showMenuAsync (juce::PopupMenu::Options().withMousePosition());
}

// ---------------------------------------------------------------------------------------------
// Dialogs

int SurfacePanel::fieldInteger (const juce::String& text, int low, int high)
{
    return (int) std::clamp<juce::int64> (text.trim().getLargeIntValue(), low, high);
}

int SurfacePanel::channelFromField (const juce::String& text)
{
    return std::clamp (fieldInteger (text, -1, 1000) - 1, 0, 15);
}

int SurfacePanel::optionalField (const juce::String& text, int low, int high, int none)
{
    return text.trim().isEmpty() ? none : fieldInteger (text, low, high);
}

void SurfacePanel::rename (int index)
{
    const auto* list = controls();
    if (list == nullptr || index < 0 || index >= (int) list->size())
        return;
    auto* window = new juce::AlertWindow (tr ("Rename"), {}, juce::MessageBoxIconType::NoIcon, this);
    window->addTextEditor ("name", juce::String::fromUTF8 ((*list)[(size_t) index].name.c_str()));
    window->addButton (tr ("OK"), 1, juce::KeyPress (juce::KeyPress::returnKey));
    window->addButton (tr ("Cancel"), 0, juce::KeyPress (juce::KeyPress::escapeKey));
    window->enterModalState (true, juce::ModalCallbackFunction::create (
                                       [safe = juce::Component::SafePointer<SurfacePanel> (this), window, index] (int result)
                                       {
                                           const auto text = window->getTextEditorContents ("name").trim();
                                           if (result != 1 || safe == nullptr || text.isEmpty())
                                               return;
                                           safe->change ([index, name = text.toStdString()] (Controls& l)
                                                         {
                                                             if (index < (int) l.size())
                                                                 l[(size_t) index].name = name;
                                                         });
                                       }),
                             true);
}

void SurfacePanel::editControlMidi (int index, std::uint8_t type)
{
    const auto* list = controls();
    if (list == nullptr || index < 0 || index >= (int) list->size())
        return;
    const auto& c = (*list)[(size_t) index];
    const bool same = c.midiType == type;
    const bool wideNumber = type == 1 || type == 2;
    auto* window = new juce::AlertWindow (tr ("Send MIDI"), {}, juce::MessageBoxIconType::NoIcon, this);
    if (type != 3)
        window->addTextEditor ("number", juce::String (same ? c.midiNumber : type == 5 ? 60 : type == 0 ? 74 : 0),
                               tr (type == 5 ? "Note number (0-127)" : wideNumber ? "Parameter number (0-16383)" : "CC number (0-127)"));
    window->addTextEditor ("low", juce::String (same ? c.midiLow : 0), tr ("Lowest value"));
    window->addTextEditor ("high", juce::String (same ? c.midiHigh : 127), tr ("Highest value (above 127: 14-bit)"));
    window->addButton (tr ("OK"), 1, juce::KeyPress (juce::KeyPress::returnKey));
    window->addButton (tr ("Cancel"), 0, juce::KeyPress (juce::KeyPress::escapeKey));
    window->enterModalState (true, juce::ModalCallbackFunction::create (
                                       [safe = juce::Component::SafePointer<SurfacePanel> (this), window, index, type, wideNumber] (int result)
                                       {
                                           if (result != 1 || safe == nullptr)
                                               return;
                                           const int number = window->getTextEditor ("number") != nullptr
                                                                  ? fieldInteger (window->getTextEditorContents ("number"), 0, wideNumber ? 16383 : 127)
                                                                  : 0;
                                           safe->setMidi (index, type, number, fieldInteger (window->getTextEditorContents ("low"), 0, 16383),
                                                          fieldInteger (window->getTextEditorContents ("high"), 0, 16383));
                                       }),
                             true);
}

void SurfacePanel::editMidiSettings()
{
    if (! midiAccess.get)
        return;
    const auto midi = midiAccess.get (engine.getSong());
    if (! midi)
        return;
    auto* window = new juce::AlertWindow (
        tr ("Dashboard MIDI"),
        tr ("The Dashboard sends its notes, the program and the controls set to \"Send MIDI\" to the plugins whose MIDI input port is this port (plugin window > Settings > MIDI > Input port)."),
        juce::MessageBoxIconType::NoIcon, this);
    window->addTextEditor ("port", juce::String (midi->port), tr ("Port (0-255)"));
    window->addTextEditor ("channel", juce::String (midi->channel + 1), tr ("MIDI channel (1-16)"));
    window->addTextEditor ("program", midi->program > 0 ? juce::String (midi->program) : juce::String(), tr ("Program (1-128, empty = none)"));
    window->addTextEditor ("msb", midi->bankMsb >= 0 ? juce::String (midi->bankMsb) : juce::String(), tr ("Bank MSB (empty = none)"));
    window->addTextEditor ("lsb", midi->bankLsb >= 0 ? juce::String (midi->bankLsb) : juce::String(), tr ("Bank LSB (empty = none)"));
    window->addButton (tr ("OK"), 1, juce::KeyPress (juce::KeyPress::returnKey));
    window->addButton (tr ("Cancel"), 0, juce::KeyPress (juce::KeyPress::escapeKey));
    window->enterModalState (true, juce::ModalCallbackFunction::create (
                                       [safe = juce::Component::SafePointer<SurfacePanel> (this), window] (int result)
                                       {
                                           if (result != 1 || safe == nullptr || ! safe->midiAccess.set)
                                               return;
                                           surface::DashboardMidi m;
                                           m.port = fieldInteger (window->getTextEditorContents ("port"), 0, 255);
                                           m.channel = channelFromField (window->getTextEditorContents ("channel"));
                                           m.program = optionalField (window->getTextEditorContents ("program"), 1, 128, 0);
                                           m.bankMsb = optionalField (window->getTextEditorContents ("msb"), 0, 127, -1);
                                           m.bankLsb = optionalField (window->getTextEditorContents ("lsb"), 0, 127, -1);
                                           safe->midiAccess.set (m);
                                       }),
                             true);
}

// ---------------------------------------------------------------------------------------------
// Painting

juce::String SurfacePanel::badgeOf (int n) const
{
    const auto* list = controls();
    if (list == nullptr || n < 0 || n >= (int) list->size())
        return {};
    const auto& c = (*list)[(size_t) n];
    auto text = juce::String (surface::valueIndexOf (*list, n) + 1);
    switch (c.midiType)
    {
        case 0: return text + " CC" + juce::String (c.midiNumber);
        case 1: return text + " RPN" + juce::String (c.midiNumber);
        case 2: return text + " NRPN" + juce::String (c.midiNumber);
        case 3: return text + " AT";
        case 5: return text + " " + juce::String (noteName (c.midiNumber, 0, false)) + juce::String (c.midiNumber / 12 - 1);
        default: return text;
    }
}

float SurfacePanel::labelWidth (const Controls& list, int n) const
{
    const auto box = boxAt (list[(size_t) n]);
    const float cx = box.getCentreX(), w = box.getWidth();
    float right = std::min (cx + 1.5f * w, box.getRight() + 30), left = std::max (cx - 1.5f * w, box.getX() - 30);
    for (int o = 0; o < (int) list.size(); ++o)
    {
        if (o == n)
            continue;
        const auto other = boxAt (list[(size_t) o]);
        if (other.getY() >= box.getBottom() || other.getBottom() <= box.getY())
            continue;
        if (other.getCentreX() >= cx)
            right = std::min (right, other.getX() - 4);
        else
            left = std::max (left, other.getRight() + 4);
    }
    return std::max (w, 2 * std::min (right - cx, cx - left));
}

void SurfacePanel::paintControl (juce::Graphics& g, const Controls& list, int n)
{
    const auto& c = list[(size_t) n];
    const auto box = boxAt (c);
    const float X = box.getX(), Y = box.getY(), w = box.getWidth(), h = box.getHeight();
    const bool held = n == dragIndex;
    const auto colour = held ? theme::accent : controlColour();
    const juce::Font nameFont (11.0f);
    auto name = [&] (juce::Rectangle<float> area, juce::Colour textColour, juce::Justification just, float allowed)
    {
        g.setColour (textColour);
        ui::drawShrinkingText (g, juce::String::fromUTF8 (c.name.c_str()), area, just, nameFont, 8.5f, allowed, 0.6f);
    };
    switch (c.kind)
    {
        case 0:
            theme::drawKnob (g, { X + 4, Y + 4, w - 8, w - 8 }, c.value, false, colour, held);
            name ({ X, Y + w, w, h - w }, theme::textDim, juce::Justification::centred, labelWidth (list, n));
            break;
        case 1:
        {
            const float trackX = X + (w - 6) / 2, trackLength = h - 26;
            g.setColour (theme::controlFill);
            g.fillRoundedRectangle (trackX, Y + 5, 6, trackLength, 3);
            const float filled = std::clamp (c.value, 0.0f, 1.0f) * trackLength;
            g.setColour (colour);
            g.fillRoundedRectangle (trackX, Y + 5 + trackLength - filled, 6, filled, 3);
            g.setColour (theme::text);
            g.fillRoundedRectangle (X + w / 2 - 12, Y + 5 + trackLength - filled - 5, 24, 10, 3);
            name ({ X, Y + h - 16, w, 16 }, theme::textDim, juce::Justification::centred, labelWidth (list, n));
            break;
        }
        case 2:
        {
            const bool on = c.value > 0.5f;
            g.setColour (on ? theme::accent : theme::controlOn);
            g.fillRoundedRectangle (box, 4);
            name ({ X + 3, Y, w - 6, h }, on ? theme::textOnAccent : theme::text, juce::Justification::centred, w - 6);
            break;
        }
        case 3:
            g.setColour (theme::controlFill);
            g.fillRoundedRectangle (X + 2, Y + 2, 16, h - 4, 3);
            if (c.value > 0.5f)
            {
                g.setColour (theme::accent);
                g.fillRoundedRectangle (X + 5, Y + 5, 10, h - 10, 2);
            }
            name ({ X + 26, Y, w - 26, h }, theme::text, juce::Justification::centredLeft, labelWidth (list, n) - 26);
            break;
        case 4:
        {
            const float padHeight = h - 18;
            g.setColour (theme::controlFill);
            g.fillRoundedRectangle (X, Y, w, padHeight, 4);
            g.setColour (theme::gridBar);
            g.drawHorizontalLine ((int) (Y + padHeight / 2), X, X + w);
            g.drawVerticalLine ((int) (X + w / 2), Y, Y + padHeight);
            g.setColour (colour);
            g.fillEllipse (juce::Rectangle<float> (12, 12).withCentre ({ X + w * c.value, Y + padHeight * (1 - c.value2) }));
            name ({ X, Y + padHeight, w, 18 }, theme::textDim, juce::Justification::centred, labelWidth (list, n));
            break;
        }
        default: break;
    }
    if (editToggle.getToggleState())
    {
        g.setColour (theme::accent.withAlpha (0.7f));
        g.drawRect (box.expanded (2), 1.0f);
        g.setColour (theme::badge);
        g.setFont (9.0f);
        g.drawText (badgeOf (n), juce::Rectangle<float> (X - 2, Y - 14, std::max (80.0f, w), 11), juce::Justification::centredLeft, true);
    }
}

void SurfacePanel::paint (juce::Graphics& g)
{
    g.fillAll (theme::background);
    g.setColour (theme::boxFill);
    g.fillRect (0, 0, getWidth(), std::min (getHeight(), toolbarHeight));
    g.setColour (theme::text);
    g.setFont (juce::Font (15.0f, juce::Font::bold));
    g.drawText (title, 14, 6, 240, 22, juce::Justification::centredLeft, true);

    g.reduceClipRegion (0, scrollY > 0 ? toolbarHeight : 21, getWidth(), getHeight());
    g.setColour (theme::gridBar);
    const float startX = 10 - std::fmod (scrollX, grid), startY = 44 - std::fmod (scrollY, grid);
    for (float y = startY; y < (float) getHeight(); y += grid)
        for (float x = startX; x < (float) getWidth(); x += grid)
            g.fillRect (x, y, 1.0f, 1.0f);

    const auto* list = controls();
    if (list == nullptr)
        return;
    if (list->empty())
    {
        g.setColour (theme::textDim);
        g.setFont (13.0f);
        g.drawFittedText (tr ("Empty panel. \"+\" adds a knob, a slider, a button, a check box or an XY pad; each one becomes an output you can link to any knob (right-click it > Link to internal controller)."),
                          getLocalBounds().withTrimmedLeft (40).withTrimmedRight (40).withTrimmedBottom (40).withTrimmedTop (74),
                          juce::Justification::centred, 4);
        return;
    }
    for (int n = 0; n < (int) list->size(); ++n)
        paintControl (g, *list, n);
}

// ---------------------------------------------------------------------------------------------
// Editors

std::function<EffectSlot* (Song&)> mixerSlot (int insert, int slot)
{
    return [insert, slot] (Song& song) -> EffectSlot*
    {
        if (insert < 0 || insert >= (int) song.mixer.size() || slot < 0 || slot >= (int) song.mixer[(size_t) insert].effects.size())
            return nullptr;
        return &song.mixer[(size_t) insert].effects[(size_t) slot];
    };
}

std::unique_ptr<juce::Component> makeControlSurfaceEditor (AudioEngine& engine, std::function<EffectSlot* (Song&)> slotOf,
                                                           std::optional<AutomationTarget> base)
{
    auto controlsOf = [slotOf] (const Song& song) -> const SurfacePanel::Controls*
    {
        const auto* s = slotOf (const_cast<Song&> (song));
        return s != nullptr && s->kind == surfaceKind ? &s->patcher.surface : nullptr;
    };
    auto editControls = [&engine, slotOf] (std::function<void (SurfacePanel::Controls&)> change)
    {
        engine.edit ([slotOf, change] (Song& song)
                     {
                         if (auto* s = slotOf (song); s != nullptr && s->kind == surfaceKind)
                         {
                             change (s->patcher.surface);
                             surface::syncSlotParams (*s);
                         }
                     },
                     true);
    };
    auto targetOf = [base] (int n) -> std::optional<AutomationTarget>
    {
        if (! base)
            return std::nullopt;
        auto t = *base;
        t.c = n;
        return t;
    };
    return std::make_unique<SurfacePanel> (engine, "Control Surface", controlsOf, editControls, targetOf, surface::maxSlotValues,
                                           SurfacePanel::MidiAccess {});
}

std::unique_ptr<juce::Component> makeControlSurfaceEditorForSlot (AudioEngine& engine, int insert, int slot)
{
    return makeControlSurfaceEditor (engine, mixerSlot (insert, slot), AutomationTarget { AutomationTarget::effectParam, insert, slot, 0 });
}

namespace
{
    std::unique_ptr<juce::Component> dashboardEditor (AudioEngine& engine, std::function<ChannelDef* (Song&)> channelOf, int channel)
    {
        auto find = [channelOf] (const Song& song) -> ChannelDef*
        {
            auto* ch = channelOf (const_cast<Song&> (song));
            return ch != nullptr && ch->instrument == dashboardKind ? ch : nullptr;
        };
        auto controlsOf = [find] (const Song& song) -> const SurfacePanel::Controls*
        {
            const auto* ch = find (song);
            return ch != nullptr ? &ch->patcher.surface : nullptr;
        };
        auto editControls = [&engine, find] (std::function<void (SurfacePanel::Controls&)> change)
        {
            engine.edit ([find, change] (Song& song)
                         {
                             if (auto* ch = find (song))
                                 change (ch->patcher.surface);
                         },
                         true);
        };
        auto targetOf = [channel] (int n) -> std::optional<AutomationTarget>
        {
            if (channel < 0)
                return std::nullopt;
            return AutomationTarget { AutomationTarget::channelParam, channel, 0, n };
        };
        SurfacePanel::MidiAccess midi;
        midi.get = [find] (const Song& song) -> std::optional<surface::DashboardMidi>
        {
            const auto* ch = find (song);
            return ch != nullptr ? std::optional (surface::readDashboardMidi (ch->pluginState)) : std::nullopt;
        };
        midi.set = [&engine, find] (const surface::DashboardMidi& m)
        {
            engine.edit ([find, m] (Song& song)
                         {
                             if (auto* ch = find (song))
                                 surface::writeDashboardMidi (ch->pluginState, m);
                         },
                         true);
        };
        return std::make_unique<SurfacePanel> (engine, "Dashboard", controlsOf, editControls, targetOf, surface::maxDashboardValues,
                                               std::move (midi));
    }
} // namespace

std::unique_ptr<juce::Component> makeDashboardEditor (AudioEngine& engine, int channel)
{
    return dashboardEditor (engine,
                            [channel] (Song& song) -> ChannelDef*
                            {
                                return channel >= 0 && channel < (int) song.channels.size() ? &song.channels[(size_t) channel] : nullptr;
                            },
                            channel);
}

std::unique_ptr<juce::Component> makeDashboardNodeEditor (AudioEngine& engine, std::function<ChannelDef* (Song&)> channelOf)
{
    return dashboardEditor (engine, std::move (channelOf), -1);
}
} // namespace kelv
