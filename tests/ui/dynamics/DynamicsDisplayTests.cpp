// The dynamics displays painted into images: transfer curves where the gain law puts them, meter
// heights and colours for given readouts, the scrolling history, the band views, and the crossover
// hit tests of the band displays.

#include "fx/EffectKind.h"
#include "fx/EffectSlotRules.h"
#include "fx/dynamics/DynScales.h"
#include "fx/suites/mixsuite/EmberParams.h"
#include "fx/weave/FacetParams.h"
#include "model/EffectSlot.h"
#include "ui/dynamics/DynamicsDisplay.h"
#include "ui/peqview/PeqBandColours.h"
#include "ui/theme/Palette.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

namespace kelv
{
namespace
{
const juce::Colour untouched (0xffff00ff);

juce::Colour palette (int index) { return theme::paletteSnapshot()[(size_t) index]; }

bool near (juce::Colour a, juce::Colour b, int tolerance = 24)
{
    return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
           && std::abs (a.getBlue() - b.getBlue()) <= tolerance;
}

struct Shot
{
    juce::Image image { juce::Image::ARGB, 420, 260, true };
    juce::Rectangle<float> bounds { 10.0f, 10.0f, 400.0f, 240.0f };
    float s = 1.0f;
    std::map<int, float> readouts;
    int readoutCalls = 0;

    Shot (float scale = 1.0f, juce::Rectangle<float> area = { 10.0f, 10.0f, 400.0f, 240.0f }) : bounds (area), s (scale)
    {
        image = juce::Image (juce::Image::ARGB, (int) area.getRight() + 80, (int) area.getBottom() + 10, true);
        image.clear (image.getBounds(), untouched);
    }

    juce::Rectangle<float> inner() const { return bounds.reduced (6.0f * s); }

    bool paint (const juce::String& id, const EffectSlot& slot, const dynui::History& history = {})
    {
        juce::Graphics g (image);
        return dynui::paint (g, id, bounds, s, slot,
                             [this] (int i) {
                                 ++readoutCalls;
                                 return readouts.count (i) != 0 ? readouts[i] : 0.0f;
                             },
                             history);
    }

    juce::Colour at (float x, float y) const { return image.getPixelAt ((int) x, (int) y); }

    /** The topmost row of a column whose pixel is near a colour, -1 when none. */
    int topmost (int x, juce::Colour c, int tolerance = 24) const
    {
        for (int y = (int) inner().getY(); y < (int) inner().getBottom(); ++y)
            if (near (image.getPixelAt (x, y), c, tolerance))
                return y;
        return -1;
    }

    int count (juce::Colour c, int tolerance = 10) const
    {
        int n = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                n += near (image.getPixelAt (x, y), c, tolerance) ? 1 : 0;
        return n;
    }

    void save (const juce::String& name) const
    {
        if (auto dir = juce::SystemStats::getEnvironmentVariable ("KELV_SHOT_DIR", {}); dir.isNotEmpty())
        {
            juce::File file (juce::File (dir).getChildFile (name + ".png"));
            file.deleteFile();
            juce::FileOutputStream out (file);
            juce::PNGImageFormat().writeImageToStream (image, out);
        }
    }
};

EffectSlot slotOf (EffectKind kind, std::function<void (EffectSlot&)> prepare = {})
{
    auto slot = initEffectSlot (kind);
    if (prepare)
        prepare (slot);
    return slot;
}

const char* const allIds[] { "crestcurve", "sentrycurve", "grhistory", "crestmeters", "levels", "crestsceq", "prismbands", "emberbands" };

EffectKind kindFor (const juce::String& id)
{
    if (id == "sentrycurve" || id == "levels")
        return EffectKind::sentryGate;
    if (id == "prismbands")
        return EffectKind::prismMultiband;
    if (id == "emberbands")
        return EffectKind::ember;
    return EffectKind::crestCompressor;
}
} // namespace

TEST (DynamicsDisplay, DispatchAndLiveIds)
{
    for (float s : { 1.0f, 2.0f })
        for (const char* id : allIds)
        {
            Shot shot (s);
            EXPECT_TRUE (shot.paint (id, slotOf (kindFor (id)))) << id;
            // the frame's background fills the corner of the inner area
            EXPECT_TRUE (near (shot.at (shot.inner().getX() + 1, shot.inner().getY() + 1), palette (0), 40)) << id;
            EXPECT_EQ (shot.at (5, 5), untouched);
        }
    for (const auto& [id, kind] : std::initializer_list<std::pair<const char*, EffectKind>> {
             { "emberbands", EffectKind::crestCompressor }, { "nothing", EffectKind::crestCompressor }, { "", EffectKind::ember }, { "CrestCurve", EffectKind::crestCompressor } })
    {
        Shot shot;
        EXPECT_FALSE (shot.paint (id, slotOf (kind))) << id;
        EXPECT_EQ (shot.count (untouched, 0), shot.image.getWidth() * shot.image.getHeight()) << id;
    }
    // The curve of another kind's slot still draws, reading that slot's values.
    Shot other;
    EXPECT_TRUE (other.paint ("crestcurve", slotOf (EffectKind::prismMultiband)));

    for (const char* id : { "grhistory", "levels", "prismbands", "crestcurve", "sentrycurve", "crestmeters" })
        EXPECT_TRUE (dynui::isLiveDisplay (id)) << id;
    for (const char* id : { "crestsceq", "emberbands", "", "grhistor", "name" })
        EXPECT_FALSE (dynui::isLiveDisplay (id)) << id;
    EXPECT_FALSE (dynui::isLiveDisplay (nullptr));
}

TEST (DynamicsDisplay, TransferCurvesFollowTheGainLaw)
{
    struct Case
    {
        const char* id;
        EffectKind kind;
        double floorDb;
        float threshold, ratio;
    };
    for (float s : { 1.0f, 2.0f })
        for (const auto& c : std::initializer_list<Case> { { "crestcurve", EffectKind::crestCompressor, -60.0, 0.5f, 0.6f },
                                                           { "crestcurve", EffectKind::crestCompressor, -60.0, 0.9f, 1.0f },
                                                           { "sentrycurve", EffectKind::sentryGate, -80.0, 0.6f, 0.7f } })
        {
            const auto slot = slotOf (c.kind, [&] (EffectSlot& e) {
                e.params[1] = c.threshold;
                e.params[2] = c.ratio;
            });
            Shot shot (s);
            ASSERT_TRUE (shot.paint (c.id, slot));
            const auto inner = shot.inner();
            auto gain = [&] (double in) {
                return c.kind == EffectKind::sentryGate ? std::max (dyn::sentry::displayGainDb (slot.params.data(), in), -80.0)
                                                        : dyn::crest::curveGainDb (slot.params.data(), in);
            };
            for (double t : { 0.1, 0.3, 0.5, 0.7, 0.9 })
            {
                const double in = c.floorDb * (1.0 - t);
                const double v = std::clamp ((in + gain (in) - c.floorDb) / -c.floorDb, 0.0, 1.0);
                const float x = inner.getX() + (float) t * inner.getWidth();
                const float y = inner.getBottom() - (float) v * inner.getHeight();
                const int top = shot.topmost ((int) x, palette (12), 30);
                EXPECT_NEAR (top, y, 1.5f + 1.2f * s) << c.id << " s " << s << " t " << t;
            }
            EXPECT_EQ (shot.count (palette (9), 8), 0) << "no dot at a level of 0";
            shot.save (juce::String (c.id) + "-" + juce::String (c.threshold) + "-x" + juce::String ((int) s));
        }
}

TEST (DynamicsDisplay, TransferCurveDotAndSwitchedOffSlot)
{
    struct Case
    {
        float level;
        double xFraction; // of the inner width, -1 for no dot
    };
    for (float s : { 1.0f, 2.0f })
        for (const auto& c : std::initializer_list<Case> { { 1.0f, 1.0 }, { 2.0f, 1.1 }, { 0.1f, 2.0 / 3.0 }, { 0.0f, -1.0 }, { 0.0005f, -1.0 } })
        {
            Shot shot (s);
            shot.readouts[2] = c.level;
            const auto slot = slotOf (EffectKind::crestCompressor);
            ASSERT_TRUE (shot.paint ("crestcurve", slot));
            const auto inner = shot.inner();
            if (c.xFraction < 0)
            {
                EXPECT_EQ (shot.count (palette (9), 8), 0) << c.level;
                continue;
            }
            const double db = 20.0 * std::log10 (c.level);
            const float x = inner.getX() + (float) c.xFraction * inner.getWidth();
            const float y = inner.getBottom()
                            - (float) std::clamp ((db + dyn::crest::curveGainDb (slot.params.data(), db) + 60.0) / 60.0, 0.0, 1.0) * inner.getHeight();
            EXPECT_TRUE (near (shot.at (x, y), palette (9), 12)) << c.level << " s " << s;
            EXPECT_FALSE (near (shot.at (x + 6.0f * s, y), palette (9), 12)) << c.level;
        }

    // Off: the curve in the dim colour, no accent anywhere and no dot.
    Shot off;
    off.readouts[2] = 1.0f;
    auto slot = slotOf (EffectKind::crestCompressor);
    slot.on = false;
    ASSERT_TRUE (off.paint ("crestcurve", slot));
    EXPECT_EQ (off.count (palette (12), 30), 0);
    EXPECT_EQ (off.count (palette (9), 8), 0);
    EXPECT_GT (off.count (palette (11), 8), 200);
}

TEST (DynamicsDisplay, TransferCurvePointCount)
{
    for (const auto& [width, evaluations] : std::initializer_list<std::pair<float, int>> { { 20.0f, 33 }, { 300.0f, 301 }, { 0.0f, 33 } })
    {
        juce::Image image (juce::Image::ARGB, 320, 100, true);
        juce::Graphics g (image);
        int calls = 0;
        dynui::drawTransferCurve (g, { 5.0f, 5.0f, width, 80.0f }, 1.0f, false, -60.0, [&] (double) { ++calls; return 0.0; }, 1.0f);
        EXPECT_EQ (calls, evaluations) << width;
    }
}

TEST (DynamicsDisplay, MeterHeightsAndColours)
{
    const auto green = juce::Colour (0xff3ddc84), yellow = juce::Colour (0xfff5c542), red = juce::Colour (0xffff3b3f);
    struct Case
    {
        float level;
        juce::Colour colour;
    };
    for (float s : { 1.0f, 2.0f })
        for (const auto& c : std::initializer_list<Case> { { 1.0f, red }, { 0.25f, green }, { 0.5f, yellow }, { 0.944f, yellow }, { 0.945f, red }, { 0.01f, green } })
        {
            const double db = 20.0 * std::log10 (c.level);
            const double f = std::clamp ((db + 60.0) / 60.0, 0.0, 1.0);

            Shot meters (s);
            meters.readouts = { { 2, c.level }, { 3, c.level }, { 0, 0.5f } };
            ASSERT_TRUE (meters.paint ("crestmeters", slotOf (EffectKind::crestCompressor)));
            const auto inner = meters.inner();
            const float column = std::max (inner.getWidth() - 24.0f * s, 0.0f) / 3.0f;
            const float t = inner.getY() + 12.0f * s, h = inner.getBottom() - t;
            for (int i = 0; i < 2; ++i)
            {
                const int x = (int) (inner.getX() + (float) i * column + 2.0f * s + 4.0f);
                EXPECT_NEAR (meters.topmost (x, c.colour, 8), t + h - (float) f * h, 1.5f) << c.level << " meter " << i << " s " << s;
                EXPECT_TRUE (near (meters.at ((float) x, inner.getBottom() - 1.0f), c.colour, 8));
            }
            // GR hangs from the top: half the height for a readout of 0.5.
            const float grX = inner.getX() + 2.0f * column + 2.0f * s + 4.0f;
            EXPECT_TRUE (near (meters.at (grX, t + 0.5f * h - 2.0f), palette (12), 8));
            EXPECT_TRUE (near (meters.at (grX, t + 0.5f * h + 2.0f), palette (2), 8));

            Shot levels (s);
            levels.readouts = { { 2, c.level }, { 3, 0.0f } };
            ASSERT_TRUE (levels.paint ("levels", slotOf (EffectKind::sentryGate)));
            const auto li = levels.inner();
            const float barX = li.getX() + 28.0f * s, barWidth = li.getRight() - barX;
            const float rowY = li.getY() + s + (std::max (li.getHeight() - 2.0f * s, 0.0f) / 2.0f - 2.0f * s) / 2.0f;
            if (f > 0.02)
                EXPECT_TRUE (near (levels.at (barX + (float) f * barWidth - 2.0f, rowY), c.colour, 8)) << c.level;
            if (f < 0.98)
                EXPECT_TRUE (near (levels.at (barX + (float) f * barWidth + 2.0f, rowY), palette (2), 8)) << c.level;
            // the Out row at silence shows only its trough
            const float outY = rowY + std::max (li.getHeight() - 2.0f * s, 0.0f) / 2.0f;
            EXPECT_TRUE (near (levels.at (barX + 3.0f, outY), palette (2), 8));
            if (s == 2.0f && c.level == 0.5f)
            {
                meters.save ("crestmeters-x2");
                levels.save ("levels-x2");
            }
        }
}

TEST (DynamicsDisplay, HistoryScrollsAndHangsReductionFromTheTop)
{
    for (float s : { 1.0f, 2.0f })
    {
        const auto slot = slotOf (EffectKind::prismMultiband);
        // all zero: nothing above the bottom edge, nothing of the reduction colour
        Shot silent (s);
        ASSERT_TRUE (silent.paint ("grhistory", slot, {}));
        EXPECT_EQ (silent.count (palette (12), 40), 0);
        const auto inner = silent.inner();
        EXPECT_FALSE (near (silent.at (inner.getCentreX() + 3, inner.getCentreY() + 3), palette (10), 30));

        // 24 dB and 30 dB of reduction both reach the bottom; the newest entry sits at the right edge.
        dynui::History history;
        for (int i = 0; i < dynui::History::length; ++i)
            dynui::pushHistory (history, i < 90 ? 0.8f : 1.0f, 0.0f, 0.0f);
        Shot full (s);
        ASSERT_TRUE (full.paint ("grhistory", slot, history));
        for (float t : { 0.1f, 0.9f })
        {
            const float x = inner.getX() + t * inner.getWidth();
            EXPECT_FALSE (near (full.at (x, inner.getBottom() - 2.0f), palette (0), 6)) << t;
        }

        dynui::History spike;
        for (int k = 0; k < 3; ++k)
            dynui::pushHistory (spike, 0.4f, 0.0f, 0.0f); // the newest three entries: 12 dB of reduction
        // Each tick moves the spike one step of width / 179 to the left.
        for (int ticks : { 0, 1, 30 })
        {
            auto h = spike;
            for (int k = 0; k < ticks; ++k)
                dynui::pushHistory (h, 0.0f, 0.0f, 0.0f);
            Shot shot (s);
            ASSERT_TRUE (shot.paint ("grhistory", slot, h));
            const float x = inner.getRight() - (float) ticks * inner.getWidth() / 179.0f;
            auto deepest = [&] (float centre) {
                int lowest = -1;
                for (int column = (int) centre - 2; column <= (int) centre + 2; ++column)
                    for (int y = (int) inner.getY(); y < (int) inner.getBottom(); ++y)
                        if (const auto px = shot.image.getPixelAt (column, y); column < (int) inner.getRight() && px.getRed() > px.getGreen() + 12)
                            lowest = std::max (lowest, y);
                return lowest;
            };
            EXPECT_NEAR (deepest (x - inner.getWidth() / 179.0f), inner.getY() + 0.5f * inner.getHeight(), 2.0f) << ticks << " s " << s;
            EXPECT_LT (deepest (x - 8.0f * inner.getWidth() / 179.0f), inner.getY() + 6.0f) << ticks;
            if (ticks > 0)
                EXPECT_LT (deepest (x + 6.0f * inner.getWidth() / 179.0f), inner.getY() + 6.0f) << ticks;
            if (ticks == 30 && s == 2.0f)
                shot.save ("grhistory-spike-x2");
        }
    }
}

TEST (DynamicsDisplay, HistoryThresholdLineOnlyForCompressorAndGate)
{
    struct Case
    {
        EffectKind kind;
        float param;
        double thresholdDb; // NaN: no line
    };
    for (const auto& c : std::initializer_list<Case> { { EffectKind::crestCompressor, 0.5f, -30.0 },
                                                       { EffectKind::sentryGate, 0.75f, -15.0 },
                                                       { EffectKind::prismMultiband, 0.5f, NAN } })
    {
        Shot shot;
        const auto slot = slotOf (c.kind, [&] (EffectSlot& e) { e.params[1] = c.param; });
        ASSERT_TRUE (shot.paint ("grhistory", slot, {}));
        const auto inner = shot.inner();
        const float lineY = std::isnan (c.thresholdDb) ? inner.getY() + 0.5f * inner.getHeight()
                                                       : inner.getBottom() - (float) ((c.thresholdDb + 60.0) / 60.0) * inner.getHeight();
        int lit = 0;
        for (int x = (int) inner.getX(); x < (int) inner.getRight(); ++x)
            lit += shot.image.getPixelAt (x, (int) lineY).getBrightness() > 0.35f ? 1 : 0;
        if (std::isnan (c.thresholdDb))
            EXPECT_LT (lit, 20);
        else
            EXPECT_GT (lit, (int) (inner.getWidth() * 0.4f)) << "dashed: lit about 4 of every 7 pixels";
    }
}

TEST (DynamicsDisplay, DetectorEqCurve)
{
    const juce::Colour blue (0xff6ea8fe);
    for (float s : { 1.0f, 2.0f })
    {
        Shot flat (s);
        ASSERT_TRUE (flat.paint ("crestsceq", slotOf (EffectKind::crestCompressor, [] (EffectSlot& e) { e.params[18] = e.params[23] = e.params[28] = 0.0f; })));
        const auto inner = flat.inner();
        const float midY = inner.getY() + inner.getHeight() / 2.0f;
        for (double hz : { 30.0, 300.0, 3000.0, 15000.0 })
        {
            const float x = inner.getX() + (float) dynui::frequencyFraction (hz) * inner.getWidth();
            EXPECT_NEAR (flat.topmost ((int) x, blue, 40), midY, 1.5f + s) << hz;
        }

        // A bell of +12 dB at 1 kHz in the first detector band rises half way to the top.
        Shot bell (s);
        const auto slot = slotOf (EffectKind::crestCompressor, [] (EffectSlot& e) {
            e.params[18] = facet::paramFromBandType (facet::bell);
            e.params[19] = facet::paramFromFreq (1000.0);
            e.params[20] = facet::paramFromGain (12.0);
            e.params[21] = facet::paramFromQ (1.0);
            e.params[23] = e.params[28] = 0.0f;
        });
        ASSERT_TRUE (bell.paint ("crestsceq", slot));
        const float x = inner.getX() + (float) dynui::frequencyFraction (1000.0) * inner.getWidth();
        EXPECT_NEAR (bell.topmost ((int) x, blue, 40), midY - 0.5f * inner.getHeight() / 2.0f, 2.0f + s);
        EXPECT_NEAR (bell.topmost ((int) (inner.getX() + 4.0f * s), blue, 40), midY, 1.5f + s);
        if (s == 2.0f)
            bell.save ("crestsceq-x2");

        auto off = slot;
        off.on = false;
        Shot dim (s);
        ASSERT_TRUE (dim.paint ("crestsceq", off));
        EXPECT_EQ (dim.count (blue, 20), 0);
    }
}

TEST (DynamicsDisplay, MultibandBandsBarsAndCurve)
{
    auto prism = [] (int bands, std::function<void (EffectSlot&)> more = {}) {
        return slotOf (EffectKind::prismMultiband, [&] (EffectSlot& e) {
            e.params[76] = dyn::prism::paramFromBandCount (bands);
            for (int k = 0; k < 6; ++k)
                e.params[(size_t) dyn::prism::bandBase (k) + 8] = 1.0f;
            if (more)
                more (e);
        });
    };
    for (float s : { 1.0f, 2.0f })
    {
        // One band: one box over the whole width, no crossover line, its readout asked twice.
        Shot one (s);
        ASSERT_TRUE (one.paint ("prismbands", prism (1)));
        EXPECT_EQ (one.readoutCalls, 2);
        const auto inner = one.inner();
        const float midY = inner.getY() + inner.getHeight() / 2.0f;
        int edgeLines = 0;
        for (int x = (int) inner.getX() + 1; x < (int) inner.getRight() - 1; ++x)
            edgeLines += near (one.at ((float) x, inner.getY() + 20.0f * s), palette (10), 6) ? 1 : 0;
        EXPECT_EQ (edgeLines, 0);

        // A readout of -0.6 (-18 dB) and one of -1.0 both reach the bottom edge.
        for (float r : { -0.6f, -1.0f })
        {
            Shot down (s);
            down.readouts[0] = r;
            ASSERT_TRUE (down.paint ("prismbands", prism (1)));
            const auto colour = peqview::bandColour (0);
            const float cx = inner.getCentreX() + 3.0f;
            EXPECT_TRUE (near (down.at (cx, inner.getBottom() - 1.5f), colour, 60) || near (down.at (cx, inner.getBottom() - 13.0f * s - 1.5f), colour, 60)) << r;
            EXPECT_TRUE (near (down.at (cx, inner.getBottom() - 13.0f * s - 1.5f), colour, 60)) << r;
            EXPECT_TRUE (near (down.at (cx, midY + 4.0f), colour, 60)) << r;
            EXPECT_FALSE (near (down.at (cx, midY - 4.0f), colour, 60)) << r;
        }

        // Four bands: a disabled band gets no bar and its readout is never asked.
        Shot four (s);
        four.readouts = { { 0, 0.2f }, { 1, 0.2f }, { 2, 0.2f }, { 3, 0.2f } };
        ASSERT_TRUE (four.paint ("prismbands", prism (4, [] (EffectSlot& e) { e.params[(size_t) dyn::prism::bandBase (1) + 8] = 0.0f; })));
        EXPECT_EQ (four.readoutCalls, 6);
        int indexes[5] {};
        double freqs[5] {};
        ASSERT_EQ (dynui::crossoverList (prism (4), indexes, freqs), 3);
        const auto crossovers = dyn::prism::crossoverFrequencies (prism (4).params.data());
        const auto edge = [&] (int k) { return inner.getX() + (float) dynui::frequencyFraction (crossovers[(size_t) k - 1]) * inner.getWidth(); };
        const float up = midY - 0.2f * 30.0f / 18.0f * inner.getHeight() / 2.0f;
        for (int band : { 0, 1, 2 })
        {
            const float left = band == 0 ? inner.getX() : edge (band);
            const float cx = left + (edge (band + 1) - left) / 2.0f;
            const bool hasBar = near (four.at (cx, (up + midY) / 2.0f), peqview::bandColour (band), 60);
            EXPECT_EQ (hasBar, band != 1) << band;
        }
        for (int k = 1; k < 4; ++k)
            EXPECT_TRUE (near (four.at (std::floor (edge (k)), inner.getY() + 30.0f * s), palette (10), 30)) << k;
        if (s == 2.0f)
            four.save ("prismbands-x2");
    }
}

TEST (DynamicsDisplay, SaturatorBands)
{
    auto ember = [] (float bands, float c1, float c2, float c3, float drive) {
        return slotOf (EffectKind::ember, [=] (EffectSlot& e) {
            e.params[9] = bands;
            e.params[10] = c1;
            e.params[11] = c2;
            e.params[12] = c3;
            for (int k = 0; k < 4; ++k)
                e.params[(size_t) mixsuite::ember::paramIndex (k, 1)] = drive;
        });
    };
    for (float s : { 1.0f, 2.0f })
    {
        Shot shot (s);
        ASSERT_TRUE (shot.paint ("emberbands", ember (1.0f, 0.2f, 0.5f, 0.8f, 1.0f)));
        EXPECT_EQ (shot.readoutCalls, 0);
        const auto inner = shot.inner();
        // full drive: a box of alpha 0.33 in band 1's colour over the dark background
        const auto expected = palette (0).overlaidWith (peqview::bandColour (0).withAlpha (0.33f));
        EXPECT_TRUE (near (shot.at (inner.getX() + 3.0f, inner.getBottom() - 3.0f), expected, 6));
        const float firstLine = inner.getX() + (float) dynui::frequencyFraction (mixsuite::ember::crossoverFromParam (0.2)) * inner.getWidth();
        EXPECT_TRUE (near (shot.at (std::floor (firstLine), inner.getBottom() - 3.0f), palette (10), 30));
        if (s == 2.0f)
            shot.save ("emberbands-x2");

        // Crossovers out of order: the second band's box shrinks to one pixel, nothing breaks.
        Shot crossed (s);
        ASSERT_TRUE (crossed.paint ("emberbands", ember (1.0f, 0.8f, 0.2f, 0.5f, 0.0f)));
        const auto dim = palette (0).overlaidWith (peqview::bandColour (1).withAlpha (0.08f));
        int secondBandColumns = 0;
        for (int x = (int) inner.getX(); x < (int) inner.getRight(); ++x)
            secondBandColumns += near (crossed.at ((float) x, inner.getBottom() - 3.0f), dim, 2) ? 1 : 0;
        EXPECT_LE (secondBandColumns, 2);
    }
}

TEST (DynamicsDisplay, CrossoverListsAndHitTests)
{
    int indexes[5] {};
    double freqs[5] {};
    auto prism = slotOf (EffectKind::prismMultiband, [] (EffectSlot& e) {
        e.params[76] = 1.0f;
        e.params[40] = 0.2f;
        e.params[41] = 0.4f;
        e.params[42] = 0.5f;
        e.params[72] = 0.7f;
        e.params[73] = 0.9f;
    });
    ASSERT_EQ (dynui::crossoverList (prism, indexes, freqs), 5);
    const int expected[] { 40, 41, 42, 72, 73 };
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ (indexes[i], expected[i]);
        EXPECT_DOUBLE_EQ (freqs[i], dyn::prism::crossoverHz (prism.params[(size_t) expected[i]]));
    }
    prism.params[76] = 0.0f;
    EXPECT_EQ (dynui::crossoverList (prism, indexes, freqs), 0);
    auto ember = slotOf (EffectKind::ember, [] (EffectSlot& e) { e.params[9] = 1.0f; e.params[10] = 0.1f; e.params[11] = 0.5f; e.params[12] = 0.9f; });
    ASSERT_EQ (dynui::crossoverList (ember, indexes, freqs), 3);
    EXPECT_EQ (indexes[2], 12);
    EXPECT_DOUBLE_EQ (freqs[1], mixsuite::ember::crossoverFromParam (0.5));
    EXPECT_EQ (dynui::crossoverList (slotOf (EffectKind::crestCompressor), indexes, freqs), 0);

    // Lines of a 3-band saturator at 600 units wide: x = 6 + u(f) × 588.
    const juce::Rectangle<float> area (100.0f, 0.0f, 600.0f, 120.0f);
    auto lineX = [&] (double hz) { return 106.0f + (float) dynui::frequencyFraction (hz) * 588.0f; };
    const float a = lineX (mixsuite::ember::crossoverFromParam (0.1)), b = lineX (mixsuite::ember::crossoverFromParam (0.5));
    struct Hit
    {
        float x, tolerance;
        int crossover, band;
    };
    for (const auto& h : std::initializer_list<Hit> { { a, 6, 10, 0 }, { a + 5.5f, 6, 10, 1 }, { a - 6.5f, 6, -1, 0 }, { b + 1, 6, 11, 2 },
                                                      { 100, 6, -1, 0 }, { 700, 6, -1, 3 }, { (a + b) / 2.0f, 6, -1, 1 } })
    {
        EXPECT_EQ (dynui::crossoverAt (ember, area, h.x, h.tolerance), h.crossover) << h.x;
        EXPECT_EQ (dynui::bandAt (ember, area, h.x), h.band) << h.x;
    }
    // Equally near two lines (here two lines on one spot): the later one wins.
    ember.params[11] = 0.1f;
    EXPECT_EQ (dynui::crossoverAt (ember, area, a + 3.0f, 6.0f), 11);
    EXPECT_EQ (dynui::crossoverAt (ember, area, a - 3.0f, 6.0f), 11);

    // Mouse positions to crossover values and back.
    for (double hz : { 20.0, 100.0, 1000.0, 5000.0, 20000.0 })
    {
        const float px = lineX (hz);
        EXPECT_NEAR (mixsuite::ember::crossoverFromParam (dynui::crossoverParamAt (ember, area, px)), std::clamp (hz, 30.0, 18000.0), 0.01 * hz) << hz;
        EXPECT_NEAR (dyn::prism::crossoverHz (dynui::crossoverParamAt (prism, area, px)), std::clamp (hz, 30.0, 18000.0), 0.01 * hz) << hz;
    }
    EXPECT_FLOAT_EQ (dynui::crossoverParamAt (prism, area, 0.0f), 0.0f);
    EXPECT_FLOAT_EQ (dynui::crossoverParamAt (prism, area, 5000.0f), 1.0f);
    EXPECT_FLOAT_EQ (dynui::crossoverParamAt (prism, { 0, 0, 10, 10 }, 2.0f), 0.0f);
    EXPECT_FLOAT_EQ (dynui::crossoverParamAt (prism, { 0, 0, 10, 10 }, 8.0f), 1.0f);
}
} // namespace kelv
