#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The painters editors draw their panels and controls with, in the current paint style (0 Glow,
    1 Neon, 2 Hardware, 3 Vivid, 4 Themed) and art theme (0 none). */
namespace kelv::skin
{
int style();
void setStyle (int style);
int artId();
void setArtId (int id);
/** The style to paint with: the user's forced style when there is one, else the wanted one;
    Themed without an art theme falls back to Glow. */
int resolveStyle (int wanted, int art);
juce::Colour artAccent (int art);

/** Sets an art theme and its resolved Themed style for one paint, restoring both afterwards. */
class ScopedArt
{
public:
    explicit ScopedArt (int art);
    ~ScopedArt();
    /** The art accent when the resolved style is Themed, else the palette's accent. */
    juce::Colour accent() const;

private:
    int savedStyle, savedArt, art;
};

struct KnobState
{
    float value = 0.0f; // 0..1
    bool bipolar = false;
    juce::Colour colour;
    float hover = 0.0f;
    bool active = false;
    bool glow = true;
};

void canvas (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour accent);
void section (juce::Graphics& g, juce::Rectangle<float> area, float corner, bool highlighted, juce::Colour accent);
float sectionLabel (juce::Graphics& g, juce::Rectangle<float> area, const juce::String& text, juce::Colour accent, float fontHeight);
void screen (juce::Graphics& g, juce::Rectangle<float> area, float corner, juce::Colour accent);
juce::Colour textColour (bool variant);
juce::Colour labelColour();
void knob (juce::Graphics& g, juce::Rectangle<float> square, const KnobState& state);
void toggle (juce::Graphics& g, juce::Rectangle<float> area, bool on, juce::Colour colour, bool enabled);
void buttonFace (juce::Graphics& g, juce::Rectangle<float> area, bool highlighted, float corner);
/** A button face; the accent marks the on state. */
void button (juce::Graphics& g, juce::Rectangle<float> area, bool on, bool hovered, juce::Colour accent, float corner);
/** A recessed dark well. */
void well (juce::Graphics& g, juce::Rectangle<float> area, float corner);
} // namespace kelv::skin

namespace kelv
{
/** Upper case of Latin-1 letters and every other character the wide-character mapping knows. */
juce::String upperCaseText (const juce::String& text);
} // namespace kelv
