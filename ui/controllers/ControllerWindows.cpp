#include "ui/controllers/ControllerWindows.h"

#include "app/Translation.h"
#include "engine/AudioEngine.h"
#include "fx/EffectDescriptors.h"
#include "fx/xy/XyController.h"
#include "model/Song.h"
#include "ui/controllers/SurfacePanel.h"
#include "ui/controllers/XyEditor.h"
#include "ui/fxeditor/SlotWindowRegistry.h"
#include "ui/project/SecondaryWindows.h"
#include "ui/theme/Theme.h"

namespace kelv
{
namespace
{
    using Registry = SlotWindowRegistry<ControllerWindow>;
} // namespace

bool isControllerKind (int kind)
{
    return kind == (int) EffectKind::controlSurface || xy::axisCount (kind) > 0;
}

ControllerWindow::ControllerWindow (AudioEngine& engine, int insert, int slot, const juce::String& title,
                                    std::unique_ptr<juce::Component> editor)
    : juce::DocumentWindow (title, theme::boxFill, juce::DocumentWindow::closeButton)
{
    watcher = std::make_unique<ui::SlotGoneWatcher> (engine, insert, slot, [this] { closeButtonPressed(); });
    setUsingNativeTitleBar (true);
    setContentOwned (editor.release(), true);
    setResizable (true, false);
}

ControllerWindow::~ControllerWindow()
{
    watcher.reset();
}

void ControllerWindow::closeButtonPressed()
{
    Registry::closeLater (this);
}

void Controller164Windows::open (AudioEngine& engine, int insert, int slot)
{
    const auto& song = engine.getSong();
    if (insert < 0 || slot < 0 || insert >= (int) song.mixer.size() || slot >= (int) song.mixer[(size_t) insert].effects.size())
        return;
    if (auto* open = find (insert, slot))
    {
        open->toFront (true);
        return;
    }
    const int kind = song.mixer[(size_t) insert].effects[(size_t) slot].kind;
    const auto title = tr (describeNativeEffect ((EffectKind) kind).name) + " - " + slotLocationText (song, insert, slot);
    auto editor = kind == (int) EffectKind::controlSurface ? makeControlSurfaceEditorForSlot (engine, insert, slot)
                                                           : makeXyEditorForSlot (engine, insert, slot);
    auto window = std::make_unique<ControllerWindow> (engine, insert, slot, title, std::move (editor));
    window->centreWithSize (window->getWidth(), window->getHeight());
    window->setVisible (true);
    prepareSecondaryWindow (window.get());
    Registry::put (insert, slot, std::move (window));
}

void Controller164Windows::closeAll()
{
    Registry::closeAll();
}

ControllerWindow* Controller164Windows::find (int insert, int slot)
{
    return Registry::find (insert, slot);
}
} // namespace kelv
