#include "presets/files/EffectHeaderBar.h"

#include "app/Translation.h"
#include "app/platform/Folders.h"
#include "engine/AudioEngine.h"
#include "fx/EffectDescriptors.h"
#include "fx/ParamText.h"
#include "fx/drmap/DrEffectConversion.h"
#include "presets/banks/PresetFolders.h"
#include "presets/files/EffectNames.h"
#include "presets/files/FactoryPresets.h"
#include "presets/files/PresetText.h"
#include "presets/hints/ModeDescriptions.h"
#include "presets/hints/ParamHints.h"
#include "ui/theme/SkinPaint.h"
#include "ui/theme/Theme.h"
#include "ui/widgets/ValueTip.h"

#include <map>

namespace kelv
{
namespace pluginheader
{
namespace
{
constexpr size_t mostUndoSteps = 100;
constexpr std::uint32_t mergeWindowMs = 600;
constexpr juce::int64 largestPresetText = 64 * 1024 * 1024;

std::map<std::pair<int, int>, SlotHistory>& historyStore()
{
    static std::map<std::pair<int, int>, SlotHistory> store;
    return store;
}

EffectKind kindAt (const AudioEngine& engine, int insert, int slot)
{
    const auto& mixer = engine.getSong().mixer;
    if (insert < 0 || slot < 0 || insert >= (int) mixer.size() || slot >= (int) mixer[(size_t) insert].effects.size())
        return EffectKind {};
    return (EffectKind) mixer[(size_t) insert].effects[(size_t) slot].kind;
}

/** The slot at (insert, slot) of a song when it still holds the kind. */
template <typename SongType>
auto* slotIn (SongType& song, int insert, int slot, EffectKind kind)
{
    decltype (&song.mixer[0].effects[0]) found = nullptr;
    if (insert < 0 || slot < 0 || insert >= (int) song.mixer.size() || slot >= (int) song.mixer[(size_t) insert].effects.size())
        return found;
    auto& s = song.mixer[(size_t) insert].effects[(size_t) slot];
    return s.kind == (std::uint8_t) kind ? &s : found;
}

Snapshot snapshotOf (const EffectSlot& s) { return { s.params, s.state, s.preset }; }

bool sameSnapshot (const Snapshot& a, const Snapshot& b)
{
    return a.params == b.params && a.state == b.state && a.preset == b.preset; // a NaN never equals itself
}

bool inside (const juce::Rectangle<float>& r, juce::Point<float> p)
{
    return ! r.isEmpty() && p.x >= r.getX() && p.x < r.getRight() && p.y >= r.getY() && p.y < r.getBottom();
}

void paintArch (juce::Graphics& g, juce::Rectangle<float> r, bool redo, juce::Colour colour)
{
    const float cx = r.getCentreX(), cy = r.getCentreY() + 1.5f;
    juce::Path arch;
    arch.addCentredArc (cx, cy, 5.0f, 5.0f, 0.0f, -juce::MathConstants<float>::halfPi, juce::MathConstants<float>::halfPi, true);
    g.setColour (colour);
    g.strokePath (arch, juce::PathStrokeType (1.6f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    const float s = redo ? -1.0f : 1.0f;
    juce::Path head;
    head.addTriangle (cx - 4.0f * s, cy - 5.0f, cx + 0.5f * s, cy - 8.5f, cx + 0.5f * s, cy - 1.5f);
    g.fillPath (head);
}

juce::String fileLabel (const juce::File& f) { return f.getFileNameWithoutExtension(); }
} // namespace

juce::String tooltipFor (Part part)
{
    switch (part)
    {
        case Part::undo: return tr ("Undo this plugin's last change");
        case Part::redo: return tr ("Redo this plugin's change");
        case Part::settingA: return tr ("Setting A: compare two settings (A / B)");
        case Part::settingB: return tr ("Setting B: compare two settings (A / B)");
        case Part::copyAB: return tr ("Copy the setting you hear to the other one (A / B)");
        case Part::presets: return tr ("Presets: factory presets, your presets, save");
        case Part::previousPreset: return tr ("Previous preset");
        case Part::nextPreset: return tr ("Next preset");
        case Part::none:
        default: return {};
    }
}

SlotHistory& historyFor (int insert, int slot, EffectKind kind)
{
    auto& h = historyStore()[{ insert, slot }];
    if (h.kind != kind)
    {
        h.undo.clear();
        h.redo.clear();
        h.kind = kind;
    }
    return h;
}

const SlotHistory* findHistory (int insert, int slot)
{
    const auto& store = historyStore();
    const auto it = store.find ({ insert, slot });
    return it != store.end() ? &it->second : nullptr;
}

juce::File presetsFolder (EffectKind kind)
{
    return platform::settingsFile ("Presets").getChildFile (juce::File::createLegalFileName (juce::String::fromUTF8 (describeNativeEffect (kind).name)));
}

juce::Array<juce::File> userPresetFiles (EffectKind kind)
{
    auto files = presetsFolder (kind).findChildFiles (juce::File::findFiles, false, "*.kelvpreset");
    std::sort (files.begin(), files.end(), [] (const juce::File& a, const juce::File& b) {
        return fileLabel (a).compareNatural (fileLabel (b), false) < 0;
    });
    return files;
}

bool keepMixEnabled (EffectKind kind) { return presetsFolder (kind).getChildFile (".mixlock").existsAsFile(); }

void setKeepMix (EffectKind kind, bool on)
{
    const auto marker = presetsFolder (kind).getChildFile (".mixlock");
    if (on)
    {
        (void) marker.getParentDirectory().createDirectory();
        if (! marker.existsAsFile())
            (void) marker.create();
    }
    else
        (void) marker.deleteFile();
}

void toggleKeepMix (EffectKind kind) { setKeepMix (kind, ! keepMixEnabled (kind)); }

//==============================================================================
PresetBar::PresetBar (AudioEngine& e, int insertIndex, int slotIndex)
    : clock ([] { return juce::Time::getMillisecondCounter(); }), engine (e), insert (insertIndex), slot (slotIndex),
      kind (kindAt (e, insertIndex, slotIndex))
{
}

const EffectSlot* PresetBar::currentSlot() const
{
    return slotIn (engine.getSong(), insert, slot, kind);
}

bool PresetBar::usesOwnPresets() const { return ! factoryPresets (kind).empty() || drPluginNamesFor (kind).empty(); }

juce::Rectangle<float> PresetBar::layout (juce::Rectangle<float> bounds, bool withPresets, float titleWidth)
{
    const float x = bounds.getX(), y = bounds.getY(), w = bounds.getWidth(), h = bounds.getHeight();
    showPresets = withPresets;
    const float bh = std::min (h - 4.0f, 20.0f);
    const float top = y + h / 2.0f - bh / 2.0f;
    auto part = [top, bh] (float left, float right) { return juce::Rectangle<float> (left, top, right - left, bh); };
    float r = x + w - 4.0f;
    if (withPresets)
    {
        nextRect = part (r - 18.0f, r);
        previousRect = part (r - 36.0f, r - 18.0f);
        const float s = juce::jlimit (70.0f, 180.0f, 0.26f * w);
        const float p = std::min (s, std::max (70.0f, w - titleWidth - 140.0f));
        presetsRect = part (r - 38.0f - p, r - 38.0f);
        r = presetsRect.getX() - 8.0f;
    }
    else
        nextRect = previousRect = presetsRect = {};
    if (w >= 420.0f && (r - 127.0f - x) >= titleWidth)
    {
        copyRect = part (r - 34.0f, r);
        r -= 37.0f;
    }
    else
        copyRect = {};
    settingBRect = part (r - 18.0f, r);
    settingARect = part (r - 36.0f, r - 18.0f);
    redoRect = part (r - 64.0f, r - 44.0f);
    undoRect = part (r - 84.0f, r - 64.0f);
    return { x, y, std::max (0.0f, r - 90.0f - x), h };
}

juce::String PresetBar::presetName (const DrPresets* dr) const
{
    if (dr != nullptr && ! usesOwnPresets() && dr->currentName)
    {
        const auto name = dr->currentName();
        return name.isNotEmpty() ? name : tr ("(no preset)");
    }
    const auto* s = currentSlot();
    return s != nullptr && ! s->preset.empty() ? juce::String::fromUTF8 (s->preset.c_str()) : tr ("(no preset)");
}

Part PresetBar::partAt (juce::Point<float> p) const
{
    const std::pair<const juce::Rectangle<float>*, Part> order[] = {
        { &undoRect, Part::undo },         { &redoRect, Part::redo },        { &settingARect, Part::settingA },
        { &settingBRect, Part::settingB }, { &copyRect, Part::copyAB },      { &presetsRect, Part::presets },
        { &previousRect, Part::previousPreset }, { &nextRect, Part::nextPreset } };
    for (const auto& [rect, part] : order)
    {
        if (! showPresets && (part == Part::presets || part == Part::previousPreset || part == Part::nextPreset))
            break;
        if (inside (*rect, p))
            return part;
    }
    return Part::none;
}

bool PresetBar::hover (juce::Point<float> position)
{
    const auto now = partAt (position);
    if (now == hovered)
        return false;
    hovered = now;
    return true;
}

void PresetBar::paint (juce::Graphics& g, juce::Colour accent) const
{
    const auto* s = currentSlot();
    if (s == nullptr)
        return;
    const auto* h = findHistory (insert, slot);
    const bool ownHistory = h != nullptr && h->kind == kind;
    auto stateColour = [&] (bool available, Part part) {
        return ! available ? theme::textFaint : (hovered == part ? accent : theme::textDim);
    };
    paintArch (g, undoRect, false, stateColour (ownHistory && ! h->undo.empty(), Part::undo));
    paintArch (g, redoRect, true, stateColour (ownHistory && ! h->redo.empty(), Part::redo));

    const juce::Font letters (12.0f, juce::Font::bold);
    for (const bool b : { false, true })
    {
        const auto& r = b ? settingBRect : settingARect;
        const bool on = s->abB == b;
        skin::button (g, r, on, hovered == (b ? Part::settingB : Part::settingA), accent, 3.0f);
        g.setColour (on ? theme::text : theme::textDim);
        g.setFont (letters);
        g.drawText (b ? "B" : "A", r, juce::Justification::centred, false);
    }
    if (copyRect.getWidth() > 0.0f && copyRect.getHeight() > 0.0f)
    {
        const bool over = hovered == Part::copyAB;
        skin::button (g, copyRect, false, over, accent, 3.0f);
        g.setColour (over ? theme::text : theme::textDim);
        g.setFont (juce::Font (11.0f, juce::Font::bold));
        g.drawText (juce::String::fromUTF8 (s->abB ? "B\xe2\x86\x92" "A" : "A\xe2\x86\x92" "B"), copyRect, juce::Justification::centred, false);
    }
    if (! showPresets)
        return;
    skin::well (g, presetsRect, 4.0f);
    if (hovered == Part::presets)
    {
        g.setColour (accent.withAlpha (0.5f));
        g.drawRoundedRectangle (presetsRect.reduced (0.5f).withSize (std::max (0.0f, presetsRect.getWidth() - 1.0f),
                                                                       std::max (0.0f, presetsRect.getHeight() - 1.0f)),
                                4.0f, 1.0f);
    }
    const bool named = ! s->preset.empty();
    g.setColour (named ? theme::text : theme::textDim);
    const auto textBox = presetsRect.withTrimmedLeft (6.0f).withTrimmedRight (6.0f);
    ui::drawShrinkingText (g, presetName (nullptr), textBox, juce::Justification::centred,
                           juce::Font (12.0f, named ? juce::Font::bold : juce::Font::plain), 7.5f, textBox.getWidth(), 0.7f);
    for (const bool next : { false, true })
    {
        const auto& r = next ? nextRect : previousRect;
        juce::Path arrow;
        arrow.addTriangle (-3.0f, -5.0f, -3.0f, 5.0f, 4.0f, 0.0f);
        auto placed = juce::AffineTransform::translation (r.getCentreX(), r.getCentreY());
        if (! next)
            placed = juce::AffineTransform::rotation (juce::MathConstants<float>::pi).followedBy (placed);
        g.setColour (hovered == (next ? Part::nextPreset : Part::previousPreset) ? accent : theme::textDim);
        g.fillPath (arrow, placed);
    }
}

void PresetBar::recordUndoStep()
{
    const auto* s = currentSlot();
    if (s == nullptr)
        return;
    const std::uint32_t now = clock();
    if (startNewStep || (std::uint32_t) (now - lastChangeMs) > mergeWindowMs)
    {
        auto& h = historyFor (insert, slot, kind);
        auto snapshot = snapshotOf (*s);
        if (h.undo.empty() || ! sameSnapshot (h.undo.back(), snapshot))
        {
            h.undo.push_back (std::move (snapshot));
            if (h.undo.size() > mostUndoSteps)
                h.undo.erase (h.undo.begin());
        }
        h.redo.clear();
    }
    startNewStep = false;
    lastChangeMs = now;
}

void PresetBar::restore (const std::array<float, 192>& params, const std::vector<std::uint8_t>& state, const std::string& preset,
                         bool recordEngineUndo)
{
    engine.edit ([i = insert, sl = slot, k = kind, params, state, preset] (Song& song) {
        if (auto* target = slotIn (song, i, sl, k))
        {
            target->params = params;
            target->state = state;
            target->preset = preset;
        }
    }, recordEngineUndo);
}

void PresetBar::undoOrRedo (bool undo)
{
    auto& h = historyFor (insert, slot, kind);
    auto& source = undo ? h.undo : h.redo;
    auto& target = undo ? h.redo : h.undo;
    if (source.empty())
        return;
    target.push_back (snapshotOf (*currentSlot()));
    const auto step = std::move (source.back());
    source.pop_back();
    restore (step.params, step.state, step.preset, true);
    startNewStep = true;
}

void PresetBar::switchSetting()
{
    engine.edit ([i = insert, sl = slot, k = kind] (Song& song) {
        auto* target = slotIn (song, i, sl, k);
        if (target == nullptr)
            return;
        const std::vector<float> aside (target->params.begin(), target->params.end());
        if (target->abOther.empty())
            target->abOther = aside;
        const size_t n = std::min<size_t> (target->abOther.size(), 192);
        std::copy_n (target->abOther.begin(), n, target->params.begin());
        target->abOther = aside;
        target->abB = ! target->abB;
    }, true);
    startNewStep = true;
}

void PresetBar::copySetting()
{
    engine.edit ([i = insert, sl = slot, k = kind] (Song& song) {
        if (auto* target = slotIn (song, i, sl, k))
            target->abOther.assign (target->params.begin(), target->params.end());
    }, true);
}

void PresetBar::click (Part part, juce::Component& editor, const DrPresets* dr)
{
    const auto* s = currentSlot();
    if (s == nullptr)
        return;
    auto& h = historyFor (insert, slot, kind);
    switch (part)
    {
        case Part::undo:
        case Part::redo:
            if ((part == Part::undo ? h.undo : h.redo).empty())
                return;
            undoOrRedo (part == Part::undo);
            break;
        case Part::settingA:
        case Part::settingB:
            if (s->abB == (part == Part::settingB))
                return;
            switchSetting();
            break;
        case Part::copyAB: copySetting(); break;
        case Part::presets: showPresetMenu (editor, dr); break;
        case Part::previousPreset: stepPreset (-1, dr); break;
        case Part::nextPreset: stepPreset (1, dr); break;
        case Part::none:
        default: break;
    }
    editor.repaint();
}

//==============================================================================
void PresetBar::keepMix (std::array<float, 192>& values) const
{
    const auto* s = currentSlot();
    const int mix = findParamByName (kind, "Mix");
    if (s != nullptr && mix >= 0 && mix < 192 && keepMixEnabled (kind))
        values[(size_t) mix] = s->params[(size_t) mix];
}

void PresetBar::setPresetName (const std::string& name)
{
    engine.edit ([i = insert, sl = slot, k = kind, name] (Song& song) {
        if (auto* target = slotIn (song, i, sl, k))
            target->preset = name;
    }, false);
}

void PresetBar::loadFactoryPreset (int index)
{
    const auto* s = currentSlot();
    const auto& presets = factoryPresets (kind);
    if (s == nullptr || index < 0 || index >= (int) presets.size())
        return;
    startNewStep = true;
    recordUndoStep();
    const auto& preset = presets[(size_t) index];
    std::array<float, 192> values {};
    factoryPresetValues (values, kind, preset, engine.getSong().bpm, nullptr, s->params.data());
    keepMix (values);
    restore (values, preset.state.empty() ? s->state : preset.state, preset.name, true);
    startNewStep = true;
}

void PresetBar::loadPresetFile (const juce::File& file)
{
    const auto* s = currentSlot();
    if (s == nullptr || file.getSize() > largestPresetText)
        return;
    const auto preset = readNativePreset (kind, file.loadFileAsString().toStdString());
    if (! preset)
        return;
    startNewStep = true;
    recordUndoStep();
    auto values = preset->params;
    keepMix (values);
    restore (values, preset->hasState ? preset->state : s->state,
             preset->name.empty() ? fileLabel (file).toStdString() : preset->name, true);
    startNewStep = true;
}

void PresetBar::stepPreset (int delta, const DrPresets* dr)
{
    if (! usesOwnPresets())
    {
        if (dr != nullptr && dr->step)
            dr->step (delta);
        return;
    }
    const auto* s = currentSlot();
    if (s == nullptr)
        return;
    const auto& factory = factoryPresets (kind);
    const auto files = userPresetFiles (kind);
    const int f = (int) factory.size(), u = files.size();
    const int l = dr != nullptr && dr->count && dr->load ? std::max (0, dr->count()) : 0;
    const int n = f + u + l;
    if (n == 0)
        return;
    int pos = -1;
    if (l > 0 && dr->currentIndex)
        if (const int i = dr->currentIndex(); (unsigned) i < (unsigned) l)
            pos = f + u + i;
    for (int i = 0; pos < 0 && i < f; ++i)
        if (factory[(size_t) i].name == s->preset)
            pos = i;
    const auto fileName = juce::String::fromUTF8 (presetFileName (s->preset).c_str());
    for (int i = 0; pos < 0 && ! s->preset.empty() && i < u; ++i)
        if (fileLabel (files[i]) == fileName)
            pos = f + i;
    const int t = pos >= 0 ? ((delta + n + pos) % n + n) % n : (delta <= 0 ? n - 1 : 0);
    if (t < f)
        loadFactoryPreset (t);
    else if (t < f + u)
        loadPresetFile (files[t - f]);
    else
        dr->load (t - f - u);
}

juce::PopupMenu PresetBar::buildPresetMenu (juce::Component& editor, const DrPresets* dr)
{
    juce::PopupMenu menu;
    const auto* s = currentSlot();
    if (s == nullptr)
        return menu;
    const std::string current = s->preset;
    const auto& factory = factoryPresets (kind);
    if (! factory.empty())
    {
        menu.addSectionHeader (tr ("Tavlen presets"));
        std::vector<std::string> folders;
        for (const auto& p : factory)
            if (std::find (folders.begin(), folders.end(), p.folder) == folders.end())
                folders.push_back (p.folder);
        for (const auto& folder : folders)
        {
            juce::PopupMenu group;
            auto& target = folder.empty() ? menu : group;
            for (size_t i = 0; i < factory.size(); ++i)
                if (factory[i].folder == folder)
                    target.addItem (juce::String::fromUTF8 (factory[i].name.c_str()), true, factory[i].name == current,
                                    [this, i] { loadFactoryPreset ((int) i); });
            if (! folder.empty())
                menu.addSubMenu (tr (folder.c_str()), group);
        }
    }
    const auto files = userPresetFiles (kind);
    const auto currentFileName = juce::String::fromUTF8 (presetFileName (current).c_str());
    juce::File currentFile;
    if (! files.isEmpty())
    {
        menu.addSectionHeader (tr ("Your presets"));
        for (const auto& f : files)
        {
            const bool isCurrent = ! current.empty() && fileLabel (f) == currentFileName;
            if (isCurrent && currentFile == juce::File())
                currentFile = f;
            menu.addItem (fileLabel (f), true, isCurrent, [this, f] { loadPresetFile (f); });
        }
    }
    if (dr != nullptr && dr->fillMenu)
    {
        juce::PopupMenu drMenu;
        dr->fillMenu (drMenu);
        if (drMenu.getNumItems() > 0)
        {
            if (menu.getNumItems() > 0)
                menu.addSubMenu (tr ("DO Rodive presets"), drMenu);
            else
                menu = drMenu;
        }
    }
    menu.addSeparator();
    juce::Component::SafePointer<juce::Component> safeEditor (&editor);
    menu.addItem (tr ("Copy the setting you hear to the other one (A / B)"), [this, safeEditor] {
        if (safeEditor != nullptr)
            click (Part::copyAB, *safeEditor, nullptr);
    });
    menu.addItem (tr ("Save preset..."), [this, safeEditor] {
        if (safeEditor != nullptr)
            saveAs (*safeEditor);
    });
    if (currentFile != juce::File())
        menu.addItem (trArgs ("Delete preset \"{0}\"", { fileLabel (currentFile) }), [this, currentFile, safeEditor] {
            (void) currentFile.deleteFile();
            setPresetName ({});
            if (safeEditor != nullptr)
                safeEditor->repaint();
        });
    if (findParamByName (kind, "Mix") >= 0)
        menu.addItem (tr ("Keep the Mix when loading presets"), true, keepMixEnabled (kind), [k = kind] { toggleKeepMix (k); });
    menu.addItem (tr ("Show the presets folder"), [k = kind] {
        const auto folder = presetsFolder (k);
        (void) folder.createDirectory();
        folder.revealToUser();
    });
    return menu;
}

void PresetBar::showPresetMenu (juce::Component& editor, const DrPresets* dr)
{
    const auto area = editor.localAreaToGlobal (presetsRect.toNearestInt());
    buildPresetMenu (editor, dr).showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&editor).withTargetScreenArea (area));
}

void PresetBar::saveAs (juce::Component& editor)
{
    const auto* s = currentSlot();
    if (s == nullptr)
        return;
    auto* window = new juce::AlertWindow (tr ("Save preset"), tr ("Name of the preset:"), juce::MessageBoxIconType::NoIcon, &editor);
    window->addTextEditor ("name", s->preset.empty() ? tr ("My preset") : juce::String::fromUTF8 (s->preset.c_str()));
    window->addButton (tr ("Save"), 1, juce::KeyPress (juce::KeyPress::returnKey));
    window->addButton (tr ("Cancel"), 0, juce::KeyPress (juce::KeyPress::escapeKey));
    juce::Component::SafePointer<juce::Component> safeEditor (&editor);
    window->enterModalState (true, juce::ModalCallbackFunction::create ([this, window, safeEditor] (int result) {
        const auto name = window->getTextEditorContents ("name").trim();
        if (result == 1 && name.isNotEmpty() && safeEditor != nullptr)
        {
            saveNamed (name);
            safeEditor->repaint();
        }
    }), true);
}

void PresetBar::saveNamed (const juce::String& text)
{
    const auto* s = currentSlot();
    const auto name = text.trim().toStdString();
    if (s == nullptr || name.empty())
        return;
    const auto folder = presetsFolder (kind);
    (void) folder.createDirectory();
    const auto file = folder.getChildFile (juce::String::fromUTF8 (presetFileName (name).c_str()) + ".kelvpreset");
    const auto body = writeNativePreset (kind, name, s->params.data(), &s->state);
    (void) file.replaceWithText (juce::String::fromUTF8 (body.c_str()), false, false, "\r\n");
    setPresetName (name);
}
void PresetBar::loadDrPresetFile (const juce::File& file, const juce::String& label)
{
    juce::MemoryBlock bytes;
    if (currentSlot() == nullptr || file.getSize() > largestPresetText || ! file.loadFileAsData (bytes))
        return;
    const auto* begin = static_cast<const std::uint8_t*> (bytes.getData());
    const auto converted = effectSlotFromDrPreset (std::vector<std::uint8_t> (begin, begin + bytes.getSize()), engine.getSong().bpm);
    if (! converted || converted->kind != (std::uint8_t) kind)
        return;
    startNewStep = true;
    recordUndoStep();
    auto values = converted->params;
    keepMix (values);
    restore (values, converted->state, label.toStdString(), true);
    startNewStep = true;
}

PresetBar::DrPresets drPresetsOf (PresetBar& bar, const natives::DrAccess& folders)
{
    auto list = [&bar, &folders] {
        std::vector<PresetListEntry> all;
        for (const auto& name : drPluginNamesFor (bar.kind))
            for (auto& entry : listPresetFiles (drPresetFolders (folders, false, name), ".drst"))
                all.push_back (std::move (entry));
        return all;
    };
    auto current = [&bar] (const std::vector<PresetListEntry>& entries) {
        const auto* s = bar.currentSlot();
        return s != nullptr && ! s->preset.empty() ? findPresetByLabel (entries, s->preset) : -1;
    };
    auto loadEntry = [&bar] (const std::vector<PresetListEntry>& entries, int index) {
        if (index >= 0 && index < (int) entries.size())
            bar.loadDrPresetFile (juce::File (juce::String::fromUTF8 (entries[(size_t) index].id.c_str())),
                                  juce::String::fromUTF8 (entries[(size_t) index].label.c_str()));
    };
    PresetBar::DrPresets dr;
    dr.count = [list] { return (int) list().size(); };
    dr.currentIndex = [list, current] { return current (list()); };
    dr.currentName = [&bar] {
        const auto* s = bar.currentSlot();
        return s != nullptr ? juce::String::fromUTF8 (s->preset.c_str()) : juce::String();
    };
    dr.load = [list, loadEntry] (int index) { loadEntry (list(), index); };
    dr.step = [list, current, loadEntry] (int delta) {
        const auto entries = list();
        loadEntry (entries, presetStep (current (entries), delta, (int) entries.size()));
    };
    dr.fillMenu = [list, current, loadEntry] (juce::PopupMenu& menu) {
        const auto entries = list();
        const int ticked = current (entries);
        std::map<std::string, juce::PopupMenu> folders;
        std::vector<std::string> order;
        for (size_t i = 0; i < entries.size(); ++i)
        {
            const auto folder = splitMenuPath (entries[i].menuPath).first;
            auto item = [=] { loadEntry (entries, (int) i); };
            const auto label = juce::String::fromUTF8 (entries[i].label.c_str());
            if (folder.empty())
                menu.addItem (label, true, (int) i == ticked, item);
            else
            {
                if (folders.find (folder) == folders.end())
                    order.push_back (folder);
                folders[folder].addItem (label, true, (int) i == ticked, item);
            }
        }
        for (const auto& folder : order)
            menu.addSubMenu (juce::String::fromUTF8 (folder.substr (0, folder.size() - 1).c_str()), folders[folder]);
    };
    return dr;
}
} // namespace pluginheader

juce::String paramHint (EffectKind kind, const char* parameterName)
{
    const char* hint = findParamHint (kind, parameterName);
    return hint != nullptr ? tr (hint) : juce::String();
}

juce::String paramReadoutText (EffectKind kind, const float params[192], double tempo)
{
    const auto d = describeModeOption (kind, params);
    if (d.paramIndex < 0)
        return {};
    const auto& descriptor = describeNativeEffect (kind);
    auto line = tr (descriptor.params[(size_t) d.paramIndex].name) + ": "
                + tr (formatEffectParam (kind, (std::uint32_t) d.paramIndex, params[d.paramIndex], tempo, params).c_str());
    if (d.text != nullptr)
        line << juce::String::fromUTF8 (" \xe2\x80\x94 ") << tr (d.text);
    if (d.variant != nullptr)
        line << ", " << tr (d.variant);
    return line;
}
} // namespace kelv
