#include "ui/theme/ToolIcons.h"

namespace kelv
{
namespace
{
juce::Path strokes (std::initializer_list<std::initializer_list<juce::Point<float>>> lines, float width = 2.0f)
{
    juce::Path raw;
    for (const auto& points : lines)
    {
        bool first = true;
        for (const auto& p : points)
        {
            if (first)
                raw.startNewSubPath (p);
            else
                raw.lineTo (p);
            first = false;
        }
    }
    juce::Path out;
    juce::PathStrokeType (width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded).createStrokedPath (out, raw);
    return out;
}

juce::Path ring (float cx, float cy, float r, float width = 2.0f)
{
    juce::Path circle, out;
    circle.addEllipse (cx - r, cy - r, 2.0f * r, 2.0f * r);
    juce::PathStrokeType (width).createStrokedPath (out, circle);
    return out;
}

juce::Path joined (std::initializer_list<juce::Path> parts)
{
    juce::Path out;
    for (const auto& p : parts)
        out.addPath (p);
    return out;
}
} // namespace

void addToolIcons (std::map<int, juce::Path>& icons)
{
    icons[34] = joined ({ strokes ({ { { 5, 19 }, { 6, 15 }, { 16, 5 }, { 19, 8 }, { 9, 18 }, { 5, 19 } } }), strokes ({ { { 14, 7 }, { 17, 10 } } }) });
    icons[35] = joined ({ strokes ({ { { 4, 15 }, { 12, 7 }, { 19, 14 }, { 13, 20 }, { 8, 20 }, { 4, 15 } } }), strokes ({ { { 8, 11 }, { 15, 18 } } }) });
    {
        juce::Path lasso, out;
        lasso.addEllipse (4.0f, 4.0f, 16.0f, 11.0f);
        const float dashes[] = { 3.0f, 2.5f };
        juce::PathStrokeType (2.0f).createDashedStroke (out, lasso, dashes, 2);
        icons[36] = joined ({ out, strokes ({ { { 9, 15 }, { 8, 20 } } }) });
    }
    icons[38] = joined ({ strokes ({ { { 4, 10 }, { 8, 10 }, { 13, 5 }, { 13, 19 }, { 8, 14 }, { 4, 14 }, { 4, 10 } } }),
                          strokes ({ { { 16, 9 }, { 21, 15 } }, { { 21, 9 }, { 16, 15 } } }) });
    icons[49] = joined ({ strokes ({ { { 12, 13 }, { 19, 4 } } }), strokes ({ { { 6, 14 }, { 11, 14 }, { 11, 18 }, { 7, 21 }, { 4, 21 }, { 6, 14 } } }) });
    icons[50] = joined ({ strokes ({ { { 4, 20 }, { 17, 7 } } }, 2.0f), strokes ({ { { 14, 10 }, { 20, 4 }, { 21, 7 }, { 17, 11 } } }) });
    icons[51] = joined ({ ring (10, 10, 6), strokes ({ { { 14.5f, 14.5f }, { 20, 20 } } }, 2.5f) });
    icons[52] = joined ({ strokes ({ { { 4, 10 }, { 8, 10 }, { 13, 5 }, { 13, 19 }, { 8, 14 }, { 4, 14 }, { 4, 10 } } }),
                          strokes ({ { { 16, 9 }, { 17.5f, 12 }, { 16, 15 } }, { { 19, 6 }, { 21, 12 }, { 19, 18 } } }) });
    icons[53] = joined ({ strokes ({ { { 3, 12 }, { 21, 12 } }, { { 7, 8 }, { 3, 12 }, { 7, 16 } }, { { 17, 8 }, { 21, 12 }, { 17, 16 } } }) });
    {
        juce::Path ghost;
        ghost.addRoundedRectangle (3.0f, 6.0f, 11.0f, 5.0f, 1.5f);
        juce::Path outline, out;
        outline.addRoundedRectangle (10.0f, 13.0f, 11.0f, 5.0f, 1.5f);
        juce::PathStrokeType (1.5f).createStrokedPath (out, outline);
        icons[54] = joined ({ ghost, out });
    }
    icons[64] = joined ({ strokes ({ { { 12, 13 }, { 19, 4 } } }), strokes ({ { { 6, 14 }, { 11, 14 }, { 11, 18 }, { 7, 21 }, { 4, 21 }, { 6, 14 } } }),
                          ring (18, 17, 2.5f, 1.5f) });
    icons[70] = joined ({ strokes ({ { { 6, 4 }, { 6, 12 }, { 8.5f, 17 }, { 12, 19 }, { 15.5f, 17 }, { 18, 12 }, { 18, 4 } } }, 3.0f) });
    icons[72] = joined ({ strokes ({ { { 3, 18 }, { 9, 18 }, { 15, 7 }, { 21, 7 } } }) });
    {
        juce::Path chord;
        for (const float y : { 5.0f, 11.0f, 17.0f })
            chord.addRoundedRectangle (5.0f, y, 14.0f, 3.5f, 1.5f);
        icons[73] = chord;
    }
}
} // namespace kelv
