#include "ui/pianoroll/PianoRollComponent.h"

#include "app/Translation.h"
#include "engine/AudioEngine.h"
#include "model/Song.h"

namespace kelv
{
namespace
{
using Safe = juce::Component::SafePointer<PianoRollComponent>;
} // namespace

void PianoRollComponent::launchDialog (std::shared_ptr<juce::AlertWindow> window, std::function<void (PianoRollComponent&, juce::AlertWindow&)> onOk)
{
    const Safe safe (this);
    window->addButton (tr ("OK"), 1, juce::KeyPress (juce::KeyPress::returnKey));
    window->addButton (tr ("Cancel"), 0, juce::KeyPress (juce::KeyPress::escapeKey));
    auto* raw = window.get();
    raw->enterModalState (true, juce::ModalCallbackFunction::create ([window, safe, onOk = std::move (onOk)] (int result) {
                              if (auto* roll = safe.getComponent(); roll != nullptr && result == 1)
                                  onOk (*roll, *window);
                          }),
                          false);
}

std::int64_t PianoRollComponent::markerTick() const
{
    if (timeSelection[0] >= 0 && timeSelection[0] < timeSelection[1])
        return timeSelection[0];
    return markerTickInView();
}

std::int64_t PianoRollComponent::markerTickInView() const
{
    const double start = juce::jmax (0.0, viewStartTick);
    if (lastPlayheadTick >= start && lastPlayheadTick <= viewStartTick + gridWidth() / pixelsPerTick)
        return (std::int64_t) lastPlayheadTick;
    const auto d = (std::int64_t) start;
    const auto bar = engine.getSong().barTicks();
    const auto r = d % bar;
    return r <= bar / 2 ? d - r : d - r + bar;
}

void PianoRollComponent::addAutoMarker()
{
    const auto t = snapTime ((double) markerTick(), true);
    for (const auto& m : pattern().markers)
        if (m.tick == t)
        {
            repaint();
            return;
        }
    editNotes ([t] (Pattern& p) { p.addAutoMarker (t); }, true);
    repaint();
}

int PianoRollComponent::patternMarkerAt (int x) const
{
    const auto& markers = pattern().markers;
    for (int i = (int) markers.size() - 1; i >= 0; --i)
    {
        const auto mx = tickToX ((double) markers[(size_t) i].tick);
        if (mx - 3.0 <= x && x <= mx + 60.0)
            return i;
    }
    return -1;
}

juce::PopupMenu PianoRollComponent::markersMenu()
{
    const Safe safe (this);
    juce::PopupMenu menu;
    const auto item = [&] (const juce::String& text, const char* id) {
        menu.addItem (text + menuKeyText (id), [safe, action = std::string (id)] {
            if (auto* roll = safe.getComponent())
                roll->runAction (action);
        });
    };
    item (tr ("Add one..."), "pianoRoll.markerAdd");
    item (tr ("Add auto"), "pianoRoll.markerAuto");
    item (tr ("Add time signature change..."), "pianoRoll.markerSignature");
    menu.addSeparator();
    menu.addItem (tr ("Delete all markers"), ! pattern().markers.empty(), false, [safe] {
        if (auto* roll = safe.getComponent())
            roll->deletePatternMarker (-1);
    });
    return menu;
}

juce::PopupMenu PianoRollComponent::patternMarkerMenu (int index)
{
    const Safe safe (this);
    juce::PopupMenu menu;
    menu.addItem (tr ("Rename marker..."), [safe, index] {
        if (auto* roll = safe.getComponent())
            roll->editPatternMarker (0, index);
    });
    menu.addItem (tr ("Delete marker"), [safe, index] {
        if (auto* roll = safe.getComponent())
            roll->deletePatternMarker (index);
    });
    menu.addSeparator();
    menu.addSubMenu (tr ("Time markers"), markersMenu());
    return menu;
}

void PianoRollComponent::showPatternMarkerMenu (int index)
{
    patternMarkerMenu (index).showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this).withMousePosition());
}

void PianoRollComponent::deletePatternMarker (int index)
{
    const auto count = (int) pattern().markers.size();
    if (count == 0 || index >= count)
        return;
    editNotes (
        [index] (Pattern& p) {
            if (index < 0)
                p.markers.clear();
            else if (index < (int) p.markers.size())
                p.markers.erase (p.markers.begin() + index);
        },
        true);
    repaint();
}

void PianoRollComponent::setPatternMarkerName (std::int64_t tick, int index, const juce::String& typed)
{
    const auto name = typed.trim().toStdString();
    if (index >= (int) pattern().markers.size())
        return;
    editNotes (
        [&] (Pattern& p) {
            if (index < 0)
                p.addMarker ({ tick, name, 0, 4, 0 });
            else if (index < (int) p.markers.size())
                p.markers[(size_t) index].name = name;
        },
        true);
    repaint();
}

void PianoRollComponent::editPatternMarker (std::int64_t tick, int index)
{
    const auto& markers = pattern().markers;
    const bool existing = index >= 0 && index < (int) markers.size();
    auto window = std::make_shared<juce::AlertWindow> (index < 0 ? tr ("New marker") : tr ("Rename marker"), juce::String(),
                                                       juce::MessageBoxIconType::NoIcon, this);
    window->addTextEditor ("name", existing ? juce::String::fromUTF8 (markers[(size_t) index].name.c_str()) : tr ("Marker"));
    launchDialog (window, [tick, index] (PianoRollComponent& roll, juce::AlertWindow& w) {
        roll.setPatternMarkerName (tick, index, w.getTextEditorContents ("name"));
    });
}

void PianoRollComponent::addPatternSignature (std::int64_t start, std::int64_t end, int numerator, int denominator)
{
    const int beats = engine.getSong().beatsPerBar;
    editNotes ([=] (Pattern& p) { p.addSignatureMarker (start, end, numerator, denominator, beats); }, true);
    repaint();
}

void PianoRollComponent::addPatternSignatureByKey()
{
    std::int64_t a = timeSelection[0], b = timeSelection[1];
    if (a < 0 || a >= b)
    {
        a = snapTime ((double) markerTickInView(), true);
        b = -1;
    }
    const auto [cn, cd] = pattern().signatureAt (a, engine.getSong().beatsPerBar);
    auto window = std::make_shared<juce::AlertWindow> (tr ("Add time signature change..."), juce::String(),
                                                       juce::MessageBoxIconType::NoIcon, this);
    juce::StringArray numerators, denominators { "1", "2", "4", "8", "16", "32" };
    for (int i = 1; i <= 32; ++i)
        numerators.add (juce::String (i));
    window->addComboBox ("numerator", numerators, tr ("Numerator"));
    window->addComboBox ("denominator", denominators, tr ("Denominator"));
    window->getComboBoxComponent ("numerator")->setText (juce::String (cn), juce::dontSendNotification);
    window->getComboBoxComponent ("denominator")->setText (juce::String (cd), juce::dontSendNotification);
    launchDialog (window, [a, b] (PianoRollComponent& roll, juce::AlertWindow& w) {
        roll.addPatternSignature (a, b, w.getComboBoxComponent ("numerator")->getText().getIntValue(),
                                  w.getComboBoxComponent ("denominator")->getText().getIntValue());
    });
}
} // namespace kelv
