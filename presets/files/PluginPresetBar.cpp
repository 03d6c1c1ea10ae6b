#include "presets/files/PluginPresetBar.h"

#include "app/Translation.h"
#include "presets/banks/PresetFolders.h"
#include "presets/files/PluginPresetFiles.h"
#include "ui/hints/HintBar.h"
#include "ui/theme/Theme.h"
#include "ui/widgets/FileChoosers.h"
#include "ui/widgets/SmallDialogs.h"

namespace kelv::pluginpresetui
{
namespace
{
constexpr int barHeight = 26;

/** Window content: the bar on top, the plugin's editor below, sized after the editor. */
class EditorWithBar final : public juce::Component, private juce::ComponentListener
{
public:
    EditorWithBar (juce::AudioPluginInstance& plugin, juce::Component* editorToOwn, std::function<void()> onPresetChanged)
        : bar (plugin, std::move (onPresetChanged)), editor (editorToOwn)
    {
        addAndMakeVisible (bar);
        addAndMakeVisible (*editor);
        editor->addComponentListener (this);
        setSize (std::max (editor->getWidth(), 200), editor->getHeight() + barHeight);
    }

    ~EditorWithBar() override
    {
        editor->removeComponentListener (this);
        editor.reset(); // the editor goes before the bar and its plugin reference
    }

    void resized() override
    {
        auto area = getLocalBounds();
        bar.setBounds (area.removeFromTop (barHeight).reduced (2, 2));
        if (! followingEditor)
        {
            const juce::ScopedValueSetter<bool> guard (followingEditor, true);
            editor->setBounds (area);
        }
    }

    PresetBar bar;

private:
    std::unique_ptr<juce::Component> editor;
    bool followingEditor = false;

    void componentMovedOrResized (juce::Component&, bool, bool wasResized) override
    {
        if (! wasResized || followingEditor)
            return;
        const juce::ScopedValueSetter<bool> guard (followingEditor, true);
        editor->setTopLeftPosition (0, barHeight);
        setSize (std::max (editor->getWidth(), 200), editor->getHeight() + barHeight);
    }
};
} // namespace

PresetBar::PresetBar (juce::AudioPluginInstance& p, std::function<void()> callback)
    : plugin (p), onPresetChanged (std::move (callback))
{
    previousButton.setButtonText (juce::String::fromUTF8 ("\xe2\x97\x80"));
    nextButton.setButtonText (juce::String::fromUTF8 ("\xe2\x96\xb6"));
    previousButton.setTooltip (tr ("Previous preset"));
    nextButton.setTooltip (tr ("Next preset"));
    setTooltip (tr ("Presets: the plugin's programs and your presets; save, load and export preset files"));
    previousButton.onClick = [this] { step (-1); };
    nextButton.onClick = [this] { step (1); };
    addAndMakeVisible (previousButton);
    addAndMakeVisible (nextButton);
    setRepaintsOnMouseActivity (true);
    if (plugin.getNumPrograms() > 1)
    {
        currentProgram = plugin.getCurrentProgram();
        currentName = plugin.getProgramName (currentProgram);
    }
}

PresetBar::~PresetBar() = default;

void PresetBar::setName (const juce::String& newName)
{
    currentName = newName;
    changed();
}

void PresetBar::changed()
{
    repaint();
    if (onPresetChanged)
        onPresetChanged();
}

void PresetBar::warn (const char* title, const juce::String& message)
{
    warning = tr (title) + ": " + message;
    showMessageAsync (juce::MessageBoxIconType::WarningIcon, tr (title), message);
}

juce::File PresetBar::pluginFolder() const { return presetFolder (plugin.getName()); }

std::vector<PresetBar::Entry> PresetBar::entries()
{
    std::vector<Entry> list;
    const int programs = plugin.getNumPrograms();
    if (programs > 1)
        for (int i = 0; i < programs; ++i)
        {
            auto name = plugin.getProgramName (i);
            list.push_back ({ i, {}, name.isNotEmpty() ? name : trArgs ("Program {0}", { juce::String (i + 1) }) });
        }
    for (const auto& file : userPresetFiles (plugin.getName()))
        list.push_back ({ -1, file, file.getFileNameWithoutExtension() });
    return list;
}

juce::PopupMenu PresetBar::buildMenu()
{
    const auto list = entries();
    juce::PopupMenu menu, programs;
    int programCount = 0;
    for (const auto& e : list)
        if (e.program >= 0)
        {
            ++programCount;
            programs.addItem (e.label, true, currentFile == juce::File() && e.program == currentProgram, [this, e] { apply (e); });
        }
    if (programCount > 32)
        menu.addSubMenu (trArgs ("Plugin presets ({0})", { juce::String (programCount) }), programs);
    else if (programCount > 0)
    {
        menu.addSectionHeader (tr ("Plugin presets"));
        for (juce::PopupMenu::MenuItemIterator it (programs); it.next();)
            menu.addItem (it.getItem());
    }
    bool headerAdded = false;
    for (const auto& e : list)
        if (e.program < 0)
        {
            if (! headerAdded)
                menu.addSectionHeader (tr ("Your presets"));
            headerAdded = true;
            menu.addItem (e.label, true, e.file.getFullPathName().equalsIgnoreCase (currentFile.getFullPathName()), [this, e] { apply (e); });
        }
    menu.addSeparator();
    menu.addItem (tr ("Save preset..."), [this] { saveAs(); });
    menu.addItem (tr ("Load preset file..."), [this] { loadFile(); });
    menu.addItem (tr ("Export preset file..."), [this] { exportFile(); });
    if (currentFile.existsAsFile())
        menu.addItem (trArgs ("Delete preset \"{0}\"", { currentFile.getFileNameWithoutExtension() }), [this] { deleteCurrent(); });
    menu.addItem (tr ("Show the presets folder"), [folder = pluginFolder()] {
        (void) folder.createDirectory();
        folder.startAsProcess();
    });
    return menu;
}

void PresetBar::showMenu()
{
    buildMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this));
}

void PresetBar::apply (const Entry& entry)
{
    if (entry.program < 0)
    {
        juce::String error;
        if (! load (plugin, entry.file, error))
            return warn ("Load preset", error);
        currentFile = entry.file;
        currentProgram = -1;
    }
    else
    {
        plugin.setCurrentProgram (entry.program);
        currentProgram = entry.program;
        currentFile = juce::File();
    }
    currentName = entry.label;
    changed();
}

void PresetBar::step (int delta)
{
    const auto list = entries();
    if (list.empty())
        return;
    int current = -1;
    for (size_t i = 0; i < list.size(); ++i)
    {
        const auto& e = list[i];
        const bool isProgram = currentProgram >= 0 && e.program == currentProgram && currentFile == juce::File();
        const bool isFile = currentFile != juce::File() && e.program < 0
                            && e.file.getFullPathName().equalsIgnoreCase (currentFile.getFullPathName());
        if (isProgram || isFile)
            current = (int) i;
    }
    const int next = presetStep (current, delta, (int) list.size());
    apply (list[(size_t) next]);
    ui::Hint hint;
    hint.text = currentName;
    hint.value = juce::String (presetCounterText (next, (int) list.size()));
    ui::setTransientHint (hint, 2500);
}

void PresetBar::saveAs()
{
    auto window = std::make_unique<juce::AlertWindow> (tr ("Save preset"), tr ("Name of the preset:"), juce::MessageBoxIconType::NoIcon, this);
    window->addTextEditor ("name", currentName.isNotEmpty() ? currentName : tr ("My preset"));
    window->addButton (tr ("Save"), 1, juce::KeyPress (juce::KeyPress::returnKey));
    window->addButton (tr ("Cancel"), 0, juce::KeyPress (juce::KeyPress::escapeKey));
    auto* raw = window.release();
    raw->enterModalState (true, juce::ModalCallbackFunction::create ([safe = juce::Component::SafePointer<PresetBar> (this), raw] (int result) {
        const auto name = raw->getTextEditorContents ("name").trim();
        if (result == 1 && name.isNotEmpty() && safe != nullptr)
            safe->saveNamed (name);
    }), true);
}

bool PresetBar::saveNamed (const juce::String& text)
{
    const auto name = text.trim();
    if (name.isEmpty())
        return false;
    const auto file = pluginFolder().getChildFile (juce::File::createLegalFileName (name) + ".kelvpreset");
    juce::String error;
    if (! save (plugin, file, name, error))
    {
        warn ("Save preset", error);
        return false;
    }
    currentFile = file;
    currentProgram = -1;
    currentName = name;
    changed();
    return true;
}

void PresetBar::loadFile()
{
    ui::makeChooser (chooser, tr ("Load preset"), pluginFolder(), "*.kelvpreset;*.fxp;*.fxb;*.vstpreset");
    ui::launchChooser (chooser, juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                       [safe = juce::Component::SafePointer<PresetBar> (this)] (const juce::FileChooser& fc) {
                           const auto file = fc.getResult();
                           if (safe != nullptr && file.existsAsFile())
                               safe->apply ({ -1, file, file.getFileNameWithoutExtension() });
                       });
}

void PresetBar::exportFile()
{
    const auto base = currentName.isNotEmpty() ? currentName : plugin.getName();
    ui::makeChooser (chooser, tr ("Export preset"), pluginFolder().getChildFile (juce::File::createLegalFileName (base) + ".kelvpreset"),
                     presetWildcard (plugin));
    ui::launchChooser (chooser,
                       juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                           | juce::FileBrowserComponent::warnAboutOverwriting,
                       [safe = juce::Component::SafePointer<PresetBar> (this)] (const juce::FileChooser& fc) {
                           const auto file = fc.getResult();
                           if (safe != nullptr && file != juce::File())
                               safe->exportTo (file);
                       });
}

bool PresetBar::exportTo (juce::File file)
{
    if (! isPresetFileExtension (file))
        file = file.withFileExtension ("kelvpreset");
    juce::String error;
    if (save (plugin, file, file.getFileNameWithoutExtension(), error))
        return true;
    warn ("Export preset", error);
    return false;
}

void PresetBar::deleteCurrent()
{
    (void) currentFile.deleteFile();
    currentFile = juce::File();
    currentName.clear();
    changed();
}

void PresetBar::mouseUp (const juce::MouseEvent& e)
{
    if (e.x > nameAreaX - 1 && ! e.mouseWasDraggedSinceMouseDown())
        showMenu();
}

void PresetBar::resized()
{
    const int h = getHeight();
    const int buttonWidth = std::min (24, getWidth());
    previousButton.setBounds (0, 0, buttonWidth, h);
    nextButton.setBounds (26, 0, 24, h);
}

void PresetBar::paint (juce::Graphics& g)
{
    const auto area = getLocalBounds().toFloat().withLeft ((float) nameAreaX);
    const bool over = isMouseOver (false);
    g.setColour (over ? theme::controlDown : theme::controlHover);
    g.fillRoundedRectangle (area, 4.0f);
    g.setFont (juce::Font (13.0f));
    g.setColour (currentName.isNotEmpty() ? theme::text : theme::textDim);
    const float textWidth = std::max (0.0f, std::max (0.0f, area.getWidth() - 16.0f) - 12.0f);
    g.drawText (currentName.isNotEmpty() ? currentName : tr ("Presets"), juce::Rectangle<float> (area.getX() + 8.0f, 0.0f, textWidth, (float) getHeight()),
                juce::Justification::centredLeft, true);
    const float cx = (float) getWidth() - 10.0f, cy = (float) getHeight() * 0.5f;
    juce::Path arrow;
    arrow.addTriangle (cx - 4.0f, cy - 2.0f, cx + 4.0f, cy - 2.0f, cx, cy + 3.0f);
    g.setColour (theme::textDim);
    g.fillPath (arrow);
}

std::unique_ptr<juce::Component> withPresetBar (juce::AudioPluginInstance* plugin, juce::Component* editor,
                                                std::function<void()> onPresetChanged)
{
    if (plugin == nullptr)
        return std::unique_ptr<juce::Component> (editor);
    return std::make_unique<EditorWithBar> (*plugin, editor, std::move (onPresetChanged));
}
} // namespace kelv::pluginpresetui
