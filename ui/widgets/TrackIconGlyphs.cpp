#include "ui/widgets/TrackIconGlyphs.h"

#include <cmath>

namespace kelv::ui
{
namespace
{
    using juce::MathConstants;
    using P = juce::Point<float>;

    float rad (float degrees) { return degrees * MathConstants<float>::pi / 180.0f; }

    /** Writes one glyph's paths on the 24-unit grid. */
    struct Pen
    {
        TrackIconGlyph& g;

        juce::Path& to (bool filled) { return filled ? g.fill : g.stroke; }

        Pen& ellipse (float x, float y, float w, float h, bool filled = false)
        {
            to (filled).addEllipse (x, y, w, h);
            return *this;
        }
        Pen& circle (float cx, float cy, float r, bool filled = false) { return ellipse (cx - r, cy - r, 2 * r, 2 * r, filled); }
        Pen& rect (float x, float y, float w, float h, float corner, bool filled = false)
        {
            to (filled).addRoundedRectangle (x, y, w, h, corner);
            return *this;
        }
        Pen& rect2 (float x, float y, float w, float h, float cx, float cy, bool filled = false)
        {
            to (filled).addRoundedRectangle (x, y, w, h, cx, cy, true, true, true, true);
            return *this;
        }
        Pen& line (float x1, float y1, float x2, float y2)
        {
            g.stroke.startNewSubPath (x1, y1);
            g.stroke.lineTo (x2, y2);
            return *this;
        }
        Pen& poly (std::initializer_list<P> points, bool closed = false, bool filled = false)
        {
            auto& p = to (filled);
            bool first = true;
            for (auto pt : points)
            {
                if (first)
                    p.startNewSubPath (pt);
                else
                    p.lineTo (pt);
                first = false;
            }
            if (closed)
                p.closeSubPath();
            return *this;
        }
        Pen& quad (P a, P control, P b)
        {
            g.stroke.startNewSubPath (a);
            g.stroke.quadraticTo (control, b);
            return *this;
        }
        Pen& cubic (P a, P c1, P c2, P b)
        {
            g.stroke.startNewSubPath (a);
            g.stroke.cubicTo (c1, c2, b);
            return *this;
        }
        /** An arc around (cx, cy) from one angle to another, degrees clockwise from 12 o'clock. */
        Pen& arc (float cx, float cy, float r, float fromDeg, float toDeg)
        {
            g.stroke.addCentredArc (cx, cy, r, r, 0.0f, rad (fromDeg), rad (toDeg), true);
            return *this;
        }
        /** A filled note head with its stem. */
        Pen& note (float px, float py)
        {
            g.fill.addEllipse (px - 2.4f, py - 1.8f, 4.8f, 3.6f);
            return line (px + 2.2f, py, px + 2.2f, py - 9.0f);
        }
        /** A head and shoulders centred on column px. */
        Pen& person (float px)
        {
            ellipse (px - 3.5f, 5.0f, 7.0f, 7.0f);
            return quad ({ px - 6.5f, 20.5f }, { px, 10.5f }, { px + 6.5f, 20.5f });
        }
        /** A sub-path turned about a pivot. */
        Pen& rotated (const juce::Path& shape, float degrees, P pivot, bool filled = false)
        {
            auto copy = shape;
            copy.applyTransform (juce::AffineTransform::rotation (rad (degrees), pivot.x, pivot.y));
            to (filled).addPath (copy);
            return *this;
        }
        Pen& wave (float x0, float x1, float y, float amplitude, float cycles)
        {
            const int steps = 32;
            for (int i = 0; i <= steps; ++i)
            {
                const float t = (float) i / steps;
                const P p { x0 + (x1 - x0) * t, y - amplitude * std::sin (t * cycles * MathConstants<float>::twoPi) };
                if (i == 0)
                    g.stroke.startNewSubPath (p);
                else
                    g.stroke.lineTo (p);
            }
            return *this;
        }
        Pen& text (const juce::String& t)
        {
            g.text = t;
            return *this;
        }
    };

    void build (std::array<TrackIconGlyph, 78>& glyphs)
    {
        auto pen = [&glyphs] (int i) { return Pen { glyphs[(size_t) i] }; };

        // drums and percussion
        pen (1).circle (12, 13, 7.5f).circle (12, 13, 3).line (18.5f, 3.5f, 14.5f, 9).circle (19, 3.5f, 1.6f, true);
        pen (2).ellipse (4, 8, 16, 5).line (4, 10.5f, 4, 17).line (20, 10.5f, 20, 17).arc (12, 14.5f, 8, 90, 270)
            .line (7, 3, 12, 9).line (17, 3, 12, 9);
        pen (3).ellipse (3.5f, 7, 17, 3.5f).ellipse (3.5f, 10.5f, 17, 3.5f).line (12, 4, 12, 7).line (12, 14, 12, 21)
            .line (8, 21, 16, 21);
        {
            juce::Path disc;
            disc.addEllipse (3.5f, 6.5f, 17, 5);
            pen (4).rotated (disc, -12, { 12, 9 }).line (12, 10, 12, 21).line (8, 21, 16, 21).circle (12, 9, 1.2f, true);
        }
        {
            juce::Path palm;
            palm.addRoundedRectangle (8, 8, 6, 12, 3);
            pen (5).rotated (palm, -20, { 11, 14 }).rotated (palm, 20, { 15, 14 }).line (5, 5, 7, 8).line (12, 3, 12, 6)
                .line (19, 5, 17, 8);
        }
        pen (6).poly ({ { 3.5f, 7 }, { 10.5f, 7 }, { 9.5f, 20 }, { 4.5f, 20 } }, true)
            .poly ({ { 12.5f, 9 }, { 20.5f, 9 }, { 19.5f, 20 }, { 13.5f, 20 } }, true)
            .ellipse (3.5f, 5.5f, 7, 3, true).ellipse (12.5f, 7.5f, 8, 3, true);
        {
            juce::Path egg;
            egg.addEllipse (7, 6, 9, 13);
            pen (7).rotated (egg, 25, { 11.5f, 12.5f }).line (17, 4, 20, 3).line (18.5f, 7.5f, 21, 7).line (3, 17, 5.5f, 18.5f);
        }
        {
            auto p = pen (8);
            p.circle (12, 12, 8).circle (12, 12, 5);
            for (int i = 0; i < 6; ++i)
            {
                const float a = rad (60.0f * i);
                p.circle (12 + 6.5f * std::sin (a), 12 - 6.5f * std::cos (a), 1.3f, true);
            }
        }
        pen (9).poly ({ { 8, 4.5f }, { 16, 4.5f }, { 19.5f, 18.5f }, { 4.5f, 18.5f } }, true).line (12, 18.5f, 12, 21)
            .circle (12, 21.2f, 1.3f, true).line (10, 2.5f, 14, 2.5f);
        pen (10).rect (3.5f, 5.5f, 17, 13, 2).line (6, 9, 12, 9).ellipse (15.8f, 7.8f, 2.4f, 2.4f);
        for (float x : { 5.5f, 9.4f, 13.3f, 17.2f })
            pen (10).rect (x, 12, 3, 3.5f, 0.7f, true);

        // guitars, strings, wind, keys
        pen (11).circle (12, 11.5f, 4.2f).circle (12, 17.5f, 5.3f).circle (12, 17, 1.8f, true).line (12, 1.5f, 12, 7.5f)
            .line (10, 2, 14, 2).line (9.5f, 21, 14.5f, 21);
        pen (12).cubic ({ 9, 11 }, { 3, 10 }, { 3, 21 }, { 11, 21 }).cubic ({ 11, 21 }, { 17, 21 }, { 19, 16 }, { 14, 13 })
            .line (14, 13, 15, 9).line (9, 11, 9, 13).line (9, 13, 14, 13).line (13.5f, 11, 19, 2.5f).line (18, 2, 21, 4)
            .line (8, 17, 12, 17);
        pen (13).cubic ({ 9, 5 }, { 5, 6 }, { 7, 11 }, { 8, 12 }).cubic ({ 8, 12 }, { 4, 14 }, { 5, 20 }, { 10, 20.5f })
            .line (10, 20.5f, 12, 20.5f).line (12, 3, 12, 21).line (9, 5, 12, 5).line (4, 21, 20, 3);
        pen (14).poly ({ { 3, 10 }, { 14, 10 } }).poly ({ { 3, 14 }, { 14, 14 } }).line (3, 10, 3, 14)
            .poly ({ { 14, 10 }, { 20.5f, 5.5f }, { 20.5f, 18.5f }, { 14, 14 } }).rect (7, 6.5f, 2, 3.5f, 0.6f, true)
            .rect (10, 6.5f, 2, 3.5f, 0.6f, true);
        pen (15).cubic ({ 15, 3 }, { 15, 10 }, { 16, 14 }, { 13, 18 }).cubic ({ 13, 18 }, { 10, 22 }, { 5, 20 }, { 6, 15 })
            .line (6, 15, 8, 14).line (15, 3, 18, 2.5f).circle (13.5f, 8, 1, true).circle (13.8f, 11.5f, 1, true);
        {
            juce::Path body;
            body.addRoundedRectangle (2.5f, 10.5f, 19, 3, 1.2f);
            pen (16).rotated (body, -30, { 12, 12 });
            for (int i = 0; i < 4; ++i)
                pen (16).circle (9 + 2.2f * i, 13.3f - 1.3f * i, 0.7f, true);
        }
        for (auto [x, top] : { std::pair { 4.0f, 10.0f }, { 8.5f, 6.0f }, { 13.0f, 3.5f }, { 17.5f, 7.5f } })
            pen (17).rect (x, top, 3, 17.5f - top, 1.2f);
        pen (17).line (3, 20.5f, 21, 20.5f).line (3, 17.5f, 21, 17.5f);
        {
            auto p = pen (18);
            p.rect (3.5f, 6.5f, 17, 11, 1.5f).line (7.75f, 12, 7.75f, 17.5f).line (12, 12, 12, 17.5f).line (16.25f, 12, 16.25f, 17.5f);
            for (float x : { 6.75f, 11.0f, 15.25f })
                p.rect (x, 6.5f, 2, 5.5f, 0.5f, true);
        }
        {
            auto p = pen (19);
            p.rect (2.5f, 7.5f, 19, 10, 1.5f).line (2.5f, 11.5f, 21.5f, 11.5f);
            for (float x : { 6.3f, 10.1f, 13.9f, 17.7f })
                p.line (x, 11.5f, x, 17.5f);
            p.circle (6, 9.5f, 0.9f, true).circle (9, 9.5f, 0.9f, true).rect (13, 9, 6, 1, 0.5f, true);
        }
        pen (20).poly ({ { 5, 21 }, { 5, 3 } }).cubic ({ 5, 3 }, { 12, 4 }, { 14, 10 }, { 20, 9 }).line (20, 9, 5, 21)
            .line (8.5f, 18, 8.5f, 4.5f).line (12, 15.5f, 12, 6.5f).line (15.5f, 12.5f, 15.5f, 8.5f);
        pen (21).cubic ({ 5, 18 }, { 7, 15 }, { 6, 5 }, { 12, 5 }).cubic ({ 12, 5 }, { 18, 5 }, { 17, 15 }, { 19, 18 })
            .line (4, 18, 20, 18).circle (12, 20, 1.6f, true).line (12, 2.5f, 12, 5);
        pen (22).poly ({ { 8, 3 }, { 8, 11 } }).arc (12, 11, 4, 90, 270).poly ({ { 16, 11 }, { 16, 3 } }).line (12, 15, 12, 21.5f)
            .line (3, 6, 5, 7).line (21, 6, 19, 7);
        pen (23).note (7, 18).note (16, 16).line (9.2f, 9, 18.2f, 7).line (9.2f, 11, 18.2f, 9);
        pen (24).cubic ({ 4, 9 }, { 5, 3 }, { 15, 3 }, { 15, 10 }).cubic ({ 15, 10 }, { 15, 16 }, { 9, 19 }, { 4, 21 })
            .circle (5.5f, 9, 1.6f, true).circle (19, 7.5f, 1.2f, true).circle (19, 12.5f, 1.2f, true);

        // synths and sound shapes
        pen (25).rect (2.5f, 4.5f, 19, 15, 2).wave (5, 19, 12, 4, 1.5f);
        pen (26).rect (2.5f, 4.5f, 19, 15, 2).poly ({ { 5, 15 }, { 5, 9 }, { 9.5f, 9 }, { 9.5f, 15 }, { 14, 15 }, { 14, 9 }, { 18.5f, 9 }, { 18.5f, 15 } });
        pen (27).wave (3, 21, 9, 2, 1).wave (3, 21, 13, 2, 1).wave (3, 21, 17, 2, 1);
        pen (28).line (3, 19, 21, 19).poly ({ { 5, 19 }, { 6.5f, 4 } }).cubic ({ 6.5f, 4 }, { 8, 15 }, { 13, 18 }, { 21, 18.5f });
        pen (29).circle (5, 18, 1.8f, true).circle (10, 14, 1.8f, true).circle (15, 10, 1.8f, true).circle (20, 6, 1.8f, true)
            .line (3, 21, 21, 21);
        {
            auto p = pen (30);
            const int steps = 40;
            for (int i = 0; i <= steps; ++i)
            {
                const float t = (float) i / steps;
                const P pt { 3 + 18 * t, 12 - (1 + 7 * t) * std::sin (t * 4 * MathConstants<float>::twoPi) };
                if (i == 0)
                    p.g.stroke.startNewSubPath (pt);
                else
                    p.g.stroke.lineTo (pt);
            }
        }

        // voices and recording
        pen (31).person (9).arc (17, 9, 3, 45, 135).arc (17, 9, 6, 45, 135);
        pen (32).person (12).line (9, 13.5f, 12, 16).line (15, 13.5f, 12, 16);
        pen (33).person (12).cubic ({ 8.5f, 8.5f }, { 6, 11 }, { 7, 14 }, { 5, 15 }).cubic ({ 15.5f, 8.5f }, { 18, 11 }, { 17, 14 }, { 19, 15 });
        pen (34).rect (7.5f, 3, 9, 9, 2).line (10, 6.5f, 10, 7.5f).line (14, 6.5f, 14, 7.5f)
            .poly ({ { 3, 18 }, { 6, 18 }, { 8, 14.5f }, { 10.5f, 21 }, { 13.5f, 15 }, { 16, 19.5f }, { 18, 18 }, { 21, 18 } });
        pen (35).rect (9, 2.5f, 6, 11, 3).arc (12, 10, 5.5f, 90, 270).line (12, 15.5f, 12, 20.5f).line (8.5f, 20.5f, 15.5f, 20.5f);
        pen (36).rect (2.5f, 4.5f, 19, 15, 2).poly ({ { 5, 12 }, { 7, 12 }, { 8, 8 }, { 9.5f, 16 }, { 11, 6.5f }, { 12.5f, 17.5f }, { 14, 9 }, { 15.5f, 14 }, { 17, 11 }, { 19, 12 } });
        pen (37).arc (12, 12, 7.5f, 20, 160).arc (12, 12, 7.5f, 200, 340)
            .poly ({ { 12.5f, 17.5f }, { 14.6f, 19.4f }, { 12.3f, 21.6f } }, false)
            .poly ({ { 11.5f, 6.5f }, { 9.4f, 4.6f }, { 11.7f, 2.4f } }, false);
        for (auto [x, h] : { std::pair { 3.5f, 4.0f }, { 6.5f, 10.0f }, { 9.5f, 16.0f }, { 12.5f, 8.0f }, { 15.5f, 13.0f }, { 18.5f, 6.0f }, { 21.0f, 2.0f } })
            pen (38).line (x, 12 - h / 2, x, 12 + h / 2);
        pen (39).note (7, 19).note (16, 15);
        {
            auto p = pen (40);
            for (int i = 0; i < 4; ++i)
            {
                p.rect (3 + 4.7f * i, 9.5f, 3.6f, 5, 0.8f, i == 0 || i == 2);
            }
            p.line (3, 18, 21, 18).line (3, 6, 21, 6);
        }
        pen (41).cubic ({ 3, 18 }, { 8, 18 }, { 9, 6 }, { 14, 7 }).line (14, 7, 21, 13).circle (3.5f, 18, 1.6f, true)
            .circle (14, 7, 1.6f, true).circle (20.5f, 12.5f, 1.6f, true);
        pen (42).cubic ({ 4, 20 }, { 3, 9 }, { 10, 4 }, { 20, 4 }).cubic ({ 20, 4 }, { 20, 14 }, { 14, 20 }, { 4, 20 }).line (4, 20, 13, 11);
        {
            auto p = pen (43);
            p.rect (4.5f, 2.5f, 15, 19, 1.5f).line (8, 2.5f, 8, 21.5f).line (16, 2.5f, 16, 21.5f).line (8, 12, 16, 12);
            for (float y : { 5.0f, 9.0f, 13.0f, 17.0f })
                p.rect (5.4f, y, 1.7f, 2, 0.4f, true).rect (16.9f, y, 1.7f, 2, 0.4f, true);
        }
        pen (44).circle (12, 12, 8.5f).circle (12, 12, 5.5f).circle (12, 12, 1.6f, true).arc (12, 12, 7, -60, -20);

        // effects and routing
        pen (45).poly ({ { 12, 3 }, { 14, 10 }, { 21, 12 }, { 14, 14 }, { 12, 21 }, { 10, 14 }, { 3, 12 }, { 10, 10 } }, true)
            .circle (19, 5, 1.2f, true).circle (5, 19, 1, true);
        pen (46).circle (6, 12, 1.8f, true).arc (6, 12, 5, 45, 135).arc (6, 12, 9, 50, 130).arc (6, 12, 13, 55, 125);
        for (auto [x, k] : { std::pair { 6.0f, 15.0f }, { 12.0f, 8.0f }, { 18.0f, 12.0f } })
            pen (47).line (x, 3, x, 21).rect (x - 2.2f, k - 1.5f, 4.4f, 3, 1, true);
        pen (48).line (3, 12, 9, 12).poly ({ { 6.5f, 9.5f }, { 9, 12 }, { 6.5f, 14.5f } }).line (21, 12, 15, 12)
            .poly ({ { 17.5f, 9.5f }, { 15, 12 }, { 17.5f, 14.5f } }).line (12, 4, 12, 20);
        pen (49).line (3, 8, 12, 8).cubic ({ 12, 8 }, { 16, 8 }, { 17, 10 }, { 21, 19 }).line (3, 21, 21, 21);
        pen (50).cubic ({ 3, 20 }, { 12, 20 }, { 16, 14 }, { 19, 5 }).poly ({ { 15.5f, 7 }, { 19, 4 }, { 21, 8.5f } });
        pen (51).rect (3.5f, 6.5f, 10, 11, 1.5f).line (9, 12, 20.5f, 12).poly ({ { 17, 8.5f }, { 20.5f, 12 }, { 17, 15.5f } });
        pen (52).poly ({ { 3, 5 }, { 9, 5 }, { 13, 12 } }).poly ({ { 3, 12 }, { 21, 12 } }).poly ({ { 3, 19 }, { 9, 19 }, { 13, 12 } })
            .poly ({ { 18, 9 }, { 21, 12 }, { 18, 15 } });
        pen (53).poly ({ { 4, 18 }, { 3, 7 }, { 8, 11 }, { 12, 4 }, { 16, 11 }, { 21, 7 }, { 20, 18 } }, true).line (4, 21, 20, 21);
        {
            juce::Path link;
            link.addRoundedRectangle (3, 9, 11, 6, 3);
            juce::Path other;
            other.addRoundedRectangle (10, 9, 11, 6, 3);
            pen (54).rotated (link, -35, { 8.5f, 12 }).rotated (other, -35, { 15.5f, 12 });
        }
        pen (55).rect (6.5f, 7.5f, 11, 8, 2).line (9.5f, 3, 9.5f, 7.5f).line (14.5f, 3, 14.5f, 7.5f).line (12, 15.5f, 12, 18)
            .cubic ({ 12, 18 }, { 12, 21 }, { 16, 21 }, { 19, 21 });
        {
            auto p = pen (56);
            p.circle (12, 13, 6.5f).line (12, 13, 8, 9.5f);
            for (int i = 0; i <= 4; ++i)
            {
                const float a = rad (-135.0f + 67.5f * i);
                p.line (12 + 8.5f * std::sin (a), 13 - 8.5f * std::cos (a), 12 + 10 * std::sin (a), 13 - 10 * std::cos (a));
            }
        }
        {
            auto p = pen (57);
            p.circle (12, 12, 8.5f).rect (10.5f, 18, 3, 2, 0.5f, true);
            for (int i = 0; i < 5; ++i)
            {
                const float a = rad (-90.0f + 45.0f * i);
                p.circle (12 + 5 * std::sin (a), 12 - 5 * std::cos (a), 1.1f, true);
            }
        }
        pen (58).arc (12, 13, 8, -90, 90).rect (3, 13, 4, 7, 1.5f).rect (17, 13, 4, 7, 1.5f);
        pen (59).poly ({ { 3.5f, 9 }, { 7.5f, 9 }, { 12.5f, 4.5f }, { 12.5f, 19.5f }, { 7.5f, 15 }, { 3.5f, 15 } }, true)
            .arc (13, 12, 4, 45, 135).arc (13, 12, 7.5f, 40, 140);

        // numbers
        for (int digit = 1; digit <= 9; ++digit)
            pen (59 + digit).ellipse (3.5f, 3.5f, 17, 17).text (juce::String (digit));

        // everything else
        pen (69).circle (12, 12, 8.5f).circle (9, 10, 1.2f, true).circle (15, 10, 1.2f, true).arc (12, 12, 5, 115, 245);
        pen (70).cubic ({ 12, 21 }, { 5, 21 }, { 4, 14 }, { 8, 9 }).cubic ({ 8, 9 }, { 8, 12 }, { 10, 13 }, { 11, 12 })
            .cubic ({ 11, 12 }, { 10, 8 }, { 12, 5 }, { 14, 3 }).cubic ({ 14, 3 }, { 14, 8 }, { 20, 10 }, { 19, 15 })
            .cubic ({ 19, 15 }, { 18.5f, 19 }, { 16, 21 }, { 12, 21 });
        pen (71).cubic ({ 6, 18 }, { 2, 18 }, { 2, 12 }, { 6.5f, 12 }).cubic ({ 6.5f, 12 }, { 6, 7 }, { 13, 5 }, { 14.5f, 10 })
            .cubic ({ 14.5f, 10 }, { 16, 7 }, { 21, 8 }, { 20, 12.5f }).cubic ({ 20, 12.5f }, { 23, 13.5f }, { 22, 18 }, { 18.5f, 18 })
            .line (18.5f, 18, 6, 18);
        pen (72).poly ({ { 4.5f, 12.5f }, { 9.5f, 17.5f }, { 19.5f, 6.5f } }).circle (12, 12, 10);
        pen (73).circle (12, 12, 8.5f).line (12, 12, 12, 7).line (12, 12, 15.5f, 14).circle (12, 12, 1, true);
        {
            auto p = pen (74);
            p.ellipse (9, 9, 6, 6).ellipse (6, 6, 12, 12);
            for (int i = 0; i < 8; ++i)
            {
                const float a = rad (45.0f * i);
                p.line (12 + 6 * std::cos (a), 12 + 6 * std::sin (a), 12 + 8.5f * std::cos (a), 12 + 8.5f * std::sin (a));
            }
        }
        pen (75).poly ({ { 3, 19 }, { 3, 5 }, { 9, 5 }, { 11, 7.5f }, { 21, 7.5f }, { 21, 19 } }, true).line (3, 10.5f, 21, 10.5f);
        pen (76).rect (5, 11, 14, 10, 2).arc (12, 10, 4.5f, -90, 90).line (7.5f, 10, 7.5f, 11).line (16.5f, 10, 16.5f, 11)
            .circle (12, 15.5f, 1.4f, true).line (12, 15.5f, 12, 18);
        pen (77).poly ({ { 3.5f, 12 }, { 3.5f, 3.5f }, { 12, 3.5f }, { 20.5f, 12 }, { 12, 20.5f } }, true).ellipse (6.5f, 6.5f, 3, 3, true);
    }
} // namespace

const std::array<TrackIconGlyph, 78>& trackIconGlyphs()
{
    static const std::array<TrackIconGlyph, 78> glyphs = [] {
        std::array<TrackIconGlyph, 78> built;
        build (built);
        return built;
    }();
    return glyphs;
}
} // namespace kelv::ui
