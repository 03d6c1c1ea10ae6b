#include "ui/browser/BrowserComponent.h"

#include "app/Translation.h"
#include "presets/files/PluginPresetFiles.h"
#include "ui/widgets/SmallDialogs.h"
#include "ui/theme/Icons.h"
#include "ui/theme/Theme.h"

namespace kelv
{
BrowserComponent::BrowserComponent (AudioEngine& e, int r) : engine (e), role (r)
{
    setOpaque (true);
}

void BrowserComponent::paint (juce::Graphics& g)
{
    g.fillAll (theme::boxFill);
    const char* roots[] = { "Current project", "Recent files", "Plugin database", "Samples", "Projects", "Presets" };
    g.setFont (13.0f);
    int y = 6;
    for (const char* root : roots)
    {
        drawIcon (g, 16, { 8.0f, (float) y + 3.0f, 16.0f, 16.0f }, theme::textDim);
        g.setColour (theme::text);
        g.drawText (tr (root), 30, y, getWidth() - 36, 22, juce::Justification::centredLeft);
        y += 24;
    }
}

bool BrowserComponent::openPluginPresetFile (const juce::File& file)
{
    // Native effect presets share the ".kelvpreset" extension; only plugin preset texts count.
    if (! isPresetFileExtension (file) || (file.hasFileExtension ("kelvpreset") && ! pluginpresetui::readKelvPreset (file)))
        return false;
    juce::String error;
    if (! pluginpresetui::applyFromBrowser (engine, file, error))
        showMessageAsync (juce::MessageBoxIconType::InfoIcon, tr ("Plugin preset"), error);
    return true;
}

bool sampleBrowserWasOpen()
{
    return false;
}
} // namespace kelv
