#include "ui/mixer/MixerOptions.h"

#include "app/Translation.h"
#include "engine/AudioEngine.h"
#include "model/Song.h"
#include "ui/hints/HintBar.h"
#include "ui/mainwindow/UiOptions.h"
#include "ui/mixer/MixerStrips.h"

namespace kelv
{
juce::PopupMenu mixerLayoutMenu (MixerStrips& strips)
{
    juce::PopupMenu menu;
    juce::Component::SafePointer<MixerStrips> safe (&strips);
    for (int i = 0; i < 8; ++i)
    {
        menu.addItem (tr (mixerLayoutName (i)), true, i == strips.layout, [safe, i] {
            if (safe != nullptr)
                safe->setLayout (i);
        });
        if (i == 2 || i == 6)
            menu.addSeparator();
    }
    return menu;
}

namespace mixeroptions
{
void addItems (juce::PopupMenu& menu, AudioEngine& engine, bool newProjectItems)
{
    const auto& song = engine.getSong();
    menu.addItem (tr ("Clean mixer: no built-in EQ on the inserts (this project)"), true, song.cleanMixer, [&engine, on = ! song.cleanMixer] {
        engine.edit ([on] (Song& s) { s.cleanMixer = on; }, true);
        if (! on)
            return;
        int shaped = 0;
        for (const auto& ins : engine.getSong().mixer)
            shaped += ins.eq[0] != 0.0f || ins.eq[1] != 0.0f || ins.eq[2] != 0.0f ? 1 : 0;
        if (shaped > 0)
            ui::setTransientHint ({ trArgs ("Clean mixer: the EQ of {0} insert(s) is bypassed and hidden (kept in the project)", { juce::String (shaped) }) }, 5000);
    });
    const bool usedOnly = viewOptions().mixerUsedOnly.load();
    menu.addItem (tr ("Show only used inserts"), true, usedOnly, [v = ! usedOnly] {
        if (setUsedOnly)
            setUsedOnly (v);
        else
            viewOptions().mixerUsedOnly = v;
        if (onChanged)
            onChanged();
    });
    const int count = (int) song.mixer.size();
    menu.addItem (tr ("Remove unused inserts at the end"), count >= 2 && ! song.insertInUse (count - 1), false, [&engine] {
        int removed = 0;
        engine.edit ([&removed] (Song& s) { removed = s.trimUnusedInserts (0); }, true);
        ui::setTransientHint ({ trArgs ("Removed {0} unused insert(s)", { juce::String (removed) }) }, 3000);
    });
    // the settings for new projects belong to the main window, which adds them to its own menu
    juce::ignoreUnused (newProjectItems);
}
} // namespace mixeroptions
} // namespace kelv
