#include "../widgets/WidgetTestSupport.h"

#include "engine/AudioEngine.h"
#include "model/Song.h"
#include "ui/mixer/EffectsPanel.h"
#include "ui/mixer/MixerOutput.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kelv;

namespace
{
struct EqFixture : ::testing::Test
{
    AudioEngine engine { false };
    std::unique_ptr<EffectsPanel> panel;

    void SetUp() override
    {
        Song song;
        song.mixer = makeMixerInserts (3);
        engine.setSong (std::move (song));
        panel = std::make_unique<EffectsPanel> (engine);
        panel->setViewport (300, 1000, 8);
        panel->setInsert (1);
    }
    ~EqFixture() override { eqFoldMode = 0; }
    const std::array<float, 9>& eq() const { return engine.getSong().mixer[1].eq; }
    void press (juce::Point<int> p, juce::ModifierKeys mods = test::leftButton())
    {
        panel->mouseDown (test::mouseAt (*panel, p.toFloat(), mods, 1, p.toFloat()));
    }
    void dragTo (juce::Point<int> from, juce::Point<int> to)
    {
        panel->mouseDrag (test::mouseAt (*panel, to.toFloat(), test::leftButton(), 1, from.toFloat()));
        panel->mouseUp (test::mouseAt (*panel, to.toFloat(), {}, 1, from.toFloat()));
    }
};

const juce::PopupMenu::Item* itemNamed (const juce::PopupMenu& menu, const juce::String& text)
{
    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
        if (it.getItem().text == text)
            return &it.getItem();
    return nullptr;
}
} // namespace

TEST_F (EqFixture, HitTestFindsSlidersKnobsAndTheNearestHandle)
{
    ASSERT_FALSE (panel->eqFolded);
    const int W = panel->getWidth(), H = panel->getHeight();
    struct Case
    {
        juce::Point<int> p;
        int code;
    };
    const Case cases[] = {
        { { W - 62 + 8, H - 130 }, -100 }, { { W - 44 + 8, H - 130 }, -103 }, { { W - 26 + 8, H - 130 }, -106 },
        { { W - 65 + 11, H - 77 }, -101 }, { { W - 65 + 11, H - 55 }, -102 }, { { W - 29 + 11, H - 55 }, -108 },
        { { 14, H - 132 }, -200 },         { { W - 70, H - 132 }, -202 },     { { 100, H - 40 }, 0 },
        { { 100, 200 }, 0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (panel->eqHitTest (c.p), c.code) << c.p.toString();

    // two handles at the same place: the lower band wins
    engine.edit ([] (Song& s) { s.mixer[1].eq[3] = s.mixer[1].eq[4] = 1500.0f; }, true);
    EXPECT_EQ (panel->eqHitTest (panel->eqHandlePosition (1).roundToInt()), -200);

    eqFoldMode = 2;
    panel->updateLayout();
    EXPECT_EQ (panel->eqHitTest ({ W - 62 + 8, panel->getHeight() - 130 }), 0);
    eqFoldMode = 0;
    engine.edit ([] (Song& s) { s.cleanMixer = true; }, true);
    panel->updateLayout();
    EXPECT_EQ (panel->eqSectionHeight (panel->eqFolded), 38);
    EXPECT_EQ (panel->eqHitTest ({ W - 62 + 8, panel->getHeight() - 130 }), 0);
    EXPECT_TRUE (panel->eqHeaderBounds().isEmpty());
}

TEST_F (EqFixture, DraggingAHandleSetsFrequencyAndGain)
{
    const int W = panel->getWidth(), cy = panel->eqTop() + 62;
    const auto start = panel->eqHandlePosition (1).roundToInt();
    press (start);
    dragTo (start, { W + 50, cy - 19 });
    EXPECT_FLOAT_EQ (eq()[4], 16000.0f); // the top of the graph is 20 kHz, kept to 16 kHz
    EXPECT_FLOAT_EQ (eq()[1], 9.0f);
    EXPECT_FLOAT_EQ (eq()[7], 0.267f); // width untouched

    panel->setEqFromGraph (0, { -40, cy - 500 });
    EXPECT_FLOAT_EQ (eq()[3], 20.0f);
    EXPECT_FLOAT_EQ (eq()[0], 18.0f);

    // a double click on a handle brings its band back to 0 dB
    panel->mouseDoubleClick (test::mouseAt (*panel, panel->eqHandlePosition (0), test::leftButton(), 2));
    EXPECT_FLOAT_EQ (eq()[0], 0.0f);
}

TEST_F (EqFixture, HeaderFoldsOnlyWithTheLeftButton)
{
    const auto header = panel->eqHeaderBounds().getCentre();
    press (header, juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier));
    EXPECT_FALSE (panel->eqFolded);
    press (header);
    EXPECT_TRUE (panel->eqFolded);
    EXPECT_EQ (eqFoldMode, 2);
    press (panel->eqHeaderBounds().getCentre());
    EXPECT_FALSE (panel->eqFolded);
    EXPECT_EQ (eqFoldMode, 1);
    EXPECT_TRUE (panel->getHint (panel->eqHeaderBounds().getCentre()).text.startsWith ("Insert EQ: [LMB] fold it"));
}

TEST_F (EqFixture, ResponseCurveFollowsTheBands)
{
    std::array<float, 9> flat { 0.0f, 0.0f, 0.0f, 90.0f, 1500.0f, 8000.0f, 1.0f, 0.0f, 0.5f };
    for (const float db : effectspanel::eqResponse (flat, 44100.0, 216))
        EXPECT_EQ (db, 0.0f);

    const int gw = 600;
    for (const double rate : { 44100.0, 48000.0, 96000.0 })
    {
        SCOPED_TRACE (rate);
        auto peak = flat;
        peak[1] = 9.0f;
        const auto curve = effectspanel::eqResponse (peak, rate, gw);
        // the sample at 1500 Hz shows the band's gain; far below it nothing
        const int at = (int) std::lround (std::log (1500.0 / 20.0) / std::log (1000.0) * gw / 2.0);
        EXPECT_NEAR (curve[(size_t) at], 9.0f, 0.3f);
        EXPECT_NEAR (curve.front(), 0.0f, 0.2f);
        auto low = flat;
        low[0] = -30.0f; // beyond the graph: drawn at -18
        EXPECT_FLOAT_EQ (effectspanel::eqResponse (low, rate, gw).front(), -18.0f);
    }
}

TEST_F (EqFixture, OutputTargetsAndNames)
{
    const auto eight = mixeroutput::targets ({ "Out 1", "Out 2", "Out 3", "Out 4", "Out 5", "Out 6", "Out 7", "Out 8" });
    ASSERT_EQ (eight.size(), 12u);
    EXPECT_EQ (eight[0].name, "Out 1 - Out 2");
    EXPECT_EQ (eight[3].channel, 6);
    EXPECT_TRUE (eight[4].mono);
    EXPECT_EQ (eight[11].channel, 7);
    const auto three = mixeroutput::targets ({ "A", "B", "C" });
    ASSERT_EQ (three.size(), 4u);
    EXPECT_FALSE (three[0].mono);
    EXPECT_EQ (three[3].name, "C");

    // without a device every output is missing
    engine.edit ([] (Song& s) { s.mixer[2].outputChannel = 2; s.mixer[2].outputMode = 2; }, true);
    EXPECT_EQ (mixerinput::outputChannelName (engine, 2, false), "Out 3 (mono, L) (missing)");
    EXPECT_EQ (mixerinput::outputChannelName (engine, 2, true), juce::String::fromUTF8 ("\xe2\x86\x92 3 L ?"));
    EXPECT_EQ (mixerinput::outputChannelName (engine, 1, false), "(none)");
    panel->setInsert (0);
    EXPECT_EQ (panel->outputText(), "(no audio device)");

    const auto menu = mixeroutput::makeMenu (engine, 2);
    ASSERT_NE (itemNamed (menu, "Send to hardware output (optional)"), nullptr);
    EXPECT_TRUE (itemNamed (menu, "Send to hardware output (optional)")->isTicked);
    EXPECT_TRUE (itemNamed (menu, "Out 3 (mono, L) (missing)")->isTicked);
    EXPECT_NE (itemNamed (menu, "Back to Master only"), nullptr);
    EXPECT_NE (itemNamed (menu, "No audio device is open"), nullptr);

    engine.edit ([] (Song& s) { s.mixer[0].outputChannel = -1; }, true);
    const auto master = mixeroutput::makeMenu (engine, 0);
    EXPECT_TRUE (itemNamed (master, "(none)")->isTicked);
    EXPECT_FALSE (itemNamed (master, "Hardware output")->isTicked);
    EXPECT_NE (itemNamed (master, "Back to the default output"), nullptr);
    EXPECT_NE (itemNamed (master, "first output pair  (default)"), nullptr);
    itemNamed (master, "Back to the default output")->action();
    EXPECT_EQ (engine.getSong().mixer[0].outputChannel, -2);
    EXPECT_EQ (mixeroutput::makeMenu (engine, 7).getNumItems(), 0);
}

TEST_F (EqFixture, PaintsTheEqSectionAndOutputRow)
{
    engine.edit ([] (Song& s) {
        s.mixer[1].name = "Drums";
        s.mixer[1].eq = { 6.0f, -9.0f, 3.0f, 120.0f, 900.0f, 6000.0f, 0.3f, 0.4f, 0.5f };
        auto slot = s.mixer[0].effects.empty() ? EffectSlot() : s.mixer[0].effects.front();
        slot.kind = 1;
        s.mixer[1].effects.push_back (slot);
    }, true);
    panel->setInsert (1);
    panel->eqHover = -201;
    juce::Image image (juce::Image::ARGB, panel->getWidth(), panel->getHeight(), true);
    {
        juce::Graphics g (image);
        panel->paint (g);
    }
    // band 2's handle, hovered: full opacity in its colour
    const auto handle = panel->eqHandlePosition (1).roundToInt();
    EXPECT_EQ (image.getPixelAt (handle.x, handle.y).getARGB(), 0xff5fc27eu);
    // the graph background left of the curve's reach and the output row's box
    EXPECT_EQ (image.getPixelAt (10, panel->eqTop() + 30).getARGB(), 0xff15161au);
    if (auto dir = juce::SystemStats::getEnvironmentVariable ("KELV_SHOT_DIR", {}); dir.isNotEmpty())
    {
        juce::FileOutputStream out (juce::File (dir).getChildFile ("effects-panel-eq.png"));
        out.setPosition (0);
        out.truncate();
        juce::PNGImageFormat().writeImageToStream (image, out);
    }
}
