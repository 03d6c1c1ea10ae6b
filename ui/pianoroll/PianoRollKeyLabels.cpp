#include "ui/pianoroll/PianoRollComponent.h"

#include "app/Translation.h"
#include "engine/AudioEngine.h"
#include "model/Song.h"
#include "ui/notetools/DrumNames.h"

namespace kelv
{
void PianoRollComponent::editKeyLabels (int channel, const std::function<void (std::map<std::int32_t, std::string>&)>& change)
{
    engine.edit (
        [&] (Song& song) {
            if (channel >= 0 && channel < (int) song.channels.size())
                change (song.channels[(size_t) channel].keyLabels);
        },
        true);
    repaint();
}

void PianoRollComponent::setKeyLabel (int channel, int key, const juce::String& typed)
{
    const auto text = typed.trim().toStdString();
    editKeyLabels (channel, [&] (auto& labels) {
        if (text.empty())
            labels.erase (key);
        else
            labels[key] = text;
    });
}

std::optional<juce::PopupMenu> PianoRollComponent::keyMenu (int key)
{
    const int c = engine.getFocusedChannel();
    const auto& channels = engine.getSong().channels;
    if (c < 0 || c >= (int) channels.size() || key < 0 || key > 127)
        return std::nullopt;
    const auto& labels = channels[(size_t) c].keyLabels;
    const auto found = labels.find (key);
    const auto current = found != labels.end() ? juce::String::fromUTF8 (found->second.c_str()) : juce::String();
    const juce::Component::SafePointer<PianoRollComponent> safe (this);
    const auto act = [safe] (std::function<void (PianoRollComponent&)> action) {
        return [safe, action = std::move (action)] {
            if (auto* roll = safe.getComponent())
                action (*roll);
        };
    };

    juce::PopupMenu menu;
    menu.addSectionHeader (noteNameWithOctave (key));
    menu.addItem (tr ("Rename this key..."), act ([c, key, current] (auto& r) { r.renameKey (c, key, current); }));
    menu.addItem (tr ("Remove this key's label"), found != labels.end(), false,
                  act ([c, key] (auto& r) { r.editKeyLabels (c, [key] (auto& l) { l.erase (key); }); }));
    menu.addSeparator();
    menu.addItem (tr ("Label the keys with the General MIDI drum map"), act ([c] (auto& r) {
                      r.editKeyLabels (c, [] (auto& l) {
                          for (int k = 35; k <= 81; ++k)
                              l[k] = gmDrumName (k);
                      });
                  }));
    menu.addItem (tr ("Remove all key labels of this channel"), ! labels.empty(), false,
                  act ([c] (auto& r) { r.editKeyLabels (c, [] (auto& l) { l.clear(); }); }));
    return menu;
}

void PianoRollComponent::showKeyMenu (int key)
{
    if (auto menu = keyMenu (key))
        menu->showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this).withMousePosition());
}

void PianoRollComponent::renameKey (int channel, int key, const juce::String& current)
{
    auto window = std::make_shared<juce::AlertWindow> (
        tr ("Key label"), trArgs ("The name shown on {0} for this channel", { juce::String (noteNameWithOctave (key)) }),
        juce::MessageBoxIconType::NoIcon);
    window->addTextEditor ("label", current);
    launchDialog (window, [channel, key] (PianoRollComponent& roll, juce::AlertWindow& w) {
        roll.setKeyLabel (channel, key, w.getTextEditorContents ("label"));
    });
}
} // namespace kelv
