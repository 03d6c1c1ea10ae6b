#include "instruments/surface/ControlSurface.h"
#include "instruments/surface/DrSurfaceImport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

namespace kelv
{
namespace
{
using Bytes = std::vector<std::uint8_t>;

template <typename T>
void putLe (Bytes& b, T v)
{
    std::uint8_t raw[sizeof (T)];
    std::memcpy (raw, &v, sizeof v);
    b.insert (b.end(), raw, raw + sizeof v);
}

Bytes surfaceChunk (std::uint32_t id, const Bytes& data)
{
    Bytes b;
    putLe (b, id);
    putLe (b, (std::uint64_t) data.size());
    b.insert (b.end(), data.begin(), data.end());
    return b;
}

/** The chunks of one DR Control Surface control. */
Bytes drSurfaceControl (int type, const std::string& caption, std::array<float, 4> geometry, std::vector<std::pair<int, float>> values)
{
    Bytes b, d;
    putLe (d, (std::int32_t) type);
    auto add = [&b] (const Bytes& c) { b.insert (b.end(), c.begin(), c.end()); };
    add (surfaceChunk (2100, d));
    Bytes text;
    for (char c : caption)
        putLe (text, (std::uint16_t) (unsigned char) c);
    add (surfaceChunk (2103, text));
    Bytes g;
    for (float f : geometry)
        putLe (g, f);
    add (surfaceChunk (2104, g));
    for (auto [id, v] : values)
    {
        Bytes one;
        putLe (one, v);
        putLe (one, (std::int32_t) 0);
        putLe (one, (std::int32_t) id);
        add (surfaceChunk (2102, one));
    }
    add (surfaceChunk (2101, {}));
    return b;
}

Bytes drSurfaceState (const std::vector<Bytes>& controls)
{
    Bytes state (4, 0), body;
    for (const auto& c : controls)
        body.insert (body.end(), c.begin(), c.end());
    const auto container = surfaceChunk (0, body);
    state.insert (state.end(), container.begin(), container.end());
    return state;
}

struct DashboardKnob
{
    int type = 0;
    std::string recordCaption;
    int number = -1, midiKind = 0, low = 0, high = 127, value = 0;
    std::int32_t x = 0, y = 0, w = 56, h = 35;
};

void shortString (Bytes& b, const std::string& s)
{
    b.push_back ((std::uint8_t) s.size());
    b.insert (b.end(), s.begin(), s.end());
}

Bytes drDashboardState (const std::vector<DashboardKnob>& controls, int layoutVersion = 2)
{
    // Records and values belong to the controls of the kinds the Dashboard shows, in order.
    std::vector<DashboardKnob> shown;
    for (const auto& c : controls)
        if (c.type <= 4 || c.type == 7)
            shown.push_back (c);
    Bytes b;
    for (std::int32_t w : { 2, 0, -1, -1, -1, 0, 0 })
        putLe (b, w);
    putLe (b, (std::uint32_t) (shown.size() + 1));
    putLe (b, (std::int32_t) 0);
    for (const auto& c : shown)
        putLe (b, (std::int32_t) c.value);
    putLe (b, (std::uint32_t) shown.size());
    for (const auto& c : shown)
    {
        Bytes r (81, 0);
        r[0] = (std::uint8_t) c.recordCaption.size();
        std::memcpy (r.data() + 1, c.recordCaption.data(), std::min<size_t> (c.recordCaption.size(), 63));
        for (auto [at, v] : { std::pair { 64, c.number }, { 68, c.midiKind }, { 72, c.low }, { 76, c.high } })
            std::memcpy (r.data() + at, &v, 4);
        b.insert (b.end(), r.begin(), r.end());
    }
    putLe (b, (std::int32_t) layoutVersion);
    b.insert (b.end(), 4, 0);
    shortString (b, "a");
    shortString (b, "b");
    b.insert (b.end(), 14, 0);
    putLe (b, (std::int32_t) 3);
    b.insert (b.end(), 3, 9);
    if (layoutVersion >= 3)
    {
        shortString (b, "c");
        shortString (b, "d");
    }
    if (layoutVersion >= 4)
    {
        putLe (b, (std::uint32_t) 2);
        shortString (b, "e");
        shortString (b, "f");
        b.insert (b.end(), 4, 0);
    }
    b.insert (b.end(), 64, 0);
    putLe (b, (std::uint32_t) controls.size());
    for (const auto& c : controls)
    {
        b.push_back ((std::uint8_t) c.type);
        shortString (b, "unused");
        Bytes data;
        shortString (data, "");
        shortString (data, "x");
        for (std::int32_t v : { c.x, c.y, c.w, c.h })
            putLe (data, v);
        putLe (b, (std::int32_t) data.size());
        b.insert (b.end(), data.begin(), data.end());
        b.insert (b.end(), 16, 0);
    }
    return b;
}
} // namespace

TEST (DrSurfaceImport, ControlsConvertInIdOrder)
{
    EXPECT_FALSE (surface::controlsFromDrState (Bytes (15, 0)).has_value());
    auto unfinished = drSurfaceControl (2, "Cutoff", { 300, 120, 56, 200 }, { { 7, 0.25f } });
    unfinished.resize (unfinished.size() - 12);
    EXPECT_FALSE (surface::controlsFromDrState (drSurfaceState ({ unfinished })).has_value());

    const auto single = drSurfaceState ({ drSurfaceControl (2, "Cutoff", { 300, 120, 56, 200 }, { { 7, 0.25f } }) });
    const auto slider = surface::controlsFromDrState (single);
    ASSERT_TRUE (slider.has_value());
    ASSERT_EQ (slider->size(), 1u);
    EXPECT_EQ ((*slider)[0].kind, 1);
    EXPECT_EQ ((*slider)[0].name, "Cutoff");
    EXPECT_EQ ((*slider)[0].x, 20.0f);
    EXPECT_EQ ((*slider)[0].value, 0.25f);
    EXPECT_EQ ((*slider)[0].value2, 0.5f);
    EXPECT_EQ ((*slider)[0].size, 1.0f);
    EXPECT_EQ (surface::drSurfaceValueIndex (single, 7), 0);

    const auto state = drSurfaceState ({ drSurfaceControl (0, "   ", { 0, 0, 112, 0 }, { { 9, 0.1f } }),
                                         drSurfaceControl (1, "Pad", { 40, 0, 10, 0 }, { { 2, 0.2f }, { 4, 0.9f } }),
                                         drSurfaceControl (0, "\xE9t\xE9", { 0, 40, 300, 0 }, { { 5, 0.3f } }) });
    const auto controls = surface::controlsFromDrState (state);
    ASSERT_TRUE (controls.has_value());
    ASSERT_EQ (controls->size(), 3u);
    EXPECT_EQ ((*controls)[0].kind, SurfaceControl::xyPad);
    EXPECT_EQ ((*controls)[0].value2, 0.9f);
    EXPECT_EQ ((*controls)[1].name, "?t?");
    EXPECT_EQ ((*controls)[1].size, 3.0f);
    EXPECT_EQ ((*controls)[2].name, "Knob 2") << "a blank caption is made up";
    EXPECT_EQ ((*controls)[2].size, 2.0f);
    EXPECT_EQ ((*controls)[0].x, 60.0f);
    EXPECT_EQ ((*controls)[1].y, 60.0f);
    EXPECT_EQ (surface::drSurfaceValueIndex (state, 4), 1);
    EXPECT_EQ (surface::drSurfaceValueIndex (state, 5), 2);
    EXPECT_EQ (surface::drSurfaceValueIndex (state, 9), 3);
    EXPECT_FALSE (surface::drSurfaceValueIndex (state, 8).has_value());
}

TEST (DrSurfaceImport, SurfaceLimitsAndNesting)
{
    std::vector<Bytes> many;
    for (int i = 0; i < 191; ++i)
        many.push_back (drSurfaceControl (0, "k", { 0, 0, 56, 0 }, { { i, 0.5f } }));
    many.push_back (drSurfaceControl (0, "pad", { 0, 0, 56, 0 }, { { 500, 0.5f }, { 501, 0.5f } }));
    many.push_back (drSurfaceControl (0, "last", { 0, 0, 56, 0 }, { { 600, 0.5f } }));
    const auto state = drSurfaceState (many);
    EXPECT_EQ (surface::controlsFromDrState (state)->size(), 191u);
    EXPECT_EQ (surface::drSurfaceValueIndex (state, 500), 191);
    EXPECT_FALSE (surface::drSurfaceValueIndex (state, 501).has_value());

    for (int depth : { 7, 8 })
    {
        Bytes inner = drSurfaceControl (0, "deep", { 0, 0, 0, 0 }, { { 1, 0.5f } });
        for (int k = 0; k < depth; ++k)
            inner = surfaceChunk (0, inner);
        Bytes state (4, 0);
        const auto outer = surfaceChunk (0, inner);
        state.insert (state.end(), outer.begin(), outer.end());
        EXPECT_EQ (surface::controlsFromDrState (state).has_value(), depth == 7) << depth;
    }
}

TEST (DrSurfaceImport, DashboardControlsValuesMidiAndLayout)
{
    EXPECT_FALSE (surface::importDrState (Bytes (31, 0)).has_value());
    std::vector<std::uint8_t> fresh;
    surface::writeDashboardMidi (fresh, {});
    EXPECT_FALSE (surface::importDrState (fresh).has_value()) << "a new Dashboard blob ends before the layout";

    DashboardKnob first;
    first.recordCaption = std::string (60, 'c');
    first.number = 7;
    first.value = 64;
    first.x = 100;
    first.y = 100;
    DashboardKnob skipped;
    skipped.type = 6;
    DashboardKnob second;
    second.number = 12;
    second.midiKind = 4;
    second.x = 130;
    second.y = 100;
    for (int version : { 2, 3, 4 })
    {
        const auto state = drDashboardState ({ first, skipped, second }, version);
        const auto imported = surface::importDrState (state);
        ASSERT_TRUE (imported.has_value()) << version;
        ASSERT_EQ (imported->controls.size(), 2u);
        const auto& a = imported->controls[0];
        const auto& b = imported->controls[1];
        EXPECT_EQ (a.name, std::string (47, 'c'));
        EXPECT_FLOAT_EQ (a.value, 64.0f / 127.0f);
        EXPECT_EQ (a.midiType, 0);
        EXPECT_EQ (a.midiNumber, 7);
        EXPECT_EQ (b.name, "Knob 2");
        EXPECT_EQ (b.midiType, SurfaceControl::noMidi);
        EXPECT_EQ (imported->linkIds, (std::vector<std::int32_t> { -1, 12 }));
        EXPECT_EQ (a.x, 20.0f);
        EXPECT_EQ (b.x, 80.0f);
        EXPECT_EQ (b.y, 20.0f);
        EXPECT_EQ (surface::drDashboardValueIndex (state, 12), 1);
        EXPECT_EQ (surface::readDashboardMidi (state).channel, 0);
    }
    auto flat = first;
    flat.high = 0;
    EXPECT_EQ (surface::importDrState (drDashboardState ({ flat }))->controls[0].value, 0.0f);
    auto wrongVersion = drDashboardState ({ first });
    wrongVersion[0] = 3;
    EXPECT_FALSE (surface::importDrState (wrongVersion).has_value());
}

TEST (DrSurfaceImport, RandomAndTruncatedStatesNeverReadPastTheEnd)
{
    const auto surfaceState = drSurfaceState ({ drSurfaceControl (0, "a", { 1, 2, 3, 4 }, { { 1, 0.5f }, { 2, 0.5f } }),
                                                drSurfaceControl (2, "b", { 5, 6, 7, 8 }, { { 3, 0.5f } }) });
    DashboardKnob knob;
    knob.number = 3;
    const auto dashState = drDashboardState ({ knob, knob }, 4);
    ASSERT_TRUE (surface::importDrState (dashState).has_value());
    std::mt19937 random (43203);
    for (const auto* good : { &surfaceState, &dashState })
    {
        for (size_t n = 0; n < good->size(); ++n)
        {
            const Bytes cut (good->begin(), good->begin() + (std::ptrdiff_t) n);
            surface::controlsFromDrState (cut);
            EXPECT_FALSE (surface::importDrState (cut).has_value() && good == &dashState) << n;
        }
        for (int round = 0; round < 3000; ++round)
        {
            auto bytes = *good;
            for (int k = 0; k < 1 + (int) (random() % 6); ++k)
                bytes[random() % bytes.size()] = (std::uint8_t) random();
            if (round % 3 == 0)
                bytes.resize (bytes.size() + random() % 64, (std::uint8_t) random());
            surface::controlsFromDrState (bytes);
            surface::drSurfaceValueIndex (bytes, 2);
            const auto imported = surface::importDrState (bytes);
            ASSERT_TRUE (! imported || imported->controls.size() == imported->linkIds.size());
        }
    }
}
} // namespace kelv
