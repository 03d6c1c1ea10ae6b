#include "ui/mixer/TrackEqEditor.h"

#include "app/Translation.h"
#include "engine/AudioEngine.h"
#include "model/Song.h"
#include "ui/mixer/MixerStrips.h"

namespace kelv
{
TrackEqEditor::TrackEqEditor (AudioEngine& e, int t) : engine (e), track (t)
{
    const auto& song = engine.getSong();
    const auto eq = t >= 0 && t < (int) song.mixer.size() ? song.mixer[(size_t) t].eq : Insert().eq;
    const char* const names[] = { "Low", "Mid", "High" };
    for (int b = 0; b < 3; ++b)
    {
        labels[(size_t) b].setText (tr (names[b]), juce::dontSendNotification);
        labels[(size_t) b].setJustificationType (juce::Justification::centred);
        addAndMakeVisible (labels[(size_t) b]);
    }
    for (int k = 0; k < 9; ++k)
    {
        auto& s = sliders[(size_t) k];
        s.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        s.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 72, 16);
        const int part = k / 3, band = k % 3;
        if (part == 0)
        {
            s.setRange (-18.0, 18.0, 0.1);
            s.setTextValueSuffix (" dB");
            s.setDoubleClickReturnValue (true, 0.0);
        }
        else if (part == 1)
        {
            s.setRange (10.0, 16000.0, 1.0);
            s.setTextValueSuffix (" Hz");
            s.setSkewFactorFromMidPoint (1000.0);
        }
        else
        {
            s.setRange (0.0, 1.0, 0.01);
            s.setTooltip (tr (band == 1 ? "Peak width (Q)" : "Shelf slope"));
        }
        s.setValue (eq[(size_t) k], juce::dontSendNotification);
        s.onValueChange = [this] { apply(); };
        addAndMakeVisible (s);
    }
    setSize (270, 246);
}

void TrackEqEditor::apply()
{
    std::array<float, 9> values {};
    for (size_t k = 0; k < 9; ++k)
        values[k] = (float) sliders[k].getValue();
    engine.edit ([t = track, values] (Song& s) {
        if (t >= 0 && t < (int) s.mixer.size())
            s.mixer[(size_t) t].eq = values;
    }, true);
}

void TrackEqEditor::resized()
{
    auto area = getLocalBounds();
    auto top = area.removeFromTop (20);
    for (auto& label : labels)
        label.setBounds (top.removeFromLeft (std::min (top.getWidth(), 90)));
    for (int b = 0; b < 3; ++b)
    {
        auto column = area.removeFromLeft (std::min (area.getWidth(), 90));
        for (int part = 0; part < 3; ++part)
            sliders[(size_t) (3 * part + b)].setBounds (column.removeFromTop (std::min (column.getHeight(), 74)));
    }
}

void showTrackEqEditor (MixerStrips& strips, int t)
{
    const auto at = strips.getScreenPosition() + strips.getMouseXYRelative();
    juce::CallOutBox::launchAsynchronously (std::make_unique<TrackEqEditor> (strips.getEngine(), t), { at.x, at.y, 10, 10 }, nullptr);
}
} // namespace kelv
