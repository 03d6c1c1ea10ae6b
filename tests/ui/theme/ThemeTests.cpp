#include "ui/theme/EditorGlobals.h"
#include "ui/theme/IconButton.h"
#include "ui/theme/LookAndFeel.h"
#include "ui/theme/MenuKey.h"
#include "ui/theme/Icons.h"
#include "ui/theme/Palette.h"
#include "ui/theme/Skin.h"
#include "ui/theme/Theme.h"

#include <gtest/gtest.h>

namespace kelv
{
namespace
{
std::uint32_t argb (const theme::Palette& p, int i)
{
    return p[(size_t) i].getARGB();
}

struct PaletteRestorer
{
    ~PaletteRestorer() { theme::setPaletteColours (theme::builtInPalette()); }
};
} // namespace

TEST (Palette, BuiltInTableHas33EntriesAndDerivesItself)
{
    const auto& builtIn = theme::builtInPalette();
    EXPECT_EQ (builtIn.size(), 33u);
    EXPECT_EQ (argb (builtIn, 0), 0xff0e0f12u);
    EXPECT_EQ (argb (builtIn, 12), 0xffe5383bu);
    EXPECT_EQ (argb (builtIn, 17), 0x2ee5383bu);
    EXPECT_EQ (argb (builtIn, 32), 0xff3a3e47u);
    EXPECT_EQ (themes::derivePalette (0xffe5383b, 0xff15161a), builtIn);
    EXPECT_EQ (themes::derivePalette (0x00e5383b, 0x1215161a), builtIn); // alpha is ignored
}

TEST (Palette, DarkBackgroundRebasesShadesAndMixesTheAccent)
{
    const auto p = themes::derivePalette (0xffd9a55b, 0xff14171f);
    // rebase: b + (D(i) - (21, 22, 26)), entry 1 is the background itself
    EXPECT_EQ (argb (p, 1), 0xff14171fu);
    EXPECT_EQ (argb (p, 0), 0xff0d1017u);
    EXPECT_EQ (argb (p, 12), 0xffd9a55bu);
    EXPECT_EQ (argb (p, 17), 0x2ed9a55bu);
    // mix (a, white, 0.14): 217 + 38 * 0.14 = 222.32 -> 222; 165 + 90 * .14 = 177.6 -> 178; 91 + 164 * .14 = 113.96 -> 114
    EXPECT_EQ (argb (p, 13), 0xffdeb272u);
    EXPECT_EQ (argb (p, 9), 0xffeceef2u);
    // Readable text on a light accent is the near-black.
    EXPECT_EQ (argb (p, 16), 0xff111214u);
}

TEST (Palette, LightBackgroundMirrorsShadesAndDarkensText)
{
    const auto p = themes::derivePalette (0xffe5383b, 0xfff0f0f0);
    EXPECT_EQ (argb (p, 1), 0xfff0f0f0u);
    EXPECT_EQ (argb (p, 2), 0xffeae9e8u); // mirrored: 240 minus (27 - 21, 29 - 22, 34 - 26)
    EXPECT_EQ (argb (p, 9), 0xff16181cu);
    EXPECT_EQ (argb (p, 10), 0xff4c515bu);
    EXPECT_EQ (argb (p, 12), 0xffe5383bu); // the built-in accent keeps its entries
    EXPECT_GE (ui::contrastRatio (argb (p, 9), argb (p, 2)), 4.5);
}

TEST (Palette, SettingColoursUpdatesTheNamedColoursAndSnapshot)
{
    PaletteRestorer restore;
    auto p = theme::builtInPalette();
    p[9] = juce::Colour (0xff102030);
    p[12] = juce::Colour (0xff405060);
    theme::setPaletteColours (p);
    EXPECT_EQ (theme::text, juce::Colour (0xff102030));
    EXPECT_EQ (theme::accent, juce::Colour (0xff405060));
    EXPECT_EQ (theme::paletteSnapshot()[12], juce::Colour (0xff405060));
}

TEST (Palette, ReadableTextAndContrast)
{
    EXPECT_EQ (ui::readableTextColour (0xff000000).getARGB(), 0xffffffffu);
    EXPECT_EQ (ui::readableTextColour (0xffffffff).getARGB(), 0xff111214u);
    EXPECT_NEAR (ui::contrastRatio (0xff000000, 0xffffffff), 21.0, 1e-9);
    EXPECT_NEAR (ui::contrastRatio (0xff777777, 0xff777777), 1.0, 1e-12);
}

TEST (Skin, StyleNamesOverridesAndFlags)
{
    EXPECT_STREQ (skin::styleName (0), "Glow");
    EXPECT_STREQ (skin::styleName (3), "Vivid");
    EXPECT_STREQ (skin::styleName (99), "Glow");
    EXPECT_EQ (skin::styleFromName ("  hardware "), 2);
    EXPECT_EQ (skin::styleFromName ("THEMED"), 4);
    EXPECT_EQ (skin::styleFromName ("plaid"), 0);
    skin::setPluginStyle (7);
    EXPECT_EQ (skin::pluginStyle(), -1);
    skin::setPluginStyle (2);
    EXPECT_EQ (skin::pluginStyle(), 2);
    skin::setPluginStyle (-1);

    skin::setStyleOverridesText ("1000:Neon, 12:vivid,junk,3:nothing");
    EXPECT_EQ (skin::styleOverridesText(), "3:Glow,12:Vivid,1000:Neon");
    skin::setStyleOverridesText ("");
    EXPECT_EQ (skin::styleOverridesText(), "");

    int repaints = 0;
    skin::setRepaintArtHook ([&repaints] { ++repaints; });
    skin::setReducedEffects (true);
    skin::setArtMotion (false);
    EXPECT_TRUE (skin::reducedEffects());
    EXPECT_FALSE (skin::artMotion());
    EXPECT_EQ (repaints, 2);
    skin::setReducedEffects (false);
    skin::setArtMotion (true);
    skin::setRepaintArtHook (nullptr);
}

TEST (EditorGlobals, SnapToggleRemembersTheChoiceAndFollowNotifies)
{
    auto& globals = EditorGlobals::instance();
    globals.setSnap (8, false);
    SnapBox::toggleSnap (globals);
    EXPECT_FALSE (globals.snapOn());
    SnapBox::toggleSnap (globals);
    EXPECT_EQ (globals.snap, 8);
    EXPECT_EQ (snapStepTicks (8, 4), 240);
    EXPECT_EQ (snapStepTicks (4, 3), 2880);
    EXPECT_EQ (snapStepTicks (4, 0), 960);
    EXPECT_EQ (snapStepTicks (1, 4), 0);
    EXPECT_EQ (snapOptions().size(), 12u);

    int notified = 0;
    globals.onFollowChanged = [&notified] { ++notified; };
    globals.setFollowFor (EditorGlobals::audioEditor, false, true);
    globals.setFollowFor (EditorGlobals::audioEditor, false, true); // unchanged: no call
    globals.setFollowFor (EditorGlobals::audioEditor, true, false);
    EXPECT_EQ (notified, 1);
    globals.onFollowChanged = nullptr;
}

TEST (Icons, EveryToolbarIconDrawsInsideItsArea)
{
    const int ids[] = { 1, 3, 4, 5, 6, 7, 12, 13, 14, 15, 16, 17, 18, 21, 22, 23, 24, 25, 26, 27,
                        40, 45, 56, 57, 58, 59, 65, 66, 67, 68, 74, 75, 77, 78, 79, 80 };
    for (int id : ids)
    {
        ASSERT_TRUE (hasIcon (id)) << id;
        juce::Image image (juce::Image::ARGB, 48, 48, true);
        {
            juce::Graphics g (image);
            drawIcon (g, id, { 12.0f, 12.0f, 24.0f, 24.0f }, juce::Colours::white);
        }
        int inside = 0, outside = 0;
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 48; ++x)
                if (image.getPixelAt (x, y).getAlpha() > 0)
                    (x >= 11 && x <= 36 && y >= 11 && y <= 36 ? inside : outside)++;
        EXPECT_GT (inside, 12) << "icon " << id;
        EXPECT_EQ (outside, 0) << "icon " << id;
    }
}

TEST (IconButton, RightClickAndDoubleClickCallbacks)
{
    IconButton button ("b", 1);
    button.setBounds (0, 0, 30, 30);
    int clicks = 0, rights = 0, doubles = 0;
    button.onClick = [&clicks] { ++clicks; };
    button.onRightClick = [&rights] { ++rights; };
    button.onDoubleClick = [&doubles] { ++doubles; };

    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const auto at = [&] (juce::ModifierKeys mods, int clicksCount) {
        return juce::MouseEvent (source, { 10.0f, 10.0f }, mods, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &button, &button,
                                 juce::Time::getCurrentTime(), { 10.0f, 10.0f }, juce::Time::getCurrentTime(), clicksCount, false);
    };
    button.mouseDown (at (juce::ModifierKeys::rightButtonModifier, 1));
    EXPECT_FALSE (button.isDown());
    button.mouseUp (at (juce::ModifierKeys::rightButtonModifier, 1));
    EXPECT_EQ (rights, 1);
    EXPECT_EQ (clicks, 0);
    button.mouseDoubleClick (at (juce::ModifierKeys::leftButtonModifier, 2));
    EXPECT_EQ (doubles, 1);
    EXPECT_EQ (button.preferredWidth (30), 30);
    button.setLabel ("Pattern");
    EXPECT_GT (button.preferredWidth (30), 40);
}
} // namespace kelv

TEST (ThemeLookAndFeel, MenuItemTextAfterATabIsDrawnAsARightAlignedShortcut)
{
    kelv::theme::LookAndFeel lf;
    const auto inkColumns = [&lf] (const juce::String& text) {
        juce::Image image (juce::Image::ARGB, 300, 24, true);
        {
            juce::Graphics g (image);
            lf.drawPopupMenuItem (g, image.getBounds(), false, true, false, false, false, text, {}, nullptr, nullptr);
        }
        std::vector<bool> ink (300, false);
        for (int x = 0; x < 300; ++x)
            for (int y = 0; y < 24; ++y)
                ink[(size_t) x] = ink[(size_t) x] || image.getPixelAt (x, y).getAlpha() > 0;
        return ink;
    };
    const auto plain = inkColumns ("Copy");
    const auto keyed = inkColumns ("Copy\tCtrl+C");
    const auto anyIn = [] (const std::vector<bool>& ink, int from, int to) {
        return std::any_of (ink.begin() + from, ink.begin() + to, [] (bool b) { return b; });
    };
    EXPECT_FALSE (anyIn (plain, 200, 300));
    EXPECT_TRUE (anyIn (keyed, 230, 300)); // the shortcut sits at the right edge
    EXPECT_FALSE (anyIn (keyed, 100, 200)); // not next to the text
}

TEST (MenuKey, MarksTheFirstMatchBeforeTheTabOnce)
{
    const struct { const char* text; juce::juce_wchar key; const char* marked; } cases[] = {
        { "Rename and color...\tF2", 'R', "&Rename and color...\tF2" },
        { "Cut itself", 't', "Cu&t itself" },
        { "Copy\tCtrl+C", 'O', "C&opy\tCtrl+C" },        // case-insensitive
        { "Fill each 4 steps", '4', "Fill each &4 steps" },
        { "Paste\tCtrl+P", 'C', "Paste\tCtrl+P" },        // only the part before the tab
        { "&Insert", 'n', "&Insert" },                      // already marked
        { "Clone", '+', "Clone" },                          // not a letter or digit
        { "", 'a', "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (kelv::theme::markMenuKey (c.text, c.key), juce::String (c.marked)) << c.text;

    const auto label = kelv::theme::splitMenuKey ("Cu&t itself");
    EXPECT_EQ (label.text, "Cut itself");
    EXPECT_EQ (label.keyIndex, 2);
    EXPECT_EQ (kelv::theme::splitMenuKey ("Plain").keyIndex, -1);
    EXPECT_EQ (kelv::theme::splitMenuKey ("Trailing&").keyIndex, -1);
}

TEST (ThemeLookAndFeel, MarkedKeyLetterIsUnderlinedAndTheMarkerHidden)
{
    kelv::theme::LookAndFeel lf;
    const auto draw = [&lf] (const juce::String& text) {
        juce::Image image (juce::Image::ARGB, 200, 24, true);
        juce::Graphics g (image);
        lf.drawPopupMenuItem (g, image.getBounds(), false, true, false, false, false, text, {}, nullptr, nullptr);
        return image;
    };
    const auto plain = draw ("Delete...");
    const auto marked = draw ("&Delete...");
    int differing = 0, rowsWithDifference = 0;
    for (int y = 0; y < 24; ++y)
    {
        int inRow = 0;
        for (int x = 0; x < 200; ++x)
            inRow += plain.getPixelAt (x, y) != marked.getPixelAt (x, y) ? 1 : 0;
        differing += inRow;
        rowsWithDifference += inRow > 0 ? 1 : 0;
    }
    EXPECT_GT (differing, 3);         // a line under the D
    EXPECT_LE (rowsWithDifference, 2); // and nothing else moved: the marker itself is not drawn
    int idealPlain = 0, idealMarked = 0, height = 0;
    lf.getIdealPopupMenuItemSize ("Delete...", false, 20, idealPlain, height);
    lf.getIdealPopupMenuItemSize ("&Delete...", false, 20, idealMarked, height);
    EXPECT_EQ (idealPlain, idealMarked);
}
