#include "ui/project/AppIcon.h"

#include "ui/theme/Theme.h"

namespace kelv
{
juce::Image appIconImage()
{
    static const juce::Image icon = [] {
        constexpr int size = 256;
        juce::Image image (juce::Image::ARGB, size, size, true);
        juce::Graphics g (image);
        g.setColour (theme::accent);
        g.fillRoundedRectangle (8.0f, 8.0f, size - 16.0f, size - 16.0f, 48.0f);
        // Four bars of rising height: a step sequencer's lit steps.
        g.setColour (theme::text);
        for (int i = 0; i < 4; ++i)
        {
            const float height = 40.0f + 30.0f * (float) i;
            g.fillRoundedRectangle (52.0f + 40.0f * (float) i, 200.0f - height, 24.0f, height, 6.0f);
        }
        return image;
    }();
    return icon;
}
} // namespace kelv
