#pragma once

#include "ui/theme/LookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <dlfcn.h>
#include <gtest/gtest.h>

namespace juce
{
// JUCE's Linux message loop step; tests use it to deliver pending messages without a loop.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace kelv::test
{
/** Delivers the messages that are waiting (async callbacks, modal results). */
inline void pumpMessages (int atMost = 500)
{
    for (int i = 0; i < atMost && juce::dispatchNextMessageOnSystemQueue (true); ++i)
    {
    }
}

/** JUCE leaves X errors to Xlib's default handler (which exits) when it is not the application;
    without a window manager a few window-state queries fail harmlessly, so tests ignore them. */
inline void ignoreXErrors()
{
    static const bool done = [] {
        if (void* x11 = dlopen ("libX11.so.6", RTLD_LAZY))
            if (auto* set = (void* (*) (int (*) (void*, void*))) dlsym (x11, "XSetErrorHandler"))
                set ([] (void*, void*) { return 0; });
        return true;
    }();
    (void) done;
}
} // namespace kelv::test

/** Skips a test that needs a display (alert windows measure the screen). */
#define KELV_NEEDS_DISPLAY()                                                                      \
    kelv::test::ignoreXErrors();                                                                  \
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)               \
    GTEST_SKIP() << "needs a display"

namespace kelv::test
{
/** A synthesised mouse event on a component at a position in its coordinates. */
inline juce::MouseEvent mouseAt (juce::Component& c, juce::Point<float> pos, juce::ModifierKeys mods = {},
                                 int clicks = 1, juce::Point<float> downPos = {})
{
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), pos, mods,
                             juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c,
                             juce::Time::getCurrentTime(), downPos, juce::Time::getCurrentTime(), clicks, false);
}

inline juce::ModifierKeys leftButton (int extra = 0)
{
    return juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | extra);
}

inline juce::MouseWheelDetails wheel (float dx, float dy, bool reversed = false)
{
    juce::MouseWheelDetails w;
    w.deltaX = dx;
    w.deltaY = dy;
    w.isReversed = reversed;
    w.isSmooth = false;
    w.isInertial = false;
    return w;
}

/** Every descendant of a component of type T, depth first in child order. */
template <typename T>
std::vector<T*> descendantsOf (juce::Component& root)
{
    std::vector<T*> found;
    for (auto* child : root.getChildren())
    {
        if (auto* t = dynamic_cast<T*> (child))
            found.push_back (t);
        auto deeper = descendantsOf<T> (*child);
        found.insert (found.end(), deeper.begin(), deeper.end());
    }
    return found;
}

/** The first descendant of type T that matches (any when match is empty), or null. */
template <typename T>
T* firstDescendant (juce::Component& root, const std::function<bool (T&)>& match = {})
{
    for (auto* t : descendantsOf<T> (root))
        if (! match || match (*t))
            return t;
    return nullptr;
}

/** The open dialog window with this title, or null. */
inline juce::DialogWindow* openDialogNamed (const juce::String& title)
{
    for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i)
        if (auto* dialog = dynamic_cast<juce::DialogWindow*> (juce::TopLevelWindow::getTopLevelWindow (i)))
            if (dialog->getName() == title)
                return dialog;
    return nullptr;
}

/** The items of a menu in order (section headers and separators included). */
inline std::vector<juce::PopupMenu::Item> itemsOf (const juce::PopupMenu& menu)
{
    std::vector<juce::PopupMenu::Item> items;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        items.push_back (it.getItem());
    return items;
}

inline const juce::PopupMenu::Item* findItem (const std::vector<juce::PopupMenu::Item>& items, const juce::String& text)
{
    for (auto& item : items)
        if (item.text == text)
            return &item;
    return nullptr;
}

/** The submenu of the item with this text, or null. */
inline const juce::PopupMenu* findSubMenu (const juce::PopupMenu& menu, const juce::String& text)
{
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (it.getItem().text == text)
            return it.getItem().subMenu.get();
    return nullptr;
}

/** Runs the enabled item of a menu with this text (a test failure when it is missing or disabled). */
inline void triggerItem (const juce::PopupMenu& menu, const juce::String& text)
{
    const auto items = itemsOf (menu);
    const auto* item = findItem (items, text);
    ASSERT_NE (item, nullptr) << text;
    ASSERT_TRUE (item->isEnabled) << text;
    item->action();
}

/** Paints a component into an image of its size. */
inline juce::Image paintToImage (juce::Component& c)
{
    juce::Image image (juce::Image::ARGB, std::max (1, c.getWidth()), std::max (1, c.getHeight()), true);
    juce::Graphics g (image);
    c.paintEntireComponent (g, false);
    return image;
}

/** The program's look-and-feel for everything built while it is alive (windows as users see them). */
struct AppLook
{
    kelv::theme::LookAndFeel look;
    AppLook() { juce::LookAndFeel::setDefaultLookAndFeel (&look); }
    ~AppLook() { juce::LookAndFeel::setDefaultLookAndFeel (nullptr); }
};

/** Saves an image as PNG under the folder named by KELV_SHOT_DIR (nothing when unset), laid on
    the window background and enlarged so small widgets can be looked at. */
inline void saveShot (const juce::Image& source, const juce::String& name, int scale = 3)
{
    const auto dir = juce::SystemStats::getEnvironmentVariable ("KELV_SHOT_DIR", {});
    if (dir.isEmpty())
        return;
    juce::File folder (dir);
    folder.createDirectory();
    juce::Image image (juce::Image::RGB, source.getWidth() * scale, source.getHeight() * scale, true);
    {
        juce::Graphics g (image);
        g.fillAll (juce::Colour (0xff15161a));
        g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
        g.drawImageTransformed (source, juce::AffineTransform::scale ((float) scale));
    }
    const auto file = folder.getChildFile (name + ".png");
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat().writeImageToStream (image, out);
}
} // namespace kelv::test
