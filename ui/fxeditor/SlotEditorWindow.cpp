#include "ui/fxeditor/SlotEditorWindow.h"

#include "engine/AudioEngine.h"
#include "fx/EffectDescriptors.h"
#include "fx/xy/XyController.h"
#include "model/Song.h"
#include "ui/controllers/ControllerWindows.h"
#include "ui/controllers/SurfacePanel.h"
#include "ui/controllers/XyEditor.h"
#include "ui/extrafx/ExtraWindows.h"
#include "ui/pitchedit/TonovoWindow.h"
#include "ui/formula/FormulaEditor.h"
#include "ui/fxeditor/LayoutEditor.h"
#include "ui/theme/Theme.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace kelv
{
namespace
{
/** The window of the built-in editor. It watches its slot by (insert, index, kind) and closes
    itself when the slot is gone or changed kind. */
class SlotEditorWindow final : public juce::DocumentWindow, private juce::ChangeListener
{
public:
    SlotEditorWindow (AudioEngine& e, int insertIndex, int slotIndex, int slotKind)
        : juce::DocumentWindow ({}, theme::boxFill, juce::DocumentWindow::closeButton), engine (e), insert (insertIndex),
          slot (slotIndex), kind (slotKind)
    {
        setUsingNativeTitleBar (false);
        panel = new LayoutEditor (engine, insert, slot, kind, 1.0f, 0);
        setContentOwned (panel, true);
        refreshTitle();
        engine.addChangeListener (this);
    }
    ~SlotEditorWindow() override { engine.removeChangeListener (this); }

    bool watches (const AudioEngine& e, int i, int s) const { return &e == &engine && i == insert && s == slot; }
    bool uses (const AudioEngine& e) const { return &e == &engine; }
    void closeButtonPressed() override { closeLater(); }
    void closeLater();

private:
    AudioEngine& engine;
    const int insert, slot, kind;
    LayoutEditor* panel = nullptr; // owned by the window

    void refreshTitle()
    {
        const auto& song = engine.getSong();
        const auto insertName = insert < (int) song.mixer.size() ? juce::String::fromUTF8 (song.mixer[(size_t) insert].name.c_str()) : juce::String();
        setName (insertName + " - " + juce::String::fromUTF8 (describeNativeEffect ((EffectKind) kind).name));
    }
    void changeListenerCallback (juce::ChangeBroadcaster*) override
    {
        const auto& song = engine.getSong();
        const bool gone = insert >= (int) song.mixer.size() || slot >= (int) song.mixer[(size_t) insert].effects.size()
                          || song.mixer[(size_t) insert].effects[(size_t) slot].kind != kind;
        if (gone)
            return closeLater();
        refreshTitle();
        if (panel != nullptr)
            panel->repaint();
    }
};

/** The open editor windows; freed with the other GUI singletons at shutdown. */
struct OpenEditors final : juce::DeletedAtShutdown
{
    std::vector<std::unique_ptr<SlotEditorWindow>> windows;
    ~OpenEditors() override { clearSingletonInstance(); }
    JUCE_DECLARE_SINGLETON_SINGLETHREADED_MINIMAL (OpenEditors)
};
JUCE_IMPLEMENT_SINGLETON (OpenEditors)

std::vector<std::unique_ptr<SlotEditorWindow>>& openWindows()
{
    return OpenEditors::getInstance()->windows;
}

void SlotEditorWindow::closeLater()
{
    setVisible (false);
    // the window may be deep in its own call stack: free it from the message loop
    juce::MessageManager::callAsync ([this] {
        if (OpenEditors::getInstanceWithoutCreating() == nullptr)
            return;
        auto& windows = openWindows();
        windows.erase (std::remove_if (windows.begin(), windows.end(), [this] (const auto& w) { return w.get() == this; }), windows.end());
    });
    engine.removeChangeListener (this);
}
} // namespace

std::unique_ptr<juce::Component> makeNativeEffectEditor (AudioEngine& engine, int insert, int slot, float scale, int flags)
{
    juce::ignoreUnused (flags);
    const auto& song = engine.getSong();
    if (insert < 0 || insert >= (int) song.mixer.size() || slot < 0 || slot >= (int) song.mixer[(size_t) insert].effects.size())
        return nullptr;
    const int kind = song.mixer[(size_t) insert].effects[(size_t) slot].kind;
    if (kind == (int) EffectKind::tonovo || kind == (int) EffectKind::zizidar)
        return makeTonovoEditor (engine, insert, slot);
    if (! hasEditorWindow ((EffectKind) kind))
        return nullptr;
    if (xy::axisCount (kind) > 0)
        return makeXyEditorForSlot (engine, insert, slot);
    if (kind == (int) EffectKind::controlSurface)
        return makeControlSurfaceEditorForSlot (engine, insert, slot);
    return std::make_unique<LayoutEditor> (engine, insert, slot, kind, scale, 0);
}

bool hasEditorWindow (EffectKind kind)
{
    return kind != EffectKind::plugin && kind != EffectKind::parallel;
}

juce::DocumentWindow* findSlotEditor (AudioEngine& engine, int insert, int slot)
{
    for (auto& w : openWindows())
        if (w->isVisible() && w->watches (engine, insert, slot))
            return w.get();
    return Controller164Windows::find (insert, slot);
}

void openMixerSlotEditor (AudioEngine& engine, int insert, int slot)
{
    const auto& song = engine.getSong();
    if (insert < 0 || insert >= (int) song.mixer.size() || slot < 0 || slot >= (int) song.mixer[(size_t) insert].effects.size())
        return;
    if (auto* open = findSlotEditor (engine, insert, slot))
        return open->toFront (true);
    if (drextra::openExtraWindow (engine, insert, slot))
        return;
    const auto& s = song.mixer[(size_t) insert].effects[(size_t) slot];
    if (s.kind == (int) EffectKind::tonovo || s.kind == (int) EffectKind::zizidar)
        return TonovoWindow::open (engine, insert, slot);
    if (s.kind == (int) EffectKind::formulaController)
        return openFormulaWindow (engine, insert, slot);
    if (isControllerKind (s.kind))
        return Controller164Windows::open (engine, insert, slot);
    if (! hasEditorWindow ((EffectKind) s.kind))
        return;
    auto window = std::make_unique<SlotEditorWindow> (engine, insert, slot, s.kind);
    window->centreWithSize (window->getWidth(), window->getHeight());
    window->setVisible (true);
    openWindows().push_back (std::move (window));
}

void closeAllSlotEditors (AudioEngine& engine)
{
    drextra::closeAllExtraWindows();
    closeAllTonovoWindows();
    FormulaWindow::closeAll();
    Controller164Windows::closeAll();
    auto* open = OpenEditors::getInstanceWithoutCreating();
    if (open == nullptr)
        return;
    auto& windows = open->windows;
    windows.erase (std::remove_if (windows.begin(), windows.end(), [&engine] (const auto& w) { return w->uses (engine); }), windows.end());
}

bool closeSlotWindows (AudioEngine& engine, int insert, int slot)
{
    for (auto& w : openWindows())
        if (w->isVisible() && w->watches (engine, insert, slot))
        {
            w->closeLater();
            return true;
        }
    if (auto* controller = Controller164Windows::find (insert, slot))
    {
        controller->closeButtonPressed();
        return true;
    }
    return false;
}
} // namespace kelv
