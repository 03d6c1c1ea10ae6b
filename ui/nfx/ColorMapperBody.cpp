#include "app/Translation.h"
#include "ui/nfx/NfxBodies.h"
#include "ui/theme/SkinPaint.h"
#include "ui/theme/Theme.h"
#include "ui/widgets/Hints.h"

#include <algorithm>
#include <cmath>

namespace kelv::nfx::editor
{
ColorMapperBody::ColorMapperBody() : settings (defaultColorMapper())
{
    for (int i = 0; i < 16; ++i)
    {
        auto& output = outputBoxes[i];
        auto& colour = colourBoxes[i];
        for (int n = 1; n <= 16; ++n)
        {
            output.addItem (trArgs ("Voice {0}", { juce::String (n) }), n);
            colour.addItem (trArgs ("Colour {0}", { juce::String (n) }), n);
        }
        output.onChange = [this, i] { change ([i, v = std::max (outputBoxes[i].getSelectedId() - 1, 0)] (ColorMapperSettings& s) { s.voice[(size_t) i] = v; }); };
        colour.onChange = [this, i] { change ([i, v = std::max (colourBoxes[i].getSelectedId() - 1, 0)] (ColorMapperSettings& s) { s.colour[(size_t) i] = v; }); };
        ui::setControlHint (output, trArgs ("The voice output the notes of colour {0} go to", { juce::String (i + 1) }), false, false);
        ui::setControlHint (colour, trArgs ("The colour the notes of colour {0} leave with", { juce::String (i + 1) }), false, false);
        addAndMakeVisible (output);
        addAndMakeVisible (colour);
    }
}

juce::Colour ColorMapperBody::swatchColour (int i)
{
    if (i == 0)
        return theme::noteHigh;
    const float hue = (float) std::fmod (i * 0.0625 + 0.02, 1.0);
    return juce::Colour::fromHSV (hue, 0.62f, 0.95f, 1.0f);
}

void ColorMapperBody::change (std::function<void (ColorMapperSettings&)> f)
{
    editSettings<ColorMapperSettings> (*this, decodeColorMapper, encodeColorMapper, defaultColorMapper, std::move (f));
}

void ColorMapperBody::setPayload (const std::vector<std::uint8_t>& payload)
{
    settings = decodeColorMapper (payload).value_or (defaultColorMapper());
    for (int i = 0; i < 16; ++i)
    {
        outputBoxes[i].setSelectedId (settings.voice[(size_t) i] + 1, juce::dontSendNotification);
        colourBoxes[i].setSelectedId (settings.colour[(size_t) i] + 1, juce::dontSendNotification);
    }
    repaint();
}

void ColorMapperBody::resized()
{
    const auto b = getLocalBounds();
    const int a = std::max (b.getWidth() - 20, 0), d = a / 2;
    const int left = std::max (d, 10) - 10, right = std::max (a - d - 10, 0);
    for (int i = 0; i < 16; ++i)
    {
        const int x = i < 8 ? b.getX() + 10 : b.getX() + d + 20;
        const int f = i < 8 ? left : right;
        const int y = b.getY() + 28 + (i % 8) * 28;
        const int rest = f - std::min (f, 70);
        const int outputWidth = std::min (rest, (rest - 8) / 2);
        const int gap = std::min (rest - std::max (outputWidth, 0), 8);
        const int start = x + std::min (f, 70);
        outputBoxes[i].setBounds (start, y, std::max (outputWidth, 0), 26);
        colourBoxes[i].setBounds (start + std::max (outputWidth, 0) + std::max (gap, 0), y, std::max (rest - std::max (outputWidth, 0) - std::max (gap, 0), 0), 26);
    }
}

void ColorMapperBody::paint (juce::Graphics& g)
{
    const auto b = getLocalBounds();
    const int x = b.getX(), y = b.getY(), w = b.getWidth(), h = b.getHeight();
    const int a = std::max (w - 20, 0), d = a / 2, c = (d - 88) / 2;
    g.setFont (juce::Font (11.0f));
    g.setColour (theme::textDim);
    for (int shift : { 0, d + 10 })
    {
        g.drawText (upperCaseText (tr ("Note colour")), x + 10 + shift, y + 4, 70, 18, juce::Justification::centredLeft, true);
        g.drawText (upperCaseText (tr ("Voice output")), x + 80 + shift, y + 4, std::max (c, 0), 18, juce::Justification::centredLeft, true);
        g.drawText (upperCaseText (tr ("Colour")), x + c + 88 + shift, y + 4, std::max (c, 0), 18, juce::Justification::centredLeft, true);
    }
    const int top = y + 4 + std::min (std::max (h - 8, 0), 24);
    for (int i = 0; i < 16; ++i)
    {
        const int columnX = i < 8 ? x + 10 : x + d + 20;
        const int rowY = top + (i % 8) * 28;
        const int columnWidth = i < 8 ? (a > 21 ? d - 10 : 0) : std::max (a - d - 10, 0);
        const int u = std::min (columnWidth, 64), e = std::min (u, 26);
        g.setColour (swatchColour (i));
        g.fillRoundedRectangle ((float) columnX + 3.0f, (float) rowY + 3.0f, (float) std::max (e - 6, 0), 20.0f, 3.0f);
        g.setColour (theme::text);
        g.setFont (juce::Font (12.0f));
        g.drawText (juce::String (i + 1), columnX + e + 4, rowY, std::max (u - e - 8, 0), 26, juce::Justification::centredLeft, true);
    }
}
} // namespace kelv::nfx::editor
