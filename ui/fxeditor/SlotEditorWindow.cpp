#include "ui/fxeditor/SlotEditorWindow.h"

#include "engine/AudioEngine.h"
#include "fx/EffectDescriptors.h"
#include "fx/ParamText.h"
#include "fx/xy/XyController.h"
#include "model/Song.h"
#include "ui/controllers/XyEditor.h"
#include "ui/extrafx/ExtraWindows.h"
#include "ui/formula/FormulaEditor.h"
#include "ui/theme/Theme.h"
#include "ui/widgets/Knob.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace kelv
{
namespace
{
/** The generic built-in editor: one knob per parameter of the slot's kind, reading the slot by
    (insert, index, kind). */
class NativeKnobPanel final : public juce::Component
{
public:
    NativeKnobPanel (AudioEngine& e, int insertIndex, int slotIndex, int slotKind)
        : engine (e), insert (insertIndex), slot (slotIndex), kind (slotKind)
    {
        const auto& descriptor = describeNativeEffect ((EffectKind) kind);
        const int count = (int) descriptor.params.size();
        // about twice as wide as high, so that effects with many parameters still fit a screen
        const int columns = std::clamp ((int) std::ceil (std::sqrt (2.0 * count)), 1, 12);
        for (int k = 0; k < count; ++k)
        {
            const auto& param = descriptor.params[(size_t) k];
            ui::ValueSpec spec;
            spec.name = juce::String::fromUTF8 (param.name != nullptr ? param.name : "");
            spec.defaultValue = param.defaultValue;
            spec.toText = [this, k] (double v) {
                const auto* s = watched();
                const auto* params = s != nullptr ? s->params.data() : nullptr;
                return juce::String::fromUTF8 (formatEffectParam ((EffectKind) kind, (std::uint32_t) k, (float) v, engine.getSong().bpm, params).c_str());
            };
            AutomationTarget target;
            target.type = AutomationTarget::effectParam;
            target.a = insert;
            target.b = slot;
            target.c = k;
            spec.target = target;
            auto knob = std::make_unique<ctlui::Knob> (
                &engine, spec, [this, k] { const auto* s = watched(); return s != nullptr ? (double) s->params[(size_t) k] : 0.0; },
                [this, k] (double v) {
                    engine.edit ([i = insert, sl = slot, k, v] (Song& song) {
                        if (i < (int) song.mixer.size() && sl < (int) song.mixer[(size_t) i].effects.size())
                            song.mixer[(size_t) i].effects[(size_t) sl].params[(size_t) k] = (float) v;
                    }, true);
                });
            knob->setBounds (8 + 76 * (k % columns), 8 + 84 * (k / columns), 72, 80);
            addAndMakeVisible (*knob);
            knobs.push_back (std::move (knob));
        }
        setSize (16 + 76 * columns, 16 + 84 * std::max (1, (count + columns - 1) / columns));
    }

    void paint (juce::Graphics& g) override { g.fillAll (theme::boxFill); }

    const EffectSlot* watched() const
    {
        const auto& song = engine.getSong();
        if (insert < 0 || insert >= (int) song.mixer.size() || slot < 0 || slot >= (int) song.mixer[(size_t) insert].effects.size())
            return nullptr;
        const auto& s = song.mixer[(size_t) insert].effects[(size_t) slot];
        return s.kind == kind ? &s : nullptr;
    }
    void repaintKnobs()
    {
        for (auto& knob : knobs)
            knob->repaint();
    }

private:
    AudioEngine& engine;
    const int insert, slot, kind;
    std::vector<std::unique_ptr<ctlui::Knob>> knobs;
};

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
        if (xy::axisCount (kind) > 0)
            setContentOwned (makeXyEditorForSlot (engine, insert, slot).release(), true);
        else
        {
            panel = new NativeKnobPanel (engine, insert, slot, kind);
            setContentOwned (panel, true);
        }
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
    NativeKnobPanel* panel = nullptr; // owned by the window; none for editors of their own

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
            panel->repaintKnobs();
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
    juce::ignoreUnused (scale, flags);
    const auto& song = engine.getSong();
    if (insert < 0 || insert >= (int) song.mixer.size() || slot < 0 || slot >= (int) song.mixer[(size_t) insert].effects.size())
        return nullptr;
    const int kind = song.mixer[(size_t) insert].effects[(size_t) slot].kind;
    if (! hasEditorWindow ((EffectKind) kind))
        return nullptr;
    if (xy::axisCount (kind) > 0)
        return makeXyEditorForSlot (engine, insert, slot);
    return std::make_unique<NativeKnobPanel> (engine, insert, slot, kind);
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
    return nullptr;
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
    if (s.kind == (int) EffectKind::formulaController)
        return openFormulaWindow (engine, insert, slot);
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
    FormulaWindow::closeAll();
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
    return false;
}
} // namespace kelv
