#include "ui/widgets/NoteInspector.h"

#include "app/Translation.h"
#include "engine/AudioEngine.h"
#include "model/Song.h"
#include "ui/notetools/NoteProperties.h"
#include "ui/pianoroll/NoteNames.h"
#include "ui/theme/Theme.h"

#include <cmath>

namespace kelv
{
namespace
{
ui::ValueSpec specFor (NoteProperty property)
{
    ui::ValueSpec spec;
    spec.name = tr (notePropertyName (property));
    spec.defaultValue = notePropertyDefault (property);
    switch (property)
    {
        case NoteProperty::pan:
            spec.toText = [] (double v) {
                const auto n = (juce::int64) std::llround (std::abs (v * 2.0 - 1.0) * 100.0);
                return n == 0 ? tr ("Centered") : trArgs (v < 0.5 ? "{0}% left" : "{0}% right", { juce::String (n) });
            };
            break;
        case NoteProperty::finePitch:
            spec.toText = [] (double v) { return juce::String ((juce::int64) std::llround (v * 240.0 - 120.0)) + " ct"; };
            break;
        default: spec.toText = [] (double v) { return juce::String ((juce::int64) std::llround (v * 100.0)) + "%"; };
    }
    return spec;
}
} // namespace

NoteInspector::NoteInspector (AudioEngine& e, int pattern, std::vector<int> noteList, int first)
    : engine (e), patternIndex (pattern), notes (std::move (noteList)), firstNote (first)
{
    for (int p = 0; p < numNoteProperties; ++p)
    {
        const auto property = (NoteProperty) p;
        auto knob = std::make_unique<ctlui::Knob> (
            &engine, specFor (property),
            [this, property] {
                const auto* n = note (firstNote);
                return n != nullptr ? (double) noteProperty (*n, property) : (double) notePropertyDefault (property);
            },
            [this, property] (double value) {
                engine.edit (
                    [&] (Song& song) {
                        if (patternIndex < 0 || patternIndex >= (int) song.patterns.size())
                            return;
                        auto& list = song.patterns[(size_t) patternIndex].notes;
                        for (const int i : notes)
                            if (i >= 0 && i < (int) list.size())
                                setNoteProperty (list[(size_t) i], property, (float) value);
                    },
                    true);
                repaint();
            });
        addAndMakeVisible (*knob);
        knobs.push_back (std::move (knob));
    }
    setSize (6 * 64 + 16, 112);
}

const Note* NoteInspector::note (int index) const
{
    const auto& song = engine.getSong();
    if (patternIndex < 0 || patternIndex >= (int) song.patterns.size())
        return nullptr;
    const auto& list = song.patterns[(size_t) patternIndex].notes;
    return index >= 0 && index < (int) list.size() ? &list[(size_t) index] : nullptr;
}

juce::String NoteInspector::summary() const
{
    const auto* n = note (firstNote);
    if (n == nullptr)
        return tr ("The note no longer exists");
    const int beats = engine.getSong().beatsPerBar;
    auto text = juce::String (noteNameWithOctave (n->key)) + "  " + formatNoteTime (n->position, beats, false) + "  "
                + tr ("Length") + " " + formatNoteTime (n->length, beats, true);
    if (notes.size() > 1)
        text << "  " << trArgs ("({0} notes)", { juce::String ((int) notes.size()) });
    return text;
}

void NoteInspector::paint (juce::Graphics& g)
{
    g.fillAll (theme::boxFill);
    g.setColour (theme::text);
    g.setFont (13.0f);
    g.drawText (summary(), getLocalBounds().removeFromTop (26).reduced (8, 0), juce::Justification::centredLeft, true);
}

void NoteInspector::resized()
{
    auto area = getLocalBounds().reduced (8, 0).withTrimmedTop (28).withTrimmedBottom (6);
    for (auto& knob : knobs)
        knob->setBounds (area.removeFromLeft (64));
}

void showNoteInspector (AudioEngine& engine, std::vector<int> notes, int firstNote, juce::Rectangle<int> screenArea)
{
    auto inspector = std::make_unique<NoteInspector> (engine, engine.getSong().currentPattern, std::move (notes), firstNote);
    juce::CallOutBox::launchAsynchronously (std::move (inspector), screenArea, nullptr);
}
} // namespace kelv
