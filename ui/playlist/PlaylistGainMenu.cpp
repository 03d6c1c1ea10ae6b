// The gain menu of audio clips: reset, normalise, a one-value clipboard and a typed value.
#include "ui/playlist/PlaylistComponent.h"

#include "app/Translation.h"
#include "engine/AudioEngine.h"
#include "model/Song.h"
#include "model/edit/EditHelpers.h"

#include <cmath>

namespace kelv
{
namespace
{
constexpr double lowestDb = -96.1, highestDb = 36.0;

/** The gain clipboard of every playlist of the process. */
struct CopiedGain
{
    double db = 0.0;
    bool copied = false;
};

CopiedGain& copiedGain()
{
    static CopiedGain value;
    return value;
}
} // namespace

double typedGainDb (const juce::String& typed)
{
    const auto text = typed.trim();
    if (text.containsIgnoreCase ("inf"))
        return lowestDb;
    const auto number = text.retainCharacters ("0123456789.,-+").replaceCharacter (',', '.');
    const char* start = number.toRawUTF8();
    char* end = nullptr;
    const double value = std::strtod (start, &end);
    return end == start || ! std::isfinite (value) ? 0.0 : value;
}

void PlaylistComponent::setClipGainsDb (const std::vector<int>& clips, double db)
{
    const auto gain = (float) (db < lowestDb ? std::pow (10.0, -4.805) : std::pow (10.0, juce::jmin (db, highestDb) / 20.0));
    engine.edit (
        [clips, gain] (Song& s) {
            for (int i : clips)
                if (edithelpers::validIndex (s.playlist, i))
                    s.playlist[(size_t) i].gain = gain;
        },
        true);
}

juce::PopupMenu PlaylistComponent::buildGainMenu (int clip)
{
    juce::PopupMenu menu;
    const auto& s = song();
    if (! edithelpers::validIndex (s.playlist, clip))
        return menu;
    std::vector<int> audio;
    for (int i : isClipSelected (clip) ? selectedClips : std::vector<int> { clip })
        if (edithelpers::validIndex (s.playlist, i) && s.playlist[(size_t) i].kind == Clip::audioClip)
            audio.push_back (i);
    const float gain = s.playlist[(size_t) clip].gain;
    const double db = clipGainDb (gain);

    menu.addSectionHeader (trArgs ("Gain: {0}", { clipGainText (gain) }));
    menu.addItem (tr ("Reset gain"), menuAction ([audio] (PlaylistComponent& p) { p.setClipGainsDb (audio, 0.0); }));
    menu.addItem (tr ("Normalize"), menuAction ([audio] (PlaylistComponent& p) { p.normalizeClips (audio); }));
    menu.addSeparator();
    menu.addItem (tr ("Copy value"), [db] { copiedGain() = { db, true }; });
    menu.addItem (tr ("Paste value"), copiedGain().copied, false,
                  menuAction ([audio] (PlaylistComponent& p) { p.setClipGainsDb (audio, copiedGain().db); }));
    menu.addItem (tr ("Type in value..."), menuAction ([audio, db] (PlaylistComponent& p) {
                      auto* window = new juce::AlertWindow (tr ("Clip gain"),
                                                            trArgs ("Decibels ({0} to {1})", { juce::String (lowestDb, 1), "+" + juce::String ((int) highestDb) }),
                                                            juce::MessageBoxIconType::NoIcon);
                      window->addTextEditor ("value", juce::String (db, 2));
                      window->addButton (tr ("OK"), 1, juce::KeyPress (juce::KeyPress::returnKey));
                      window->addButton (tr ("Cancel"), 0, juce::KeyPress (juce::KeyPress::escapeKey));
                      juce::Component::SafePointer<PlaylistComponent> safe (&p);
                      window->enterModalState (true, juce::ModalCallbackFunction::create ([safe, audio, window] (int result) {
                                                   if (result == 1 && safe != nullptr)
                                                       safe->setClipGainsDb (audio, typedGainDb (window->getTextEditorContents ("value")));
                                               }),
                                               true);
                  }));
    return menu;
}

void PlaylistComponent::showGainMenu (int clip)
{
    auto menu = buildGainMenu (clip);
    if (menu.getNumItems() > 0)
        menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this).withMousePosition());
}
} // namespace kelv
