#include "ui/theme/Icons.h"

#include <map>

namespace kelv
{
namespace
{
using juce::Path;

Path stroked (const Path& p, float width = 2.0f)
{
    Path out;
    juce::PathStrokeType (width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded).createStrokedPath (out, p);
    return out;
}

Path line (std::initializer_list<juce::Point<float>> points, float width = 2.0f)
{
    Path p;
    bool first = true;
    for (auto pt : points)
    {
        if (first)
            p.startNewSubPath (pt);
        else
            p.lineTo (pt);
        first = false;
    }
    return stroked (p, width);
}

Path rectOutline (float x, float y, float w, float h, float corner = 2.0f, float width = 2.0f)
{
    Path p;
    p.addRoundedRectangle (x, y, w, h, corner);
    return stroked (p, width);
}

Path& add (Path& into, const Path& more)
{
    into.addPath (more);
    return into;
}

Path gridIcon (int columns, int rows, bool rowsOnly)
{
    Path p;
    const float cw = 16.0f / (float) columns, ch = 16.0f / (float) rows;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            if (! rowsOnly || c == 0)
                p.addRoundedRectangle (4.0f + (float) c * cw, 4.0f + (float) r * ch, rowsOnly ? 16.0f : cw - 1.5f, ch - 1.5f, 1.0f);
    return p;
}

std::map<int, Path> buildIcons()
{
    std::map<int, Path> icons;

    // Transport
    icons[1].addTriangle (7.0f, 4.0f, 7.0f, 20.0f, 20.0f, 12.0f);                        // play
    icons[2].addRectangle (6.0f, 5.0f, 4.0f, 14.0f), icons[2].addRectangle (14.0f, 5.0f, 4.0f, 14.0f); // pause
    icons[3].addRoundedRectangle (5.0f, 5.0f, 14.0f, 14.0f, 2.0f);                       // stop
    icons[4].addEllipse (5.0f, 5.0f, 14.0f, 14.0f);                                      // record
    // Patterns
    icons[5] = gridIcon (4, 3, false);
    {
        Path p;
        p.addEllipse (10.5f, 4.0f, 3.0f, 3.0f), p.addEllipse (10.5f, 10.5f, 3.0f, 3.0f), p.addEllipse (10.5f, 17.0f, 3.0f, 3.0f);
        icons[6] = p;                                                                    // menu dots
    }
    icons[7] = add (icons[7], rectOutline (4.0f, 4.0f, 16.0f, 16.0f)), add (icons[7], line ({ { 12, 8 }, { 12, 16 } })),
    add (icons[7], line ({ { 8, 12 }, { 16, 12 } }));                                    // new pattern
    icons[12] = gridIcon (3, 3, false);                                                  // pattern mode
    {
        Path p;
        for (int r = 0; r < 3; ++r)
            p.addRoundedRectangle (3.0f + (float) r * 3.0f, 5.0f + (float) r * 5.0f, 12.0f - (float) r * 2.0f, 3.5f, 1.0f);
        icons[13] = p;                                                                   // song mode: clips
    }
    {
        Path p;
        p.addTriangle (12.0f, 3.0f, 5.0f, 21.0f, 19.0f, 21.0f);
        icons[14] = stroked (p, 2.0f);
        add (icons[14], line ({ { 12, 16 }, { 17, 7 } }));                              // metronome
    }
    // File
    icons[15] = rectOutline (6.0f, 3.0f, 12.0f, 18.0f), add (icons[15], line ({ { 12, 9 }, { 12, 15 } })),
    add (icons[15], line ({ { 9, 12 }, { 15, 12 } }));
    icons[16] = line ({ { 3, 19 }, { 3, 6 }, { 9, 6 }, { 11, 8 }, { 21, 8 }, { 21, 19 }, { 3, 19 } });
    icons[17] = rectOutline (4.0f, 4.0f, 16.0f, 16.0f), icons[17].addRectangle (8.0f, 4.0f, 8.0f, 5.0f),
    icons[17].addRectangle (7.0f, 13.0f, 10.0f, 7.0f);
    icons[18] = line ({ { 12, 3 }, { 12, 15 } }), add (icons[18], line ({ { 7, 10 }, { 12, 15 }, { 17, 10 } })),
    add (icons[18], line ({ { 4, 20 }, { 20, 20 } }));
    {
        Path p;
        p.startNewSubPath (8.0f, 9.0f);
        p.cubicTo (14.0f, 5.0f, 21.0f, 9.0f, 19.0f, 17.0f);
        icons[21] = stroked (p), add (icons[21], line ({ { 4, 5 }, { 8, 9 }, { 4, 13 } }));   // undo
        icons[22] = icons[21];
        icons[22].applyTransform (juce::AffineTransform::scale (-1.0f, 1.0f, 12.0f, 12.0f)); // redo
    }
    // Panels
    icons[23] = gridIcon (4, 4, false);                                                  // channel deck
    {
        Path p;
        for (int i = 0; i < 4; ++i)
            p.addRoundedRectangle (5.0f + (float) (i % 2) * 6.0f, 4.0f + (float) i * 4.5f, 9.0f, 3.0f, 1.0f);
        p.addRectangle (3.0f, 3.0f, 1.5f, 18.0f);
        icons[24] = p;                                                                   // piano roll
    }
    icons[25] = gridIcon (1, 4, true);                                                   // playlist
    {
        Path p;
        for (int i = 0; i < 4; ++i)
        {
            const float x = 5.0f + (float) i * 4.5f;
            p.addRectangle (x, 4.0f, 1.5f, 16.0f);
            p.addRoundedRectangle (x - 1.5f, i % 2 == 0 ? 8.0f : 13.0f, 4.5f, 3.0f, 1.0f);
        }
        icons[26] = p;                                                                   // mixer
    }
    icons[27] = line ({ { 4, 5 }, { 20, 5 } }), add (icons[27], line ({ { 8, 10 }, { 20, 10 } })),
    add (icons[27], line ({ { 8, 15 }, { 20, 15 } })), add (icons[27], line ({ { 4, 20 }, { 20, 20 } })); // browser
    // Snap, typing piano, picker, recording options
    icons[40] = line ({ { 6, 4 }, { 6, 13 } }), add (icons[40], line ({ { 18, 4 }, { 18, 13 } }));
    {
        Path p;
        p.addCentredArc (12.0f, 13.0f, 6.0f, 6.0f, 0.0f, juce::MathConstants<float>::halfPi,
                         juce::MathConstants<float>::halfPi * 3.0f, true);
        add (icons[40], stroked (p, 2.0f));                                              // magnet
    }
    icons[45] = rectOutline (2.0f, 6.0f, 20.0f, 12.0f);
    for (int i = 0; i < 4; ++i)
        icons[45].addRectangle (5.0f + (float) i * 4.0f, 9.0f, 2.0f, 2.0f);
    icons[45].addRectangle (7.0f, 13.0f, 10.0f, 2.0f);                                   // typing keyboard
    icons[56] = gridIcon (2, 2, false);                                                  // plugin picker
    icons[57] = line ({ { 4, 7 }, { 20, 7 } }), add (icons[57], line ({ { 4, 12 }, { 20, 12 } })),
    add (icons[57], line ({ { 4, 17 }, { 20, 17 } }));                                   // record options
    for (int i = 0; i < 3; ++i)
        icons[58].addEllipse (3.0f + (float) i * 7.0f, 9.5f, 5.0f, 5.0f);               // count-in
    icons[59] = line ({ { 12, 4 }, { 12, 12 }, { 16, 15 } });
    {
        Path p;
        p.addEllipse (3.0f, 3.0f, 18.0f, 18.0f);
        add (icons[59], stroked (p));                                                    // wait for input
    }
    icons[65] = line ({ { 3, 18 }, { 9, 9 }, { 14, 14 }, { 21, 5 } });                  // graph
    icons[66] = line ({ { 4, 12 }, { 20, 12 } }), add (icons[66], line ({ { 14, 6 }, { 20, 12 }, { 14, 18 } })); // follow
    {
        Path p;
        p.addRoundedRectangle (4.0f, 7.0f, 16.0f, 10.0f, 5.0f);
        icons[67] = stroked (p), add (icons[67], line ({ { 14, 4 }, { 17, 7 }, { 14, 10 } })); // loop
    }
    {
        Path p;
        p.startNewSubPath (12.0f, 21.0f);
        p.lineTo (12.0f, 11.0f);
        p.cubicTo (12.0f, 6.0f, 16.0f, 4.0f, 20.0f, 4.0f);
        p.startNewSubPath (12.0f, 14.0f);
        p.cubicTo (12.0f, 10.0f, 8.0f, 8.0f, 4.0f, 8.0f);
        icons[68] = stroked (p);                                                         // sprout
    }
    icons[74] = line ({ { 3, 12 }, { 21, 12 } }), add (icons[74], line ({ { 3, 7 }, { 3, 17 } })),
    add (icons[74], line ({ { 21, 7 }, { 21, 17 } }));                                   // length
    icons[75].addEllipse (3.0f, 6.0f, 12.0f, 12.0f), icons[75] = stroked (icons[75]);
    {
        Path p;
        p.addEllipse (9.0f, 6.0f, 12.0f, 12.0f);
        add (icons[75], stroked (p));                                                    // blend
    }
    icons[77] = line ({ { 12, 3 }, { 12, 11 } }), icons[77].addEllipse (6.0f, 12.0f, 12.0f, 9.0f); // tap
    icons[78] = icons[67], icons[78].addEllipse (9.5f, 9.5f, 5.0f, 5.0f);                 // loop record
    icons[79] = line ({ { 4, 19 }, { 10, 19 }, { 10, 13 }, { 15, 13 }, { 15, 7 }, { 20, 7 } }); // step edit
    icons[80] = line ({ { 3, 12 }, { 8, 12 } }), add (icons[80], line ({ { 16, 12 }, { 21, 12 } })),
    icons[80].addRectangle (9.0f, 6.0f, 6.0f, 12.0f);                                    // punch
    return icons;
}

const std::map<int, Path>& icons()
{
    static const auto table = buildIcons();
    return table;
}
} // namespace

bool hasIcon (int iconId)
{
    return icons().count (iconId) != 0;
}

const juce::Path& iconPath (int iconId)
{
    static const juce::Path missing = [] {
        juce::Path p;
        p.addEllipse (9.0f, 9.0f, 6.0f, 6.0f);
        return p;
    }();
    const auto& table = icons();
    const auto found = table.find (iconId);
    return found != table.end() ? found->second : missing;
}

void drawIcon (juce::Graphics& g, int iconId, juce::Rectangle<float> area, juce::Colour colour)
{
    if (area.isEmpty())
        return;
    const float side = juce::jmin (area.getWidth(), area.getHeight());
    const auto box = juce::Rectangle<float> (side, side).withCentre (area.getCentre());
    const float scale = side / 24.0f;
    g.setColour (colour);
    g.fillPath (iconPath (iconId), juce::AffineTransform::scale (scale).translated (box.getX(), box.getY()));
}
} // namespace kelv
