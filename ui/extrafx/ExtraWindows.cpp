#include "ui/extrafx/ExtraWindows.h"

#include "app/Translation.h"
#include "engine/AudioEngine.h"
#include "fx/EffectDescriptors.h"
#include "model/Song.h"
#include "ui/extrafx/BigClockEditor.h"
#include "ui/extrafx/HtmlNotebookEditor.h"
#include "ui/extrafx/ScratcherEditor.h"
#include "ui/extrafx/TunerEditor.h"
#include "ui/project/SecondaryWindows.h"
#include "ui/theme/Theme.h"
#include "ui/fxeditor/SlotGoneWatcher.h"

#include <map>

namespace kelv::drextra
{
namespace
{
class ExtraWindow final : public juce::DocumentWindow
{
public:
    ExtraWindow (const juce::String& title) : juce::DocumentWindow (title, theme::boxFill, juce::DocumentWindow::closeButton, true) {}
    ~ExtraWindow() override
    {
        watcher.reset(); // before the editor it watches for
        clearContentComponent();
    }
    void closeButtonPressed() override;

    std::unique_ptr<ui::SlotGoneWatcher> watcher;
};

/** The open windows by key; freed with the other GUI singletons at shutdown. */
struct ExtraWindowRegistry final : juce::DeletedAtShutdown
{
    std::map<juce::String, std::unique_ptr<ExtraWindow>> windows;
    ~ExtraWindowRegistry() override { clearSingletonInstance(); }
    JUCE_DECLARE_SINGLETON_SINGLETHREADED_MINIMAL (ExtraWindowRegistry)
};
JUCE_IMPLEMENT_SINGLETON (ExtraWindowRegistry)

void ExtraWindow::closeButtonPressed()
{
    auto* registry = ExtraWindowRegistry::getInstanceWithoutCreating();
    if (registry == nullptr)
        return;
    for (const auto& [key, window] : registry->windows)
        if (window.get() == this)
        {
            // Never deleted inside its own button handler or its watcher's timer.
            juce::MessageManager::callAsync ([k = key] {
                if (auto* r = ExtraWindowRegistry::getInstanceWithoutCreating())
                    r->windows.erase (k);
            });
            return;
        }
}

bool validSlot (const Song& song, int insert, int slot)
{
    return insert >= 0 && insert < (int) song.mixer.size() && slot >= 0 && slot < (int) song.mixer[(size_t) insert].effects.size();
}

struct Limits
{
    int minW, minH, maxW, maxH;
};

Limits limitsFor (EffectKind kind)
{
    switch ((int) kind)
    {
        case 111: return { 520, 320, 1600, 1200 };
        case 109: return { 300, 300, 1200, 1200 };
        case 108: return { 200, 80, 3000, 1200 };
        default: return { 360, 240, 3000, 2400 };
    }
}
} // namespace

bool hasExtraWindow (EffectKind kind) noexcept
{
    return (((int) kind) & 0xFC) == 0x6C;
}

VisualTarget slotTarget (AudioEngine& engine, int insert, int slot)
{
    VisualTarget target;
    target.engine = &engine;
    target.insert = insert;
    target.slot = slot;
    target.slotOf = [insert, slot] (const Song& song) -> const EffectSlot* {
        if (! validSlot (song, insert, slot))
            return nullptr;
        const auto& s = song.mixer[(size_t) insert].effects[(size_t) slot];
        return hasExtraWindow ((EffectKind) s.kind) ? &s : nullptr;
    };
    target.effect = [&engine, insert, slot] { return engine.slotEffect (insert, slot); };
    target.effectIn = [insert, slot] (AudioEngine& e) { return e.slotEffect (insert, slot); };
    return target;
}

std::unique_ptr<juce::Component> makeExtraEditor (const VisualTarget& target, EffectKind kind, bool forThumbnail)
{
    switch ((int) kind)
    {
        case 108: return std::make_unique<BigClockEditor> (target, forThumbnail);
        case 109: return std::make_unique<TunerEditor> (target, forThumbnail);
        case 111: return std::make_unique<ScratcherEditor> (target, forThumbnail);
        default: return std::make_unique<HtmlNotebookEditor> (target, forThumbnail);
    }
}

std::unique_ptr<juce::Component> makeExtraEditorForSlot (AudioEngine& engine, int insert, int slot, bool forThumbnail)
{
    const auto& song = engine.getSong();
    if (! validSlot (song, insert, slot))
        return nullptr;
    const auto kind = (EffectKind) song.mixer[(size_t) insert].effects[(size_t) slot].kind;
    if (! hasExtraWindow (kind))
        return nullptr;
    return makeExtraEditor (slotTarget (engine, insert, slot), kind, forThumbnail);
}

juce::String extraWindowTitle (const AudioEngine& engine, int insert, int slot, EffectKind kind)
{
    const auto& song = engine.getSong();
    juce::String insertName;
    if (insert == 0)
        insertName = tr ("Master");
    else
    {
        if (insert < (int) song.mixer.size())
            insertName = juce::String::fromUTF8 (song.mixer[(size_t) insert].name.c_str());
        if (insertName.isEmpty())
            insertName = trArgs ("Insert {0}", { juce::String (insert) });
    }
    return juce::String::fromUTF8 (describeNativeEffect (kind).name) + " - " + insertName + " ("
           + trArgs ("slot {0}", { juce::String (slot + 1) }) + ")";
}

juce::DocumentWindow* findExtraWindow (const juce::String& key)
{
    auto* registry = ExtraWindowRegistry::getInstanceWithoutCreating();
    if (registry == nullptr)
        return nullptr;
    const auto found = registry->windows.find (key);
    return found != registry->windows.end() ? found->second.get() : nullptr;
}

bool openExtraWindow (AudioEngine& engine, int insert, int slot)
{
    const auto& song = engine.getSong();
    if (! validSlot (song, insert, slot))
        return false;
    const auto kind = (EffectKind) song.mixer[(size_t) insert].effects[(size_t) slot].kind;
    if (! hasExtraWindow (kind))
        return false;
    const auto key = "mixer-" + juce::String (insert) + "-" + juce::String (slot) + "-" + juce::String ((int) kind);
    showExtraWindow (slotTarget (engine, insert, slot), kind, extraWindowTitle (engine, insert, slot, kind), key);
    return true;
}

void showExtraWindow (const VisualTarget& target, EffectKind kind, const juce::String& title, const juce::String& key)
{
    if (auto* open = findExtraWindow (key))
    {
        open->toFront (true);
        return;
    }
    auto editor = makeExtraEditor (target, kind, false);
    if (editor == nullptr)
        return;
    auto window = std::make_unique<ExtraWindow> (title);
    window->setUsingNativeTitleBar (true);
    window->setContentOwned (editor.release(), true);
    const auto limits = limitsFor (kind);
    window->setResizable (true, false);
    window->setResizeLimits (limits.minW, limits.minH, limits.maxW, limits.maxH);
    window->centreWithSize (window->getWidth(), window->getHeight());
    window->setVisible (true);
    prepareSecondaryWindow (window.get());
    if (target.engine != nullptr && target.insert >= 0)
    {
        auto* raw = window.get();
        window->watcher = std::make_unique<ui::SlotGoneWatcher> (*target.engine, target.insert, target.slot,
                                                                 [raw] { raw->closeButtonPressed(); });
    }
    ExtraWindowRegistry::getInstance()->windows[key] = std::move (window);
}

void showExtraWindowFor (const VisualTarget& target, const juce::String& title, const juce::String& key)
{
    const auto* slot = target.currentSlot();
    if (slot != nullptr && hasExtraWindow ((EffectKind) slot->kind))
        showExtraWindow (target, (EffectKind) slot->kind, title, key);
}

void closeAllExtraWindows()
{
    if (auto* registry = ExtraWindowRegistry::getInstanceWithoutCreating())
        registry->windows.clear();
}
} // namespace kelv::drextra
