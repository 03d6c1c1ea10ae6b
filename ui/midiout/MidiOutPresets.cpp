#include "ui/midiout/MidiOutEditor.h"

#include "app/Translation.h"
#include "app/platform/Folders.h"
#include "engine/DoRodiveAccess.h"
#include "ui/widgets/FileChoosers.h"
#include "ui/widgets/SmallDialogs.h"

namespace kelv
{
namespace
{
    void sortNaturally (juce::Array<juce::File>& files)
    {
        std::sort (files.begin(), files.end(), [] (const juce::File& a, const juce::File& b)
                   { return a.getFileName().compareNatural (b.getFileName(), false) < 0; });
    }
} // namespace

juce::File MidiOutEditor::drPresetFolder()
{
    const auto data = natives::drFolders().installDataFolder;
    if (data.empty())
        return {};
    return juce::File (juce::String::fromUTF8 (data.c_str()))
        .getChildFile ("Patches")
        .getChildFile ("Plugin presets")
        .getChildFile ("Generators")
        .getChildFile ("MIDI Out");
}

juce::File MidiOutEditor::userPresetFolder()
{
    return kelv::dataFolder().getChildFile ("Presets").getChildFile ("MIDI Out");
}

void MidiOutEditor::addFolder (juce::PopupMenu& menu, const juce::File& folder)
{
    auto folders = folder.findChildFiles (juce::File::findDirectories, false, "*", juce::File::FollowSymlinks::yes);
    sortNaturally (folders);
    for (const auto& sub : folders)
    {
        juce::PopupMenu inner;
        addFolder (inner, sub);
        if (inner.getNumItems() > 0)
            menu.addSubMenu (sub.getFileName(), inner);
    }
    auto files = folder.findChildFiles (juce::File::findFiles, false, "*.drst", juce::File::FollowSymlinks::yes);
    sortNaturally (files);
    for (const auto& file : files)
        menu.addItem (file.getFileNameWithoutExtension(), [this, file] { loadPreset (file); });
}

juce::PopupMenu MidiOutEditor::makePresetsMenu()
{
    juce::PopupMenu menu, dr, mine;
    const auto drFolder = drPresetFolder();
    if (drFolder != juce::File() && drFolder.isDirectory())
        addFolder (dr, drFolder);
    addFolder (mine, userPresetFolder());
    if (dr.getNumItems() > 0)
        menu.addSubMenu (tr ("DO Rodive presets"), dr);
    if (mine.getNumItems() > 0)
        menu.addSubMenu (tr ("My presets"), mine);
    if (menu.getNumItems() > 0)
        menu.addSeparator();
    menu.addItem (tr ("Load preset..."), [this]
                  {
                      const auto dr = drPresetFolder();
                      ui::makeChooser (chooser, tr ("Load preset..."), dr != juce::File() && dr.isDirectory() ? dr : userPresetFolder(), "*.drst");
                      juce::Component::SafePointer<MidiOutEditor> self (this);
                      ui::launchChooser (chooser, juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                                         [self] (const juce::FileChooser& fc)
                                         {
                                             if (self != nullptr && fc.getResult().existsAsFile())
                                                 self->loadPreset (fc.getResult());
                                         });
                  });
    menu.addItem (tr ("Save preset as..."), [this]
                  {
                      userPresetFolder().createDirectory();
                      ui::makeChooser (chooser, tr ("Save preset as..."), userPresetFolder().getChildFile ("MIDI Out.drst"), "*.drst");
                      juce::Component::SafePointer<MidiOutEditor> self (this);
                      ui::launchChooser (chooser,
                                         juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                                             | juce::FileBrowserComponent::warnAboutOverwriting,
                                         [self] (const juce::FileChooser& fc)
                                         {
                                             if (self != nullptr && fc.getResult() != juce::File())
                                                 self->savePreset (fc.getResult());
                                         });
                  });
    return menu;
}

void MidiOutEditor::showPresets()
{
    makePresetsMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&presets));
}

bool MidiOutEditor::savePreset (juce::File file)
{
    file = file.withFileExtension ("drst");
    const auto image = midiout::writeDrst (state);
    if (file.replaceWithData (image.data(), image.size()))
        return true;
    showMessageAsync (juce::MessageBoxIconType::WarningIcon, tr ("Presets"), trArgs ("Could not write {0}", { file.getFullPathName() }));
    return false;
}

bool MidiOutEditor::loadPreset (const juce::File& file)
{
    juce::MemoryBlock block;
    if (file.existsAsFile())
        file.loadFileAsData (block);
    const auto* bytes = static_cast<const std::uint8_t*> (block.getData());
    const auto loaded = midiout::parseState (midiout::drstPayload (std::vector<std::uint8_t> (bytes, bytes + block.getSize())));
    if (! loaded)
    {
        showMessageAsync (juce::MessageBoxIconType::WarningIcon, tr ("Presets"), trArgs ("Could not read {0}", { file.getFileName() }));
        return false;
    }
    edit ([preset = *loaded] (midiout::State& s)
          {
              const int channel = s.channel, port = s.port;
              s = preset;
              s.channel = channel;
              s.port = port;
          });
    return true;
}
} // namespace kelv
