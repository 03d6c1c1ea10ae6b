// Language choice and the performance-mode preparation dialog.
#include "ui/mainwindow/MainComponent.h"

#include "app/Translation.h"
#include "app/platform/Shell.h"
#include "engine/AudioEngine.h"
#include "ui/project/SecondaryWindows.h"

namespace kelv
{
void MainComponent::showLanguageChoice (const juce::String& code)
{
    if (code == readSavedLanguage())
        return;
    saveLanguage (code);

    // The table of the chosen language is not loaded before the restart: the question stays in English.
    auto* window = new juce::AlertWindow ("Language", "The new language is applied when Tavlen restarts.",
                                          juce::MessageBoxIconType::InfoIcon);
    window->addButton ("Restart now", 1, juce::KeyPress (juce::KeyPress::returnKey));
    window->addButton ("Later", 0, juce::KeyPress (juce::KeyPress::escapeKey));
    juce::Component::SafePointer<MainComponent> self (this);
    window->enterModalState (true, juce::ModalCallbackFunction::create ([self] (int result) {
                                 if (self == nullptr || result != 1)
                                     return;
                                 self->confirmDiscard ([] {
                                     platform::relaunch();
                                     juce::JUCEApplicationBase::quit();
                                 });
                             }),
                             true);
    prepareSecondaryWindow (window);
}

void MainComponent::applyPerformancePreparation (int countIndex, int spacingIndex)
{
    const std::uint32_t count = countIndex < 0 ? 4u : 4u << std::min (countIndex, 4);
    const std::int64_t steps = spacingIndex < 0 ? 1 : (std::int64_t) 1 << std::min (spacingIndex, 7);
    engine.edit ([count, steps] (Song& song) { song.prepareForPerformance (count, steps * 240); }, true);
    showPanel (workspace::playlist);
    playlist.runAction ("playlist.zoomPerformance");
}

std::unique_ptr<juce::AlertWindow> MainComponent::makePerformanceDialog()
{
    auto window = std::make_unique<juce::AlertWindow> (
        tr ("Prepare for performance mode"),
        tr ("Inserts empty columns before the song for the clips to launch, a marker on each, and a Start marker where the song begins; Performance mode is turned on."),
        juce::MessageBoxIconType::NoIcon);
    window->addComboBox ("count", { "4", "8", "16", "32", "64" }, tr ("Marker count"));
    window->getComboBoxComponent ("count")->setSelectedItemIndex (2, juce::dontSendNotification);
    juce::StringArray spacings;
    for (const char* text : { "1 step", "2 steps", "1 beat", "2 beats", "1 bar", "2 bars", "4 bars", "8 bars" })
        spacings.add (tr (text));
    window->addComboBox ("spacing", spacings, tr ("Spacing"));
    window->getComboBoxComponent ("spacing")->setSelectedItemIndex (4, juce::dontSendNotification);
    window->addButton (tr ("Accept"), 1, juce::KeyPress (juce::KeyPress::returnKey));
    window->addButton (tr ("Cancel"), 0, juce::KeyPress (juce::KeyPress::escapeKey));
    return window;
}

void MainComponent::prepareForPerformance()
{
    auto* window = makePerformanceDialog().release();
    juce::Component::SafePointer<MainComponent> self (this);
    window->enterModalState (true, juce::ModalCallbackFunction::create ([self, window] (int result) {
                                 if (self != nullptr && result == 1)
                                     self->applyPerformancePreparation (window->getComboBoxComponent ("count")->getSelectedItemIndex(),
                                                                        window->getComboBoxComponent ("spacing")->getSelectedItemIndex());
                             }),
                             true);
    prepareSecondaryWindow (window);
}
} // namespace kelv
