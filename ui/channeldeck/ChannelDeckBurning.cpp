// Burning loops and note effects into notes, and slicing a channel's sample.
#include "ui/channeldeck/ChannelDeckComponent.h"

#include "app/Translation.h"
#include "engine/AudioEngine.h"
#include "ui/mainwindow/MainWindowHooks.h"
#include "engine/samples/SampleData.h"
#include "model/SampleSlicing.h"
#include "model/edit/ChannelBurn.h"

#include <algorithm>
#include <cmath>

namespace kelv
{
namespace
{
/** Ticks rounded to the nearest tick, halves away from zero. */
std::int64_t roundTicks (double ticks) { return (std::int64_t) std::llround (ticks); }
} // namespace

void ChannelDeckComponent::burnLoops (bool selectedOnly)
{
    const auto selection = engine.getSelectedChannels();
    engine.edit ([selection, selectedOnly] (Song& s) {
        auto* p = currentPatternOf (s);
        if (p == nullptr)
            return;
        if (selectedOnly)
        {
            for (const int channel : selection)
                p->burnChannelLoop (channel, s.beatsPerBar);
        }
        else
        {
            for (const int channel : p->channelLoopChoices (s.beatsPerBar))
                p->burnChannelLoop (channel, s.beatsPerBar);
        }
    }, true);
    repaint();
}

void ChannelDeckComponent::burnLoopOf (int channel)
{
    engine.edit ([channel] (Song& s) {
        if (auto* p = currentPatternOf (s); p != nullptr && validChannel (s, channel))
            p->burnChannelLoop (channel, s.beatsPerBar);
    }, true);
    repaint();
}

void ChannelDeckComponent::burnMidi (int channel, bool toNewPattern)
{
    const auto& song = engine.getSong();
    if (! validChannel (song, channel) || currentPatternOf (song) == nullptr)
        return;
    if (channelburn::renderNotes (song, song.currentPattern, channel).empty())
    {
        if (ui::canShowWindows())
            juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::InfoIcon, tr ("Nothing to burn"),
                                                    tr ("The selected channel doesn't contain any notes to burn."));
        return;
    }

    juce::WeakReference<ChannelDeckComponent> weak (this);
    const auto burn = [weak, channel, toNewPattern] (channelburn::Reset reset) {
        if (weak == nullptr)
            return;
        weak->engine.edit ([channel, toNewPattern, reset] (Song& s) { channelburn::burnChannel (s, channel, toNewPattern, reset); },
                           true);
        weak->refreshFilter();
        weak->repaint();
    };

    const auto active = channelburn::activeEffects (song, song.currentPattern, channel);
    if (! active.arpeggiator && ! active.echo && ! active.swing && ! active.time)
    {
        burn ({});
        return;
    }

    /** Asks which of the effects that are on to switch off; effects that are off show unticked
        and disabled. */
    struct ResetDialog : public juce::AlertWindow
    {
        explicit ResetDialog (const channelburn::Active& on)
            : juce::AlertWindow (tr ("Reset after burning to MIDI"), tr ("Select what you want to reset:"),
                                 juce::MessageBoxIconType::QuestionIcon)
        {
            const std::pair<juce::ToggleButton*, std::pair<const char*, bool>> rows[] = {
                { &arpeggiator, { "Arpeggiator", on.arpeggiator } },
                { &echo, { "Echo delay", on.echo } },
                { &swingMix, { "Swing mix", on.swing } },
                { &time, { "Time (shift and gate)", on.time } },
            };
            for (const auto& [button, row] : rows)
            {
                button->setButtonText (tr (row.first));
                button->setToggleState (row.second, juce::dontSendNotification);
                button->setEnabled (row.second);
                button->setSize (300, 24);
                addCustomComponent (button);
            }
            addButton (tr ("Burn"), 1, juce::KeyPress (juce::KeyPress::returnKey));
            addButton (tr ("Cancel"), 0, juce::KeyPress (juce::KeyPress::escapeKey));
        }

        channelburn::Reset choice() const
        {
            return { arpeggiator.getToggleState(), echo.getToggleState(), swingMix.getToggleState(), time.getToggleState() };
        }

        juce::ToggleButton arpeggiator, echo, swingMix, time;
    };

    if (! ui::canShowWindows())
        return; // the choice needs its dialog
    auto* dialog = new ResetDialog (active);
    dialog->enterModalState (true, juce::ModalCallbackFunction::create ([dialog, burn] (int result) {
        if (result == 1)
            burn (dialog->choice());
    }), true);
}

void ChannelDeckComponent::sliceChannel (int channel)
{
    const auto& song = engine.getSong();
    if (! validChannel (song, channel))
        return;
    const auto path = juce::String::fromUTF8 (song.channels[(size_t) channel].sample.c_str());
    if (path.isEmpty())
        return;
    const auto sample = loadSample (engine.getFormats(), path);
    if (sample == nullptr || sample->frames() <= 0)
        return;

    const auto frames = sample->frames();
    std::vector<float> positions;
    if (juce::File (path).hasFileExtension ("speech") && ! sample->markers.empty())
        for (const auto marker : sample->markers)
            positions.push_back ((float) ((double) marker / (double) frames));
    else
        positions = detectSlices (*sample, 0.5f, 64);
    if (positions.empty())
        positions.push_back (0.0f);
    // Slice i plays on key 59 + i: slices beyond the highest key are dropped.
    if (positions.size() > 68)
        positions.resize (68);

    const double seconds = (double) frames / sample->sampleRate;
    const double ticksPerSecond = song.bpm * Song::ticksPerBeat / 60.0;
    engine.edit ([channel, positions, seconds, ticksPerSecond] (Song& s) {
        if (! validChannel (s, channel))
            return;
        auto& c = s.channels[(size_t) channel];
        c.samplerSettings.slices = positions;
        Pattern p;
        p.name = c.name + " (slices)";
        for (size_t i = 0; i < positions.size(); ++i)
        {
            const double start = seconds * positions[i];
            const double end = i + 1 < positions.size() ? seconds * positions[i + 1] : seconds;
            Note n;
            n.channel = channel;
            n.position = roundTicks (start * ticksPerSecond);
            n.length = std::max<std::int64_t> (1, roundTicks ((end - start) * ticksPerSecond));
            n.key = 60 + (int) i;
            p.notes.push_back (n);
        }
        p.sortNotes();
        s.patterns.push_back (std::move (p));
        s.currentPattern = (int) s.patterns.size() - 1;
    }, true);
    refreshFilter();
    repaint();
    layoutChanged();
}
} // namespace kelv
