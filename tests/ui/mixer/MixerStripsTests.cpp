#include "../widgets/WidgetTestSupport.h"

#include "engine/AudioEngine.h"
#include "model/ChannelDef.h"
#include "model/Song.h"
#include "model/ValueLaws.h"
#include "ui/mainwindow/UiOptions.h"
#include "ui/mixer/MixerComponent.h"

#include <gtest/gtest.h>

using namespace kelv;

namespace
{
Song songWithInserts (int n)
{
    Song song;
    song.mixer = makeMixerInserts (n);
    return song;
}

struct StripsFixture : ::testing::Test
{
    AudioEngine engine { false };
    std::unique_ptr<MixerStrips> strips;

    void make (Song song, int layout = 3, int height = 400)
    {
        engine.setSong (std::move (song));
        strips = std::make_unique<MixerStrips> (engine);
        strips->setLayout (layout);
        strips->setStripHeight (height);
    }
    const Song& song() const { return engine.getSong(); }
    juce::Point<int> centreOf (MixerStrips::Part part, int insert) const
    {
        return strips->regionBounds (part, insert).getCentre();
    }
    void press (juce::Point<int> p, juce::ModifierKeys mods = test::leftButton(), int clicks = 1)
    {
        strips->mouseDown (test::mouseAt (*strips, p.toFloat(), mods, clicks, p.toFloat()));
    }
    void drag (juce::Point<int> from, juce::Point<int> to, juce::ModifierKeys mods = test::leftButton())
    {
        strips->mouseDrag (test::mouseAt (*strips, to.toFloat(), mods, 1, from.toFloat()));
    }
    void release (juce::Point<int> p)
    {
        strips->mouseUp (test::mouseAt (*strips, p.toFloat(), {}, 1, p.toFloat()));
    }
};
} // namespace

TEST (MixerMetrics, EveryLayoutFollowsItsRules)
{
    struct Row
    {
        int layout, stripWidth, gap, masterWidth, knobUnit, meterWidth;
        bool verticalName, altPlacement, twoKnobs, stacked;
    };
    const Row rows[] = {
        { 0, 20, 2, 48, 16, 3, true, false, false, true },  { 1, 22, 2, 48, 18, 3, true, false, false, true },
        { 2, 20, 2, 48, 16, 3, true, true, false, true },   { 3, 44, 4, 72, 24, 5, true, false, true, true },
        { 4, 42, 4, 70, 24, 4, true, false, true, true },   { 5, 48, 4, 76, 26, 5, true, false, true, true },
        { 6, 44, 4, 72, 24, 5, true, true, true, true },    { 7, 64, 4, 92, 26, 6, false, false, true, false },
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.layout);
        const auto m = metricsForLayout (r.layout);
        EXPECT_EQ (m.stripWidth, r.stripWidth);
        EXPECT_EQ (m.gap, r.gap);
        EXPECT_EQ (m.masterWidth, r.masterWidth);
        EXPECT_EQ (m.knobUnit, r.knobUnit);
        EXPECT_EQ (m.meterWidth, r.meterWidth);
        EXPECT_EQ (m.verticalName, r.verticalName);
        EXPECT_EQ (m.altPlacement, r.altPlacement);
        EXPECT_EQ (m.twoKnobs, r.twoKnobs);
        EXPECT_EQ (m.showDbText, r.twoKnobs);
        EXPECT_EQ (m.stackedKnobs, r.stacked);
    }
}

TEST (MixerMetrics, RowsForShortTallAndAltLayouts)
{
    const auto wide = mixerRows (metricsForLayout (3), 400);
    EXPECT_EQ (wide.nameHeight, 50);
    EXPECT_EQ (wide.knobsY, 88);
    EXPECT_EQ (wide.knobsHeight, 52);
    EXPECT_EQ (wide.faderTop, 88 + 52 + 20 + 6);
    EXPECT_EQ (wide.faderBottom, 320);
    EXPECT_EQ (wide.armY, -1);
    EXPECT_EQ (mixerRows (metricsForLayout (3), 300).nameHeight, 40);
    EXPECT_EQ (mixerRows (metricsForLayout (3), 1000).nameHeight, 110);

    const auto alt = mixerRows (metricsForLayout (6), 400);
    EXPECT_EQ (alt.knobsY, 38);
    EXPECT_EQ (alt.nameY, 400 - 80 + 16 - 50);
    EXPECT_EQ (alt.faderBottom, alt.nameY - 16 - 4);

    const auto compact = mixerRows (metricsForLayout (0), 400);
    EXPECT_EQ (compact.armY, 322);
    EXPECT_EQ (compact.buttonsHeight, 32);
    const auto large = mixerRows (metricsForLayout (7), 400);
    EXPECT_EQ (large.nameTop, 54);
    EXPECT_EQ (large.knobsHeight, 32);
}

TEST_F (StripsFixture, MasterOnlyLaysOutMasterGapAndAddSlot)
{
    make (songWithInserts (0));
    EXPECT_EQ (strips->meters.size(), 2u);
    ASSERT_EQ (strips->stripX.size(), 2u);
    EXPECT_EQ (strips->stripX[0], 4);
    EXPECT_EQ (strips->stripX[1], 4 + 72 + 8);
    EXPECT_EQ (strips->totalWidth, 4 + 72 + 8 + 44 + 8);
    EXPECT_EQ (strips->getWidth(), strips->totalWidth);
    EXPECT_TRUE (strips->dividers.empty());
    EXPECT_EQ (strips->partAt (1, { 90, 20 }), MixerStrips::AddInsert);
}

TEST_F (StripsFixture, DockGroupsDividersAndSeparators)
{
    auto s = songWithInserts (4);
    for (auto& ins : s.mixer)
        ins.dock = 0;
    make (s);
    // all docked left: one divider after group 0, the middle group holds only the add slot
    ASSERT_EQ (strips->dividers.size(), 1u);
    EXPECT_EQ (strips->dividers[0].group, 0);
    const int afterLeft = 4 + 72 + 8 + 4 * 44;
    EXPECT_EQ (strips->dividers[0].x, afterLeft + 5);
    EXPECT_EQ (strips->stripX[5], afterLeft + 14);

    auto t = songWithInserts (4);
    t.mixer[3].separator = true;
    t.mixer[4].dock = 2;
    make (t);
    ASSERT_EQ (strips->separators.size(), 1u);
    EXPECT_EQ (strips->stripX[2], 4 + 72 + 8 + 44);
    EXPECT_EQ (strips->stripX[3], strips->stripX[2] + 44 + 8);
    ASSERT_EQ (strips->dividers.size(), 1u);
    EXPECT_EQ (strips->dividers[0].group, 2);
    EXPECT_EQ (strips->stripX[4], strips->stripX[5] + 44 + 14);
}

TEST_F (StripsFixture, UsedOnlyHidesUnusedButKeepsForcedVisible)
{
    auto s = songWithInserts (4);
    s.mixer[2].name = "Drums";
    struct UsedOnly
    {
        UsedOnly() { viewOptions().mixerUsedOnly = true; }
        ~UsedOnly() { viewOptions().mixerUsedOnly = false; }
    } usedOnly;
    make (s);
    EXPECT_EQ (strips->stripX[1], -100000);
    EXPECT_NE (strips->stripX[2], -100000);
    EXPECT_EQ (strips->insertAt (strips->stripX[2] + 3), 2);
    // the add slot reveals the first free insert instead of appending one
    press ({ strips->xOf (5) + 5, 20 });
    EXPECT_EQ (song().mixer.size(), 5u);
    EXPECT_EQ (strips->current, 1);
    EXPECT_NE (strips->stripX[1], -100000);
    EXPECT_EQ (strips->stripX[3], -100000);
}

TEST_F (StripsFixture, PinnedGroupsStayAtTheViewportEdges)
{
    auto s = songWithInserts (20);
    s.mixer[1].dock = 0;
    s.mixer[20].dock = 2;
    make (s);
    juce::Component parent;
    parent.setSize (400, 400);
    parent.addAndMakeVisible (*strips);
    strips->setTopLeftPosition (-300, 0);
    EXPECT_EQ (strips->xOf (1), strips->stripX[1] + 300);
    const int right = strips->xOf (20);
    EXPECT_EQ (right - 300 + 44 + 8, 400); // in the parent, flush with its right edge
    // the pinned strip is found before the middle strip under it
    EXPECT_EQ (strips->insertAt (strips->xOf (1) + 2), 1);
    EXPECT_EQ (strips->insertAt (right + 2), 20);
    parent.removeChildComponent (strips.get());
}

TEST_F (StripsFixture, HitTestingTable)
{
    auto s = songWithInserts (3);
    s.mixer[2].inputChannel = 0;
    s.mixer[3].toMaster = true;
    make (s);
    strips->setSelection ({ 2 }, 2);
    const int x1 = strips->xOf (1), x2 = strips->xOf (2);
    const auto r = strips->rows();
    struct Case
    {
        int insert;
        juce::Point<int> at;
        MixerStrips::Part part;
    };
    const Case cases[] = {
        { 1, { x1 + 10, 30 }, MixerStrips::Header },
        { 1, { x1 + 8, 8 }, MixerStrips::Arm },
        { 2, { x2 + 20, r.nameTop - 2 }, MixerStrips::InputMeter },
        { 1, { x1 + 20, r.knobsY + 10 }, MixerStrips::Pan },
        { 1, { x1 + 20, r.knobsY + 40 }, MixerStrips::Stereo },
        { 1, { x1 + 8, r.buttonsY + 10 }, MixerStrips::Mute },
        { 1, { x1 + 35, r.buttonsY + 10 }, MixerStrips::Solo },
        { 0, { strips->xOf (0) + 60, r.buttonsY + 10 }, MixerStrips::Body },
        { 1, { x1 + 7, r.faderTop + 20 }, MixerStrips::Meter },
        { 1, { x1 + 25, r.faderTop + 20 }, MixerStrips::Fader },
        { 1, { x1 + 25, r.faderTop - 5 }, MixerStrips::Fader },
        { 1, { x1 + 20, 400 - 50 }, MixerStrips::Route },
        { 3, { strips->xOf (3) + 20, 400 - 30 }, MixerStrips::Body }, // not routed: no send knob
        { 0, { strips->xOf (0) + 20, 400 - 50 }, MixerStrips::Route },
        { 0, { strips->xOf (0) + 20, 400 - 30 }, MixerStrips::Send },
        { 2, { x2 + 20, 400 - 50 }, MixerStrips::Body }, // the focused insert has no routing band
        { 4, { strips->xOf (4) + 5, 20 }, MixerStrips::AddInsert },
        { 9, { 0, 0 }, MixerStrips::Nothing },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.insert) + " at " + c.at.toString());
        if (c.insert <= 4)
            EXPECT_EQ (strips->insertAt (c.at.x), c.insert);
        EXPECT_EQ (strips->partAt (c.insert, c.at), c.part);
    }
    EXPECT_EQ (strips->insertAt (strips->xOf (1) - 1), -1);
}

TEST_F (StripsFixture, GestureTableLeavesTheSong)
{
    struct Case
    {
        const char* name;
        std::function<void (StripsFixture&)> gesture;
        std::function<void (const Song&)> check;
    };
    const Case cases[] = {
        { "fader press far from the cap jumps",
          [] (StripsFixture& f) {
              const auto fb = f.strips->faderBounds (1);
              f.press ({ fb.getCentreX(), fb.getBottom() - fb.getHeight() / 4 });
          },
          [] (const Song& s) { EXPECT_NEAR (s.mixer[1].volume, 0.25f, 0.01f); } },
        { "fader press with Ctrl does not jump",
          [] (StripsFixture& f) {
              const auto fb = f.strips->faderBounds (1);
              f.press ({ fb.getCentreX(), fb.getBottom() - fb.getHeight() / 4 }, test::leftButton (juce::ModifierKeys::ctrlModifier));
          },
          [] (const Song& s) { EXPECT_FLOAT_EQ (s.mixer[1].volume, 0.8f); } },
        { "fader drag follows the mouse",
          [] (StripsFixture& f) {
              const auto fb = f.strips->faderBounds (1);
              const juce::Point<int> cap { fb.getCentreX(), fb.getBottom() - (int) std::lround (0.8 * fb.getHeight()) };
              f.press (cap);
              f.drag (cap, cap.translated (0, fb.getHeight() / 2));
              f.release (cap);
          },
          [] (const Song& s) { EXPECT_NEAR (s.mixer[1].volume, 0.3f, 0.02f); } },
        { "mute click toggles only that insert",
          [] (StripsFixture& f) { f.press (f.centreOf (MixerStrips::Mute, 2)); },
          [] (const Song& s) {
              EXPECT_TRUE (s.mixer[2].muted);
              EXPECT_FALSE (s.mixer[1].muted);
          } },
        { "right click on mute solos alone; on the master nothing",
          [] (StripsFixture& f) {
              f.press (f.centreOf (MixerStrips::Solo, 1));
              f.press (f.centreOf (MixerStrips::Mute, 3), juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier));
              f.press (f.centreOf (MixerStrips::Mute, 0), juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier));
          },
          [] (const Song& s) {
              EXPECT_FALSE (s.mixer[1].solo);
              EXPECT_TRUE (s.mixer[3].solo);
              EXPECT_FALSE (s.mixer[0].solo);
              EXPECT_FALSE (s.mixer[0].muted);
          } },
        { "second exclusive solo clears every solo",
          [] (StripsFixture& f) {
              const auto rc = juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier);
              f.press (f.centreOf (MixerStrips::Mute, 3), rc);
              f.press (f.centreOf (MixerStrips::Mute, 3), rc);
          },
          [] (const Song& s) {
              for (const auto& ins : s.mixer)
                  EXPECT_FALSE (ins.solo);
          } },
        { "double click on the pan knob centres it",
          [] (StripsFixture& f) {
              f.engine.edit ([] (Song& s) { s.mixer[2].pan = 0.7f; }, true);
              f.strips->mouseDoubleClick (test::mouseAt (*f.strips, f.centreOf (MixerStrips::Pan, 2).toFloat(), test::leftButton(), 2));
          },
          [] (const Song& s) { EXPECT_FLOAT_EQ (s.mixer[2].pan, 0.0f); } },
        { "alt click resets the fader",
          [] (StripsFixture& f) {
              f.engine.edit ([] (Song& s) { s.mixer[2].volume = 0.2f; }, true);
              f.press (f.strips->faderBounds (2).getCentre(), test::leftButton (juce::ModifierKeys::altModifier));
          },
          [] (const Song& s) { EXPECT_FLOAT_EQ (s.mixer[2].volume, 0.8f); } },
        { "route button click routes the whole selection",
          [] (StripsFixture& f) {
              f.strips->setSelection ({ 1, 2 }, 2);
              f.press (f.centreOf (MixerStrips::Route, 3));
              f.release (f.centreOf (MixerStrips::Route, 3));
          },
          [] (const Song& s) {
              EXPECT_TRUE (s.insertRoutesTo (1, 3));
              EXPECT_TRUE (s.insertRoutesTo (2, 3));
              EXPECT_FLOAT_EQ (s.sendLevel (2, 3), 1.0f);
          } },
        { "arm button arms and disarms; a record-safe insert stays unarmed",
          [] (StripsFixture& f) {
              f.engine.edit ([] (Song& s) { s.mixer[3].recordSafe = true; }, true);
              f.press (f.centreOf (MixerStrips::Arm, 1));
              EXPECT_TRUE (f.engine.isInsertArmed (1));
              f.press (f.centreOf (MixerStrips::Arm, 2));
              f.press (f.centreOf (MixerStrips::Arm, 2));
              EXPECT_FALSE (f.engine.isInsertArmed (2));
              f.press (f.centreOf (MixerStrips::Arm, 3));
              EXPECT_FALSE (f.engine.isInsertArmed (3));
              f.press (f.centreOf (MixerStrips::Arm, 1));
          },
          [] (const Song& s) { EXPECT_FALSE (s.mixer[1].muted); } },
        { "Ctrl+click on a route button routes the selection there only",
          [] (StripsFixture& f) {
              f.engine.edit ([] (Song& s) { s.setInsertRoute (1, 2, true, 1.0f); }, true);
              f.strips->setSelection ({ 1, 2 }, 2);
              f.press (f.centreOf (MixerStrips::Route, 3), test::leftButton (juce::ModifierKeys::ctrlModifier));
          },
          [] (const Song& s) {
              EXPECT_TRUE (s.insertRoutesTo (1, 3));
              EXPECT_TRUE (s.insertRoutesTo (2, 3));
              EXPECT_FALSE (s.insertRoutesTo (1, 2));
              EXPECT_FALSE (s.insertRoutesTo (1, 0));
              EXPECT_FALSE (s.insertRoutesTo (2, 0));
          } },
        { "a header dragged sideways by 5 pixels stays, by more it moves the selection",
          [] (StripsFixture& f) {
              f.engine.edit ([] (Song& s) { s.mixer[1].name = "Kick"; }, true);
              const auto start = f.centreOf (MixerStrips::Header, 1);
              f.press (start);
              f.drag (start, start.translated (5, 0));
              EXPECT_EQ (f.song().mixer[1].name, "Kick");
              f.drag (start, f.centreOf (MixerStrips::Header, 3));
              f.release (start);
          },
          [] (const Song& s) { EXPECT_EQ (s.mixer[3].name, "Kick"); } },
        { "dragging one of three selected faders moves the others, clamped",
          [] (StripsFixture& f) {
              f.engine.edit ([] (Song& s) { s.mixer[1].volume = 0.95f; s.mixer[3].volume = 0.5f; }, true);
              f.strips->setSelection ({ 1, 2, 3 }, 2);
              const auto fb = f.strips->faderBounds (2);
              const juce::Point<int> cap { fb.getCentreX(), fb.getBottom() - (int) std::lround (0.8 * fb.getHeight()) };
              f.press (cap);
              f.drag (cap, cap.translated (0, -fb.getHeight() / 10));
              f.release (cap);
          },
          [] (const Song& s) {
              EXPECT_NEAR (s.mixer[2].volume, 0.9f, 0.02f);
              EXPECT_FLOAT_EQ (s.mixer[1].volume, 1.0f);
              EXPECT_NEAR (s.mixer[3].volume, 0.6f, 0.02f);
          } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        make (songWithInserts (3));
        c.gesture (*this);
        c.check (song());
    }
}

TEST_F (StripsFixture, SelectionGestures)
{
    make (songWithInserts (8));
    strips->setSelection ({ 3 }, 3);
    press (centreOf (MixerStrips::Header, 7), test::leftButton (juce::ModifierKeys::shiftModifier));
    EXPECT_EQ (strips->selection, (std::vector<int> { 3, 4, 5, 6, 7 }));
    EXPECT_EQ (strips->current, 7);

    strips->setSelection ({}, 7);
    EXPECT_EQ (strips->selection, (std::vector<int> { 7 }));
    strips->setSelection ({}, 70);
    EXPECT_EQ (strips->selection, (std::vector<int> { 8 }));

    // Ctrl+Shift range drag that removes: emptied, the end stays selected
    strips->setSelection ({ 2, 3, 4, 5 }, 2);
    press (centreOf (MixerStrips::Header, 2), test::leftButton (juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::shiftModifier));
    EXPECT_FALSE (strips->rangeAdds);
    drag (centreOf (MixerStrips::Header, 2), centreOf (MixerStrips::Header, 5));
    release (centreOf (MixerStrips::Header, 5));
    EXPECT_EQ (strips->selection, (std::vector<int> { 5 }));
    EXPECT_EQ (strips->rangeAnchor, -1);
}

TEST_F (StripsFixture, ShiftWheelOverAHeaderMovesTheSelection)
{
    auto s = songWithInserts (5);
    s.mixer[4].name = "Bass";
    make (s);
    strips->setSelection ({ 4 }, 4);
    juce::MouseWheelDetails up {};
    up.deltaY = 0.5f;
    const auto at = centreOf (MixerStrips::Header, 4);
    strips->mouseWheelMove (test::mouseAt (*strips, at.toFloat(), juce::ModifierKeys (juce::ModifierKeys::shiftModifier)), up);
    EXPECT_EQ (song().mixer[3].name, "Bass");
    EXPECT_EQ (strips->current, 3);
    // over the master nothing moves
    strips->mouseWheelMove (test::mouseAt (*strips, centreOf (MixerStrips::Header, 0).toFloat(), juce::ModifierKeys (juce::ModifierKeys::shiftModifier)), up);
    EXPECT_EQ (song().mixer[3].name, "Bass");
}

TEST_F (StripsFixture, SendMenuRoutesAndRemoves)
{
    make (songWithInserts (4));
    strips->setSelection ({ 1, 2 }, 2);
    auto items = test::itemsOf (strips->makeSendMenu (3));
    ASSERT_FALSE (items.empty());
    EXPECT_EQ (items[0].text, juce::String::fromUTF8 ("2 selected tracks \xe2\x86\x92 Insert 3"));
    EXPECT_EQ (test::findItem (items, "Remove this send"), nullptr);
    auto* routeOnly = test::findItem (items, "Route to this track only");
    ASSERT_NE (routeOnly, nullptr);
    routeOnly->action();
    EXPECT_TRUE (song().insertRoutesTo (1, 3));
    EXPECT_TRUE (song().insertRoutesTo (2, 3));
    EXPECT_FALSE (song().insertRoutesTo (2, 0));

    items = test::itemsOf (strips->makeSendMenu (3));
    EXPECT_FALSE (test::findItem (items, "Route to this track")->isEnabled);
    auto* remove = test::findItem (items, "Remove this send");
    ASSERT_NE (remove, nullptr);
    remove->action();
    EXPECT_FALSE (song().insertRoutesTo (2, 3));
    EXPECT_TRUE (song().insertRoutesTo (1, 3)); // only the focused insert's route goes

    strips->setSelection ({ 2 }, 2);
    EXPECT_EQ (test::itemsOf (strips->makeSendMenu (3))[0].text, juce::String::fromUTF8 ("Insert 2 \xe2\x86\x92 Insert 3"));
    // the master's menu removes the route to the master; the focused insert has none
    EXPECT_TRUE (test::itemsOf (strips->makeSendMenu (2)).empty());
    auto masterItems = test::itemsOf (strips->makeSendValueMenu (0));
    EXPECT_NE (test::findItem (masterItems, "Remove the route to Master"), nullptr);
}

TEST_F (StripsFixture, SongChangesLayTheStripsOutAgain)
{
    make (songWithInserts (5));
    strips->setSelection ({ 3, 4, 5 }, 5);
    engine.edit ([] (Song& s) { s.mixer.resize (4); }, true);
    strips->changeListenerCallback (nullptr);
    EXPECT_EQ (strips->stripX.size(), 5u);
    EXPECT_EQ (strips->meters.size(), 8u);
    EXPECT_EQ (strips->current, 3);
    EXPECT_EQ (strips->selection, (std::vector<int> { 3 }));
}

TEST_F (StripsFixture, AutomatedFaderShowsThePlayedValue)
{
    auto s = songWithInserts (2);
    s.mode = 1;
    Automation au;
    au.target = { AutomationTarget::mixerVolume, 2, 0, 0 };
    au.points = { { 0, 0.0f, 0.0f }, { 1000, 1.0f, 0.0f } };
    s.automations.push_back (au);
    Clip clip;
    clip.kind = Clip::automationClip;
    clip.automation = 0;
    clip.start = 0;
    clip.length = 1000;
    s.playlist = { clip };
    make (s);
    EXPECT_FLOAT_EQ (strips->liveVolume (2), 0.8f);
    engine.updateSnapshot (250.0, true);
    EXPECT_NEAR (strips->liveVolume (2), 0.25f, 1e-5);
    EXPECT_FLOAT_EQ (strips->liveVolume (1), 0.8f); // not automated: the stored value
    EXPECT_NEAR (strips->controlBounds (MixerStrips::Fader, 2).getCentreY(),
                 strips->faderBounds (2).getBottom() - 0.25f * strips->faderBounds (2).getHeight(), 1.0);
}

TEST_F (StripsFixture, HeaderHintNamesRoutedChannelsAndLatency)
{
    auto s = songWithInserts (3);
    for (int k = 0; k < 8; ++k)
    {
        ChannelDef c;
        c.name = "Ch" + std::to_string (k);
        c.mixer = 2;
        s.channels.push_back (c);
    }
    s.mixer[2].latencyMs = 1.5f;
    s.mixer[2].latencyBypass = 2;
    make (s);
    const auto hint = strips->getHint (centreOf (MixerStrips::Header, 2)).text;
    EXPECT_TRUE (hint.startsWith ("Insert 2 - [LMB] selects")) << hint;
    EXPECT_TRUE (hint.contains ("   Channels: Ch0, Ch1, Ch2 +5")) << hint;
    EXPECT_TRUE (hint.contains ("   Track latency: +1.50 ms")) << hint;
    EXPECT_TRUE (hint.endsWith ("Bypass track latency compensation: When recording or not playing")) << hint;
    EXPECT_EQ (strips->getHint (centreOf (MixerStrips::Mute, 1)).text, "Insert 1 - Click: mute.  Right-click or Ctrl+click: solo");
    EXPECT_EQ (strips->getHint ({ strips->xOf (4) + 3, 20 }).text, "Add a mixer insert");
    EXPECT_TRUE (strips->getHint ({ 1, 20 }).isEmpty());
}

TEST_F (StripsFixture, AddSlotAppendsAnInsert)
{
    make (songWithInserts (2));
    int selected = -1;
    strips->onSelectInsert = [&] (int i) { selected = i; };
    press (strips->regionBounds (MixerStrips::Header, 3).withX (strips->xOf (3)).getCentre());
    ASSERT_EQ (song().mixer.size(), 4u);
    EXPECT_EQ (song().mixer[3].name, "Insert 3");
    EXPECT_EQ (selected, 3);
    EXPECT_EQ (strips->meters.size(), 8u);
}

TEST_F (StripsFixture, PeakHoldsFortyFiveUpdatesThenFalls)
{
    make (songWithInserts (1));
    auto& m = strips->meters[2];
    m = { 0.5f, 0.5f, 45, false };
    for (int k = 0; k < 45; ++k)
        strips->updateMeters();
    EXPECT_FLOAT_EQ (m.peakHold, 0.5f);
    EXPECT_EQ (m.level, 0.0f); // fell below 0.001
    strips->updateMeters();
    EXPECT_NEAR (m.peakHold, 0.46f, 1e-5);
    EXPECT_FALSE (m.clipped);
}

TEST_F (StripsFixture, PaintsEveryLayout)
{
    auto s = songWithInserts (6);
    s.mixer[2].colour = 0xff3080e0;
    s.mixer[2].name = "Lead vocal";
    s.mixer[3].muted = true;
    s.mixer[4].solo = true;
    s.mixer[5].dock = 2;
    s.mixer[2].volume = 0.4f;
    s.mixer[1].pan = -0.6f;
    make (s);
    strips->setSelection ({ 2, 3 }, 2);
    strips->meters[4] = { 0.7f, 0.9f, 10, false };
    strips->meters[5] = { 1.2f, 1.2f, 10, true };
    for (int layout = 0; layout < 8; ++layout)
    {
        strips->setLayout (layout);
        juce::Image image (juce::Image::ARGB, strips->getWidth(), strips->getHeight(), true);
        juce::Graphics g (image);
        strips->paint (g);
        // the body of a strip differs from the window background
        const auto body = image.getPixelAt (strips->xOf (1) + 2, strips->rows().faderTop);
        EXPECT_NE (body.getARGB(), juce::Colour (0xff15161a).getARGB()) << layout;
        if (layout == 3)
        {
            if (auto dir = juce::SystemStats::getEnvironmentVariable ("KELV_SHOT_DIR", {}); dir.isNotEmpty())
            {
                juce::FileOutputStream out (juce::File (dir).getChildFile ("mixer-strips.png"));
                out.setPosition (0);
                out.truncate();
                juce::PNGImageFormat().writeImageToStream (image, out);
            }
            // the clip light of insert 2's right channel is lit
            const auto meter = strips->meterBounds (2);
            const auto lit = image.getPixelAt (meter.getX() + 5 + 2 + 1, meter.getY() + 1);
            EXPECT_GT (lit.getRed(), 200) << lit.toString();
        }
    }
}
