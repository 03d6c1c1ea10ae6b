#include "ui/controllers/XyEditor.h"

#include "app/Translation.h"
#include "engine/AudioEngine.h"
#include "fx/Effect.h"
#include "fx/xy/XyController.h"
#include "ui/theme/Theme.h"
#include "ui/widgets/Hints.h"

#include <cmath>

namespace kelv
{
namespace
{
    const char* const axisNames[] = { "X", "Y", "Z" };
} // namespace

XyEditor::XyEditor (AudioEngine& e, std::function<EffectSlot* (Song&)> resolver, std::function<float (int)> readoutOf,
                    std::optional<AutomationTarget> baseTarget)
    : engine (e), slotOf (std::move (resolver)), readout (std::move (readoutOf)), target (baseTarget)
{
    if (const auto* s = slot())
        kind = s->kind;
    axes = xy::axisCount (kind) > 0 ? xy::axisCount (kind) : 2;

    for (int a = 0; a < axes; ++a)
    {
        auto& b = axisButtons[(size_t) a];
        b.setButtonText (axisNames[a]);
        b.setClickingTogglesState (false);
        b.setColour (juce::TextButton::buttonOnColourId, theme::accent);
        b.onClick = [this, a] { showAxis (a); };
        ui::setControlHint (b, trArgs ("Show the {0} axis' settings (level, min, max, tension)", { axisNames[a] }), false, false);
        addAndMakeVisible (b);
    }

    auto makeKnob = [this] (const juce::String& label, const juce::String& hint, double defaultValue, int parameter)
    {
        ui::ValueSpec spec;
        spec.name = hint;
        spec.defaultValue = defaultValue;
        spec.dragPixels = 150.0;
        spec.toText = [k = kind, parameter] (double v) { return juce::String (xy::formatParam (k, parameter, (float) v)); };
        if (target)
        {
            auto t = *target;
            t.c = parameter;
            spec.target = t;
        }
        auto knob = std::make_unique<ctlui::Knob> (
            &engine, spec,
            [this, parameter]
            {
                const auto* s = slot();
                return s != nullptr && parameter < 192 ? (double) s->params[(size_t) parameter] : 0.0;
            },
            [this, parameter] (double v) { set (parameter, (float) v); });
        knob->label = label;
        addChildComponent (*knob);
        return knob;
    };

    static const struct
    {
        const char* label;
        const char* hint;
        double defaultValue;
    } rows[] = {
        { "Level", "{0} level: where the target goes", 0.5 },
        { "Min", "{0} minimum: the output at the pad's low edge", 0.0 },
        { "Max", "{0} maximum: the output at the pad's high edge", 1.0 },
        { "Tension", "{0} tension: bends the curve from the position to the output", 0.5 },
    };
    for (int a = 0; a < axes; ++a)
        for (int k = 0; k < 4; ++k)
            axisKnobs[(size_t) a][(size_t) k] = makeKnob (tr (rows[k].label), trArgs (rows[k].hint, { axisNames[a] }), rows[k].defaultValue, 4 * a + k);

    if (axes == 3)
    {
        for (int t = 0; t <= 12; ++t)
            if (t != 10) // "Smooth" is not offered
                curveBox.addItem (tr (xy::curveName (t)), t + 1);
        curveBox.onChange = [this]
        {
            const int id = curveBox.getSelectedId();
            if (id >= 1)
                set (selectedAxis + 14, (float) (id - 1) / 12.0f);
        };
        ui::setControlHint (curveBox, tr ("Curve: the shape from the position to the output (DR's point modes: single curve, stairs, wave...); the Tension knob bends it"), false, false);
        addAndMakeVisible (curveBox);
    }

    speedKnob = makeKnob (tr ("Speed"), tr ("Speed: how fast the target follows the goal"), 0.5, 4 * axes);
    accelKnob = makeKnob (tr ("Accel"), tr ("Acceleration: how quickly the target reaches its speed"), 0.5, 4 * axes + 1);
    speedKnob->setVisible (true);
    accelKnob->setVisible (true);

    showAxis (0);
    engine.addChangeListener (this);
    timerCallback();
    startTimerHz (30);
    setSize (axes == 3 ? 640 : 600, 380);
}

XyEditor::~XyEditor()
{
    engine.removeChangeListener (this);
}

const EffectSlot* XyEditor::slot() const
{
    return slotOf (const_cast<Song&> (engine.getSong()));
}

void XyEditor::set (int index, float value)
{
    edit ([index, v = std::clamp (value, 0.0f, 1.0f)] (EffectSlot& s) { s.params[(size_t) index] = v; });
}

void XyEditor::edit (std::function<void (EffectSlot&)> change)
{
    engine.edit ([resolver = slotOf, change = std::move (change)] (Song& song)
                 {
                     if (auto* s = resolver (song); s != nullptr && xy::axisCount (s->kind) > 0)
                         change (*s);
                 },
                 true);
}

void XyEditor::showCurveOf (int axis)
{
    if (axes != 3)
        return;
    const auto* s = slot();
    const float v = s != nullptr ? s->params[(size_t) (14 + axis)] : 0.0f;
    const int type = std::isfinite (v) ? std::clamp ((int) std::lround (v * 12.0f), 0, 12) : 0;
    curveBox.setSelectedId (type + 1, juce::dontSendNotification);
}

void XyEditor::showAxis (int axis)
{
    selectedAxis = std::clamp (axis, 0, axes - 1);
    for (int a = 0; a < axes; ++a)
    {
        axisButtons[(size_t) a].setToggleState (a == selectedAxis, juce::dontSendNotification);
        for (auto& knob : axisKnobs[(size_t) a])
            knob->setVisible (a == selectedAxis);
    }
    showCurveOf (selectedAxis);
    repaint();
}

void XyEditor::mouseDown (const juce::MouseEvent& e)
{
    const float mm = m();
    downAt = e.position;
    dragZ = axes == 3 && e.position.x >= mm - 38 && e.position.x < mm - 16 && e.position.y >= 40 && e.position.y < mm - 36;
    mouseDrag (e);
}

void XyEditor::mouseDrag (const juce::MouseEvent& e)
{
    const float mm = m(), P = mm - 60, L = P - 16;
    if (dragZ)
    {
        set (8, std::clamp ((mm - 42 - e.position.y) / (mm - 88), 0.0f, 1.0f));
        return;
    }
    if (! (downAt.x >= -16 && downAt.x < mm - 16 && downAt.y >= 10 && downAt.y < mm + 10))
        return;
    const float x = std::clamp ((e.position.x - 22) / L, 0.0f, 1.0f);
    const float y = std::clamp ((P + 32 - e.position.y) / L, 0.0f, 1.0f);
    edit ([x, y] (EffectSlot& s)
          {
              s.params[0] = x;
              s.params[4] = y;
          });
}

void XyEditor::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (axes != 3)
        return;
    const float mm = m();
    const auto p = e.position;
    const bool overPad = p.x >= 14 && p.x < mm - 46 && p.y >= 40 && p.y < mm - 20;
    const bool overBar = p.x >= mm - 38 && p.x < mm - 16 && p.y >= 40 && p.y < mm - 36;
    if (! overPad && ! overBar)
        return;
    const auto* s = slot();
    if (s != nullptr)
        set (8, std::clamp (s->params[8] + wheel.deltaY * 0.25f, 0.0f, 1.0f));
}

void XyEditor::timerCallback()
{
    std::array<float, 3> positions { 0.5f, 0.5f, 0.5f }, outputs {};
    if (readout && readout (7) > 0.5f)
        for (int a = 0; a < axes; ++a)
        {
            positions[(size_t) a] = readout (4 + a);
            outputs[(size_t) a] = readout (a);
        }
    else if (const auto* s = slot())
        for (int a = 0; a < axes; ++a)
        {
            positions[(size_t) a] = s->params[(size_t) (4 * a)];
            outputs[(size_t) a] = xy::axisOutput (kind, s->params.data(), a, positions[(size_t) a]);
        }
    if (positions != shownPositions || outputs != shownOutputs)
    {
        shownPositions = positions;
        shownOutputs = outputs;
        repaint();
    }
}

void XyEditor::changeListenerCallback (juce::ChangeBroadcaster*)
{
    showCurveOf (selectedAxis);
    repaint();
}

void XyEditor::paint (juce::Graphics& g)
{
    g.fillAll (theme::background);
    g.setColour (theme::text);
    g.setFont (juce::Font (15.0f, juce::Font::bold));
    g.drawFittedText (tr (axes == 3 ? "X-Y-Z Controller" : "X-Y Controller"), 14, 8, 260, 22, juce::Justification::centredLeft, 1);
    g.setColour (theme::textDim);
    g.setFont (11.0f);
    g.drawText (tr ("Link its outputs to any knob: right-click it > Link to internal controller"), 220, 8, getWidth() - 234, 22,
                juce::Justification::centredRight, true);
    const auto* s = slot();
    if (s == nullptr)
        return;

    const float mm = m(), P = mm - 60, L = P - 16;
    g.setColour (theme::boxFill);
    g.fillRoundedRectangle (14, 40, P, P, 6);
    for (int i = 1; i < 8; ++i)
    {
        g.setColour (i == 4 ? theme::gridBar : theme::gridBeat);
        const float at = 14 + P * (float) i / 8.0f;
        g.drawVerticalLine ((int) at, 42, P + 38);
        g.drawHorizontalLine ((int) (40 + P * (float) i / 8.0f), 16, P + 12);
    }
    auto toPad = [&] (float x, float y) { return juce::Point<float> (22 + x * L, 32 + P - y * L); };

    const auto goal = toPad (s->params[0], s->params[4]);
    g.setColour (theme::textDim.withAlpha (0.8f));
    g.drawEllipse (juce::Rectangle<float> (22, 22).withCentre (goal), 1.4f);
    g.drawLine (goal.x - 15, goal.y, goal.x + 15, goal.y, 1.0f);
    g.drawLine (goal.x, goal.y - 15, goal.x, goal.y + 15, 1.0f);

    const float z = axes == 3 ? shownPositions[2] : 0.5f;
    const float d = 14 * z + 10;
    const auto point = toPad (shownPositions[0], shownPositions[1]);
    g.setColour (theme::accent.withAlpha (0.25f));
    g.fillEllipse (juce::Rectangle<float> (d + 12, d + 12).withCentre (point));
    g.setColour (theme::accent);
    g.fillEllipse (juce::Rectangle<float> (d, d).withCentre (point));

    if (axes == 3)
    {
        g.setColour (theme::boxFill);
        g.fillRoundedRectangle (mm - 38, 40, 22, mm - 76, 4);
        const float h = shownPositions[2] * (mm - 88);
        g.setColour (theme::accent.withAlpha (0.7f));
        g.fillRoundedRectangle (mm - 33, mm - 42 - h, 12, h, 3);
        g.setColour (theme::text);
        g.fillRoundedRectangle (mm - 36, mm - 42 - s->params[8] * (mm - 88) - 2, 18, 4, 2);
        g.setFont (12.0f);
        g.drawText ("Z", juce::Rectangle<float> (mm - 38, mm - 34, 22, 14), juce::Justification::centred);
    }

    const float x0 = (axes == 3 ? mm + 44 : mm + 14) - 46;
    const float W = std::min ((float) getWidth() - x0, 262.0f) - 14;
    g.setColour (theme::boxFill);
    g.fillRoundedRectangle (x0, 154, W, 70, 4);
    juce::Path curve;
    const int steps = axes == 3 ? std::max (1, (int) (W - 8)) : 48;
    for (int i = 0; i <= steps; ++i)
    {
        const float pos = (float) i / (float) steps;
        const float y = 220 - 62 * xy::axisOutput (kind, s->params.data(), selectedAxis, pos);
        const float x = x0 + 4 + pos * (W - 8);
        i == 0 ? curve.startNewSubPath (x, y) : curve.lineTo (x, y);
    }
    g.setColour (theme::accentBright);
    g.strokePath (curve, juce::PathStrokeType (1.6f));
    const float sp = shownPositions[(size_t) selectedAxis];
    g.fillEllipse (juce::Rectangle<float> (6, 6).withCentre ({ x0 + 4 + sp * (W - 8), 220 - 62 * xy::axisOutput (kind, s->params.data(), selectedAxis, sp) }));

    g.setFont (12.0f);
    const float cell = W / (float) axes;
    for (int a = 0; a < axes; ++a)
    {
        g.setColour (a == selectedAxis ? theme::text : theme::textDim);
        g.drawText (juce::String (axisNames[a]) + " " + juce::String (shownOutputs[(size_t) a], 3),
                    juce::Rectangle<float> (x0 + cell * (float) a, 228, cell, 18), juce::Justification::centred);
    }
}

void XyEditor::resized()
{
    const float mm = m();
    auto area = getLocalBounds().reduced (14).withTrimmedTop (32);
    auto column = area.withTrimmedLeft ((int) ((axes == 3 ? mm + 44 : mm + 14) - 60));
    auto row = column.removeFromTop (std::min (column.getHeight(), 26));
    if (axes == 3)
        curveBox.setBounds (row.removeFromRight (std::min (column.getWidth(), 280) - 130).reduced (0, 2));
    for (int a = 0; a < axes; ++a)
        axisButtons[(size_t) a].setBounds (row.removeFromLeft (40).reduced (2, 0));
    column.removeFromTop (8);
    auto knobs = column.removeFromTop (72);
    const int w = std::min (column.getWidth() / 4, 62);
    for (int k = 0; k < 4; ++k)
    {
        const auto place = knobs.removeFromLeft (w);
        for (int a = 0; a < axes; ++a)
            axisKnobs[(size_t) a][(size_t) k]->setBounds (place);
    }
    column.removeFromTop (std::min (100, std::max (0, column.getHeight() - 72)));
    auto lower = column.removeFromTop (72);
    speedKnob->setBounds (lower.removeFromLeft (62));
    accelKnob->setBounds (lower.removeFromLeft (62));
}

std::unique_ptr<juce::Component> makeXyEditorForSlot (AudioEngine& engine, int insert, int slot)
{
    auto resolver = [insert, slot] (Song& song) -> EffectSlot*
    {
        if (insert < 0 || insert >= (int) song.mixer.size() || slot < 0 || slot >= (int) song.mixer[(size_t) insert].effects.size())
            return nullptr;
        return &song.mixer[(size_t) insert].effects[(size_t) slot];
    };
    auto readoutOf = [&engine, insert, slot] (int index)
    {
        const auto fx = engine.slotEffect (insert, slot);
        return fx != nullptr ? fx->readout (index) : 0.0f;
    };
    AutomationTarget target;
    target.type = AutomationTarget::effectParam;
    target.a = insert;
    target.b = slot;
    return std::make_unique<XyEditor> (engine, resolver, readoutOf, target);
}
} // namespace kelv
