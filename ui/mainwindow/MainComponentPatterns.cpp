#include "ui/mainwindow/MainComponent.h"

#include "app/Translation.h"
#include "app/platform/Text.h"
#include "engine/AudioEngine.h"
#include "model/edit/PatternOps.h"
#include "ui/export/RenderToClips.h"
#include "ui/mainwindow/MainWindowHooks.h"
#include "ui/widgets/ColourPicker.h"
#include "ui/widgets/MenuHeader.h"
#include "ui/widgets/SmallDialogs.h"
#include "ui/widgets/ValueInteraction.h"

namespace kelv
{
namespace
{
juce::String barsText (int bars)
{
    return bars == 1 ? tr ("1 bar") : trArgs ("{0} bars", { juce::String (bars) });
}

bool validPattern (const Song& song, int index)
{
    return index >= 0 && index < (int) song.patterns.size();
}
} // namespace

void MainComponent::refreshPatternBox()
{
    const auto& song = engine.getSong();
    juce::StringArray names;
    for (const auto& pattern : song.patterns)
        names.add (platform::toText (pattern.name));
    patternBox.showPatterns (names, song.currentPattern);

    if (validPattern (song, song.currentPattern))
        patternSelector.show (names[song.currentPattern], patternColour (song, song.currentPattern));
    else
        patternSelector.show ({}, juce::Colours::transparentBlack);
    updatePatternLengthBox();
}

void MainComponent::selectPattern (int index)
{
    const auto& song = engine.getSong();
    if (! validPattern (song, index) || index == song.currentPattern)
        return;
    engine.edit ([index] (Song& s) { s.currentPattern = index; }, false);
    refreshPatternBox();
}

void MainComponent::stepPattern (int delta)
{
    const auto& song = engine.getSong();
    const int n = (int) song.patterns.size();
    if (n == 0)
        return;
    if (delta <= 0 || song.currentPattern + delta < n || song.patterns.back().notes.empty())
    {
        selectPattern (song.patternStep (delta));
        return;
    }
    engine.edit ([delta] (Song& s) { s.currentPattern = s.stepPatternCreating (delta); }, true);
    refreshPatternBox();
}

void MainComponent::newPattern()
{
    engine.edit (
        [] (Song& s) {
            Pattern pattern;
            pattern.name = s.nextPatternName();
            s.patterns.push_back (std::move (pattern));
            s.currentPattern = (int) s.patterns.size() - 1;
        },
        true);
    refreshPatternBox();
}

void MainComponent::nextEmptyPattern()
{
    engine.edit ([] (Song& s) { s.nextEmptyPattern(); }, true);
    refreshPatternBox();
    showRenamePattern (engine.getSong().currentPattern);
}

void MainComponent::showRenamePattern (int index)
{
    const auto& song = engine.getSong();
    if (! validPattern (song, index) || ! ui::canShowWindows())
        return;
    const auto& pattern = song.patterns[(size_t) index];
    juce::Component::SafePointer<MainComponent> safe (this);
    showNameAndColourDialog (tr ("Rename pattern"), platform::toText (pattern.name), pattern.colour,
                             [safe, index] (const juce::String& name, unsigned colour) {
                                 if (safe == nullptr || ! validPattern (safe->engine.getSong(), index))
                                     return;
                                 const auto utf8 = name.toStdString();
                                 safe->engine.edit (
                                     [index, utf8, colour] (Song& s) {
                                         s.patterns[(size_t) index].name = utf8;
                                         s.patterns[(size_t) index].colour = colour;
                                     },
                                     true);
                                 safe->refreshPatternBox();
                             });
}

void MainComponent::deleteCurrentPattern()
{
    if (engine.getSong().patterns.size() < 2)
        return;
    engine.edit ([] (Song& s) { s.removePattern (s.currentPattern); }, true);
    refreshPatternBox();
}

void MainComponent::insertPatternHere()
{
    engine.edit ([] (Song& s) { s.insertPattern (s.currentPattern, s.nextPatternName()); }, true);
    refreshPatternBox();
}

void MainComponent::clonePatternNow()
{
    engine.edit ([] (Song& s) { clonePattern (s, s.currentPattern); }, true);
    refreshPatternBox();
}

void MainComponent::movePatternNow (int direction)
{
    engine.edit ([direction] (Song& s) { s.movePattern (s.currentPattern, direction); }, true);
    refreshPatternBox();
}

void MainComponent::splitPatternByChannelNow()
{
    int count = 0;
    engine.edit ([&count] (Song& s) { count = s.splitPatternByChannel (s.currentPattern); }, true);
    refreshPatternBox();
    if (count == 0 && ui::canShowWindows())
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::InfoIcon, tr ("Split by channel"),
                                                tr ("This pattern has no notes."));
}

void MainComponent::setPatternLength (int pattern, std::int64_t ticks)
{
    const auto& song = engine.getSong();
    if (! validPattern (song, pattern) || song.patterns[(size_t) pattern].length == ticks)
        return;
    engine.edit ([pattern, ticks] (Song& s) { s.patterns[(size_t) pattern].length = ticks; }, true);
    updatePatternLengthBox();
}

void MainComponent::setPatternColour (int pattern, std::uint32_t colour)
{
    if (! validPattern (engine.getSong(), pattern))
        return;
    engine.edit ([pattern, colour] (Song& s) { s.patterns[(size_t) pattern].colour = colour; }, true);
    refreshPatternBox();
}

void MainComponent::setPatternLengthBars (int bars)
{
    const auto& song = engine.getSong();
    const int i = song.currentPattern;
    if (! validPattern (song, i))
        return;
    const auto ticks = (std::int64_t) juce::jmax (song.beatsPerBar, 1) * juce::jlimit (0, 999, bars) * 960;
    if (ticks != song.patterns[(size_t) i].length)
        engine.edit ([i, ticks] (Song& s) { s.patterns[(size_t) i].length = ticks; }, true);
    updatePatternLengthBox();
}

void MainComponent::updatePatternLengthBox()
{
    const auto& song = engine.getSong();
    const int i = song.currentPattern;
    if (! validPattern (song, i))
        return;
    const auto bar = (std::int64_t) juce::jmax (song.beatsPerBar, 1) * 960;
    const auto& pattern = song.patterns[(size_t) i];
    const auto length = pattern.lengthTicks (song.beatsPerBar);
    const int shownBars = (int) juce::jmax<std::int64_t> (1, (length + bar - 1) / bar);
    const bool automatic = pattern.length == 0;
    if (! patternLengthBox.show (shownBars, automatic))
        return;
    patternLengthBox.setTooltip (automatic ? trArgs ("Pattern length: {0} (automatic, from the notes)", { barsText (shownBars) })
                                           : trArgs ("Pattern length: {0}", { barsText (shownBars) }));
}

juce::PopupMenu MainComponent::makePatternMenu (std::vector<int> patterns)
{
    const auto& song = engine.getSong();
    const int i = song.currentPattern, n = (int) song.patterns.size();
    juce::PopupMenu menu;
    if (! validPattern (song, i))
        return menu;
    const auto& pattern = song.patterns[(size_t) i];
    const auto bar = (std::int64_t) juce::jmax (song.beatsPerBar, 1) * 960;
    if (patterns.empty())
        patterns = { i };

    ui::addMenuHeader (menu, tr ("Pattern"), platform::toText (pattern.name), patternColour (song, i).getARGB(),
                       [this, i] { showRenamePattern (i); });
    menu.addItem (tr ("Next pattern"), i + 1 < n, false, [this] { selectPattern (engine.getSong().patternStep (1)); });
    menu.addItem (tr ("Previous pattern"), i > 0, false, [this] { selectPattern (engine.getSong().patternStep (-1)); });
    menu.addItem (tr ("First empty pattern (and name it)"), [this] {
        engine.edit ([] (Song& s) { s.selectEmptyPattern(); }, true);
        refreshPatternBox();
        showRenamePattern (engine.getSong().currentPattern);
    });
    menu.addItem (tr ("Next empty pattern (and name it)"), [this] { nextEmptyPattern(); });
    menu.addItem (tr ("Next empty pattern (no naming)"), [this] {
        engine.edit ([] (Song& s) { s.nextEmptyPattern(); }, true);
        refreshPatternBox();
    });
    menu.addSeparator();
    menu.addItem (tr ("Rename and color..."), [this, i] { showRenamePattern (i); });

    const auto mouse = juce::Desktop::getInstance().getMainMouseSource().getScreenPosition().roundToInt();
    menu.addSubMenu (tr ("Color"), ui::colourMenu (pattern.colour, [this, i] (unsigned colour) { setPatternColour (i, colour); },
                                                   { mouse.x, mouse.y, 1, 1 }));

    juce::PopupMenu length;
    length.addItem (tr ("Automatic (from notes)"), true, pattern.length == 0, [this, i] { setPatternLength (i, 0); });
    for (int bars : { 1, 2, 4, 8, 16, 32 })
        length.addItem (barsText (bars), true, pattern.length == bars * bar,
                        [this, i, ticks = bars * bar] { setPatternLength (i, ticks); });
    menu.addSubMenu (tr ("Length"), length);

    menu.addItem (tr ("Insert an empty pattern before this one"), [this] { insertPatternHere(); });
    menu.addItem (tr ("Clone"), [this] { clonePatternNow(); });
    menu.addItem (tr ("Move up"), i > 0, false, [this] { movePatternNow (-1); });
    menu.addItem (tr ("Move down"), i + 1 < n, false, [this] { movePatternNow (1); });
    menu.addItem (tr ("Split by channel (one new pattern per channel)"), ! pattern.notes.empty(), false,
                  [this] { splitPatternByChannelNow(); });
    menu.addItem (tr ("Quick render as audio clip"), [this, patterns] { renderPatternsAsAudioClips (engine, patterns, 1); });
    menu.addItem (tr ("Render as audio clip..."), [this, patterns] { renderPatternsAsAudioClips (engine, patterns, 0); });
    menu.addItem (tr ("Render and replace..."), [this, patterns] { renderPatternsAsAudioClips (engine, patterns, 2); });

    juce::PopupMenu signature;
    for (int beats : { 2, 3, 4, 5, 6, 7, 8, 9, 12 })
        signature.addItem (juce::String (beats) + "/4", true, song.beatsPerBar == beats, [this, beats] {
            engine.edit ([beats] (Song& s) { s.beatsPerBar = beats; }, true);
            updatePatternLengthBox();
        });
    menu.addSubMenu (tr ("Song time signature"), signature);
    menu.addSeparator();
    menu.addItem (tr ("Delete pattern"), n > 1, false, [this, i] {
        if (engine.getSong().patterns.size() < 2)
            return;
        engine.edit ([i] (Song& s) { s.removePattern (i); }, true);
        refreshPatternBox();
    });
    return menu;
}

void MainComponent::showPatternMenu()
{
    makePatternMenu ({}).showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&patternMenuButton));
}

void MainComponent::showRackPatternList()
{
    const auto& song = engine.getSong();
    juce::PopupMenu menu;
    for (int k = 0; k < (int) song.patterns.size(); ++k)
        menu.addItem (platform::toText (song.patterns[(size_t) k].name), true, k == song.currentPattern,
                      [this, k] { selectPattern (k); });
    menu.addSeparator();
    menu.addItem (tr ("New pattern"), [this] { newPattern(); });
    menu.addItem (tr ("Rename and color the pattern"), [this] { showRenamePattern (engine.getSong().currentPattern); });
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&patternSelector));
}

void MainComponent::showPatternLengthMenu()
{
    const auto& song = engine.getSong();
    if (! validPattern (song, song.currentPattern))
        return;
    const auto& pattern = song.patterns[(size_t) song.currentPattern];
    const auto bar = (std::int64_t) juce::jmax (song.beatsPerBar, 1) * 960;
    juce::PopupMenu menu;
    menu.addSectionHeader (tr ("Pattern length"));
    menu.addItem (tr ("Automatic (from notes)"), true, pattern.length == 0, [this] { setPatternLengthBars (0); });
    for (int bars : { 1, 2, 4, 8, 16, 32 })
        menu.addItem (barsText (bars), true, pattern.length == bars * bar, [this, bars] { setPatternLengthBars (bars); });
    menu.addSeparator();
    menu.addItem (tr ("Type value..."), [this] {
        ui::ValueSpec spec;
        spec.name = tr ("Pattern length (bars, 0 = automatic)");
        spec.min = 0.0;
        spec.max = 999.0;
        spec.interval = 1.0;
        const double shown = patternLengthBox.automatic ? 0.0 : (double) patternLengthBox.bars;
        juce::Component::SafePointer<MainComponent> safe (this);
        ui::typeValue (patternLengthBox, spec, shown, [safe] (double value) {
            if (safe != nullptr)
                safe->setPatternLengthBars ((int) std::lround (value));
        });
    });
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&patternLengthBox));
}
} // namespace kelv
