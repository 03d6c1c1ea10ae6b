#include "ui/theme/SkinPaint.h"

#include "ui/theme/ControlDrawing.h"
#include "ui/theme/Palette.h"
#include "ui/theme/Skin.h"

#include <atomic>

namespace kelv::skin
{
namespace
{
std::atomic<int> currentStyle { 0 };
std::atomic<int> currentArt { 0 };

juce::Colour entry (int index) { return theme::paletteSnapshot()[(size_t) index]; }
} // namespace

int style() { return currentStyle.load(); }
void setStyle (int s) { currentStyle = s; }
int artId() { return currentArt.load(); }
void setArtId (int id) { currentArt = id; }

int resolveStyle (int wanted, int art)
{
    const int forced = pluginStyle();
    int s = forced >= 0 && forced <= 4 ? forced : wanted;
    if (s == 4 && art == 0)
        s = wanted == 4 ? 0 : wanted;
    return s < 0 || s > 4 ? 0 : s;
}

juce::Colour artAccent (int art)
{
    if (art <= 0)
        return entry (12);
    // A hue of its own for every theme, kept readable on the dark panels.
    return juce::Colour::fromHSV (std::fmod ((float) art * 0.137f, 1.0f), 0.55f, 0.95f, 1.0f);
}

ScopedArt::ScopedArt (int artToUse) : savedStyle (style()), savedArt (artId()), art (artToUse)
{
    setArtId (art);
    setStyle (resolveStyle (4, art));
}

ScopedArt::~ScopedArt()
{
    setStyle (savedStyle);
    setArtId (savedArt);
}

juce::Colour ScopedArt::accent() const { return style() == 4 ? artAccent (art) : entry (12); }

void canvas (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour accent)
{
    g.setColour (entry (2));
    g.fillRect (area);
    g.setGradientFill (juce::ColourGradient (accent.withAlpha (0.06f), area.getX(), area.getY(), juce::Colours::transparentBlack, area.getX(),
                                             area.getBottom(), false));
    g.fillRect (area);
}

void section (juce::Graphics& g, juce::Rectangle<float> area, float corner, bool highlighted, juce::Colour accent)
{
    g.setColour (entry (3).withAlpha (0.9f));
    g.fillRoundedRectangle (area, corner);
    g.setColour (highlighted ? accent.withAlpha (0.7f) : entry (8));
    g.drawRoundedRectangle (area.reduced (0.5f), corner, 1.0f);
}

float sectionLabel (juce::Graphics& g, juce::Rectangle<float> area, const juce::String& text, juce::Colour accent, float fontHeight)
{
    const juce::Font font (fontHeight, juce::Font::bold);
    const float textWidth = std::min (font.getStringWidthFloat (text), area.getWidth());
    const float x = area.getCentreX() - textWidth / 2.0f;
    g.setColour (accent.withAlpha (0.35f));
    const float y = area.getCentreY();
    if (x - 6.0f > area.getX() + 8.0f)
    {
        g.drawLine (area.getX() + 8.0f, y, x - 6.0f, y, 1.0f);
        g.drawLine (x + textWidth + 6.0f, y, area.getRight() - 8.0f, y, 1.0f);
    }
    g.setColour (accent);
    g.setFont (font);
    g.drawText (text, juce::Rectangle<float> (x, area.getY(), textWidth, area.getHeight()), juce::Justification::centred, true);
    return textWidth;
}

void screen (juce::Graphics& g, juce::Rectangle<float> area, float corner, juce::Colour accent)
{
    g.setColour (entry (0));
    g.fillRoundedRectangle (area, corner);
    g.setColour (accent.withAlpha (0.25f));
    g.drawRoundedRectangle (area.reduced (0.5f), corner, 1.0f);
}

juce::Colour textColour (bool variant) { return variant ? entry (9) : juce::Colour (0xffd3d6dd); }

juce::Colour labelColour() { return juce::Colour (0xff8c919c); }

void knob (juce::Graphics& g, juce::Rectangle<float> square, const KnobState& state)
{
    theme::drawKnob (g, square, state.value, state.bipolar, state.colour, state.hover > 0.5f || state.active);
}

void toggle (juce::Graphics& g, juce::Rectangle<float> area, bool on, juce::Colour colour, bool enabled)
{
    const auto c = enabled ? colour : entry (10);
    const float r = area.getHeight() / 2.0f;
    g.setColour (on ? c.withAlpha (0.85f) : entry (4));
    g.fillRoundedRectangle (area, r);
    g.setColour (entry (8));
    g.drawRoundedRectangle (area.reduced (0.5f), r, 1.0f);
    const float d = area.getHeight() - 4.0f;
    const float x = on ? area.getRight() - d - 2.0f : area.getX() + 2.0f;
    g.setColour (on ? juce::Colours::white : entry (10));
    g.fillEllipse (x, area.getY() + 2.0f, d, d);
}

void buttonFace (juce::Graphics& g, juce::Rectangle<float> area, bool highlighted, float corner)
{
    g.setColour (highlighted ? entry (4).brighter (0.15f) : entry (4));
    g.fillRoundedRectangle (area, corner);
    g.setColour (entry (8));
    g.drawRoundedRectangle (area.reduced (0.5f), corner, 1.0f);
}

void button (juce::Graphics& g, juce::Rectangle<float> area, bool on, bool hovered, juce::Colour accent, float corner)
{
    buttonFace (g, area, hovered, corner);
    if (! on)
        return;
    g.setColour (accent.withAlpha (hovered ? 0.55f : 0.45f));
    g.fillRoundedRectangle (area, corner);
    g.setColour (accent);
    g.drawRoundedRectangle (area.reduced (0.5f), corner, 1.0f);
}

void well (juce::Graphics& g, juce::Rectangle<float> area, float corner)
{
    g.setColour (entry (0).darker (0.3f));
    g.fillRoundedRectangle (area, corner);
    g.setColour (juce::Colours::black.withAlpha (0.5f));
    g.drawRoundedRectangle (area.reduced (0.5f), corner, 1.0f);
}
} // namespace kelv::skin

namespace kelv
{
juce::String upperCaseText (const juce::String& text) { return text.toUpperCase(); }
} // namespace kelv
