// Key presses and releases of the main window and of secondary windows.
#include "ui/mainwindow/MainComponent.h"

#include "engine/AudioEngine.h"

#include <set>

namespace kelv
{
keys::Place MainComponent::keyContext() const
{
    switch (workspace.focusedPanel)
    {
        case workspace::playlist: return keys::Place::Playlist;
        case workspace::channelDeck: return keys::Place::ChannelDeck;
        case workspace::pianoRoll: return keys::Place::PianoRoll;
        case workspace::mixer: return keys::Place::Mixer;
        case workspace::browser: return keys::Place::Browser;
        default: return keys::Place::Everywhere;
    }
}

keys::TypedNotes MainComponent::typingNotesFor (const juce::KeyPress& key) const
{
    const auto chord = keys::chordOf (key);
    if (! typingPianoOn || chord.modifiers != 0)
        return {};
    return keys::typingNote (chord.key, typingOctave, typingRoot, typingLayout);
}

bool MainComponent::keyPressed (const juce::KeyPress& key)
{
    const auto chord = keys::chordOf (key);

    if (typingPianoOn && chord.modifiers == 0)
    {
        const auto typed = keys::typingNote (chord.key, typingOctave, typingRoot, typingLayout);
        if (typed.inLayout)
        {
            const int code = key.getKeyCode();
            if (audition.holdsTag (code) || heldPerformanceKeys.count (code) != 0)
                return true; // auto-repeat of a key already down

            if (engine.midiSettings().performanceChannel == 1 && engine.launchQueue().active.load() != 0)
            {
                for (int note : typed.notes)
                {
                    LaunchCommand command;
                    if (performanceGrid.handleNote ((std::uint32_t) note, true, command))
                        engine.launchQueue().keyboard.push (command); // a full ring drops the event
                }
                heldPerformanceKeys[code] = typed.notes;
                return true;
            }

            for (int channel : engine.getSelectedChannels())
                for (int note : typed.notes)
                    audition.play (channel, note, 0.8f, code);
            return true;
        }
    }

    const bool typingGuard = typingPianoOn && chord.modifiers != 0;
    const auto place = keyContext();

    const auto userAction = keyMap.userActionFor (chord, place, typingGuard);
    if (! userAction.empty() && runAction (userAction))
        return true;

    if (workspace.focusedPanel == workspace::playlist && workspace.isPanelVisible (workspace::playlist)
        && playlist.handleKey (key))
        return true;
    if (workspace.focusedPanel == workspace::pianoRoll && workspace.isPanelVisible (workspace::pianoRoll)
        && pianoRoll.handleKey (key))
        return true;

    const auto action = keyMap.actionFor (chord, place, typingGuard);
    return ! action.empty() && runAction (action);
}

bool MainComponent::runSecondaryWindowKey (const juce::KeyPress& key)
{
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    const bool textField = dynamic_cast<juce::TextEditor*> (focused) != nullptr;
    const auto chord = keys::chordOf (key);
    const bool typingTakesKey =
        typingPianoOn
        && (chord.modifiers != 0 || keys::typingNote (chord.key, typingOctave, typingRoot, typingLayout).inLayout);
    const auto id = keyMap.globalActionFor (chord, textField, typingTakesKey);
    return ! id.empty() && runAction (id);
}

bool MainComponent::keyStateChanged (bool)
{
    std::set<int> tags;
    for (const auto& note : audition.sounding())
        tags.insert (note.tag);
    for (int tag : tags)
        if (! isKeyDown (tag))
            audition.release (tag);
    releasePerformanceKeys (false);
    return false;
}

void MainComponent::releasePerformanceKeys (bool all)
{
    for (auto it = heldPerformanceKeys.begin(); it != heldPerformanceKeys.end();)
    {
        if (! all && isKeyDown (it->first))
        {
            ++it;
            continue;
        }
        for (int note : it->second)
        {
            LaunchCommand command;
            if (performanceGrid.handleNote ((std::uint32_t) note, false, command))
                engine.launchQueue().keyboard.push (command);
        }
        it = heldPerformanceKeys.erase (it);
    }
}
} // namespace kelv
