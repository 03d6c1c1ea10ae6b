#include "ui/soundfont/SoundFontControls.h"

#include "app/Translation.h"
#include "engine/AudioEngine.h"
#include "instruments/soundfont/SoundFontParams.h"
#include "model/Song.h"
#include "ui/theme/Palette.h"
#include "ui/theme/SkinPaint.h"
#include "ui/widgets/ValueTip.h"
#include "ui/workspace/ValueText.h"

#include <algorithm>

namespace kelv::sf
{
namespace
{
constexpr int soundFontArt = 31;

juce::String channelNameOf (AudioEngine& engine, const SfTarget& target)
{
    const auto* c = soundFontChannel (engine, target);
    return c != nullptr && ! c->name.empty() ? juce::String::fromUTF8 (c->name.c_str()) : juce::String ("Tavlen Soundfont");
}

juce::Colour paletteColour (int index) { return theme::paletteSnapshot()[(size_t) index]; }
} // namespace

const ChannelDef* soundFontChannel (AudioEngine& engine, const SfTarget& target)
{
    if (! target.channel)
        return nullptr;
    auto* c = target.channel (const_cast<Song&> (engine.getSong()));
    return c != nullptr && c->instrument == 42 ? c : nullptr;
}

float currentParam (AudioEngine& engine, const SfTarget& target, int param)
{
    const auto* c = soundFontChannel (engine, target);
    if (c == nullptr)
        return paramSpec (param).defaultValue;
    return cleanParams (c->modelParams)[(size_t) std::clamp (param, 0, numParams - 1)];
}

juce::String controlValueText (int param, float value)
{
    if (param == 26)
        return trArgs ("{0} voices", { juce::String ((int) value) });
    if ((param == 5 || param == 9) && value >= 1.0f)
        return trArgs ("Insert {0}", { juce::String ((int) value) });
    return tr (paramText (param, value).c_str());
}

ui::ValueSpec specFor (const SfTarget& target, int param, const juce::String& channelName)
{
    const auto& row = paramSpec (param);
    ui::ValueSpec spec;
    spec.name = channelName + " - " + tr (row.label);
    spec.min = row.min;
    spec.max = row.max;
    spec.defaultValue = row.defaultValue;
    spec.interval = row.integer ? 1.0 : 0.0;
    spec.dragPixels = row.integer ? std::clamp ((row.max - row.min) * 6.0, 60.0, 300.0) : 150.0;
    spec.wheelStep = 0.0;
    spec.toText = [param] (double v) { return controlValueText (param, (float) v); };
    spec.fromText = ui::inverseOf (spec.toText, spec.min, spec.max);
    if (target.rackIndex >= 0 && param != 0 && param != 1 && param != 5 && param != 9)
    {
        AutomationTarget t;
        t.type = AutomationTarget::channelParam;
        t.a = target.rackIndex;
        t.b = 0;
        t.c = param;
        spec.target = t;
    }
    return spec;
}

void setParam (AudioEngine& engine, const SfTarget& target, int param, float value)
{
    editTarget (engine, target, [param, value] (ChannelDef& c)
    {
        auto values = cleanParams (c.modelParams);
        values[(size_t) std::clamp (param, 0, numParams - 1)] = value;
        c.modelParams = std::move (values);
    });
}

SfKnob::SfKnob (AudioEngine& e, SfTarget t, int p, juce::String l) : engine (e), target (std::move (t)), param (p), label (std::move (l))
{
    setRepaintsOnMouseActivity (true);
}

ui::ValueSpec SfKnob::spec() const { return specFor (target, param, channelNameOf (engine, target)); }

void SfKnob::change (double value)
{
    setParam (engine, target, param, (float) value);
    repaint();
}

void SfKnob::mouseDown (const juce::MouseEvent& e)
{
    const auto s = spec();
    const double value = currentParam (engine, target, param);
    if (e.mods.isRightButtonDown())
    {
        juce::Component::SafePointer<SfKnob> self (this);
        ui::showValueMenu (*this, &engine, s, value, [self] (double v) { if (self != nullptr) self->change (v); });
        return;
    }
    if (ui::isResetClick (e))
    {
        change (s.defaultValue);
        return;
    }
    drag.begin (e, value);
}

void SfKnob::mouseDrag (const juce::MouseEvent& e)
{
    if (! drag.active)
        return;
    const auto s = spec();
    change (drag.update (e, s));
    s.touch();
    ui::showValueTip (*this, getLocalBounds(), ui::formatValue (s, currentParam (engine, target, param)));
}

void SfKnob::mouseUp (const juce::MouseEvent&)
{
    drag.active = false;
    ui::hideValueTip();
}

void SfKnob::mouseDoubleClick (const juce::MouseEvent&) { change (spec().defaultValue); }

void SfKnob::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    const auto s = spec();
    if (const auto v = ui::wheelValue (currentParam (engine, target, param), e, wheel, s))
    {
        change (*v);
        ui::flashValueTip (*this, getLocalBounds(), ui::formatValue (s, currentParam (engine, target, param)));
    }
}

ui::Hint SfKnob::getHint (juce::Point<int>) { return ui::valueHint (spec(), currentParam (engine, target, param), ui::knobHint()); }

void SfKnob::paint (juce::Graphics& g)
{
    const skin::ScopedArt art (soundFontArt);
    const auto s = spec();
    const float value = currentParam (engine, target, param);
    const auto area = getLocalBounds().toFloat();
    const float h = area.getHeight(), w = area.getWidth();
    const float lh = std::min (h, 13.0f);
    const float vh = std::min (h - lh, 12.0f);
    const float a = h - lh - vh;
    const float d = std::min (a, w);
    skin::KnobState state;
    state.value = (float) std::clamp ((value - s.min) / std::max (s.max - s.min, 1e-9), 0.0, 1.0);
    state.bipolar = param == 15 && value > 0.0f;
    state.colour = art.accent();
    state.hover = isMouseOver() ? 1.0f : 0.0f;
    state.active = drag.active;
    skin::knob (g, juce::Rectangle<float> (d, d).withCentre ({ area.getCentreX(), area.getY() + a / 2.0f }), state);
    g.setColour (skin::textColour (isMouseButtonDown()));
    g.setFont (10.0f);
    g.drawFittedText (ui::formatValue (s, value), juce::Rectangle<float> (area.getX(), area.getY() + a, w, vh).toNearestInt(),
                      juce::Justification::centred, 1, 0.7f);
    g.setColour (skin::labelColour());
    g.setFont (juce::Font (9.5f, juce::Font::bold));
    g.drawFittedText (upperCaseText (label), juce::Rectangle<float> (area.getX(), area.getBottom() - lh, w, lh).toNearestInt(),
                      juce::Justification::centred, 1, 0.7f);
}

SfToggle::SfToggle (AudioEngine& e, SfTarget t, int p, juce::String l, const juce::String& tooltip)
    : engine (e), target (std::move (t)), param (p), label (std::move (l))
{
    setTooltip (tooltip);
    setRepaintsOnMouseActivity (true);
}

void SfToggle::mouseDown (const juce::MouseEvent&)
{
    setParam (engine, target, param, currentParam (engine, target, param) >= 0.5f ? 0.0f : 1.0f);
    repaint();
}

void SfToggle::paint (juce::Graphics& g)
{
    const skin::ScopedArt art (soundFontArt);
    const bool on = currentParam (engine, target, param) >= 0.5f;
    const auto area = getLocalBounds().toFloat();
    const float w = area.getWidth(), h = area.getHeight();
    const float sw = std::min (w, 26.0f);
    skin::toggle (g, { area.getX() + (sw - 24.0f) / 2.0f, area.getY() + (h - 13.0f) / 2.0f, 24.0f, 13.0f }, on, art.accent(), true);
    const float gap = std::min (w - sw, 5.0f);
    g.setColour (paletteColour (on ? 9 : 10));
    g.setFont (11.0f);
    g.drawFittedText (label, juce::Rectangle<float> (area.getX() + sw + gap, area.getY(), std::max (w - sw - gap, 0.0f), h).toNearestInt(),
                      juce::Justification::centredLeft, 1, 0.7f);
}

SfChoice::SfChoice (AudioEngine& e, SfTarget t, int p, juce::String l, MenuProvider provider)
    : engine (e), target (std::move (t)), param (p), label (std::move (l)), menuProvider (std::move (provider))
{
    setRepaintsOnMouseActivity (true);
}

juce::PopupMenu SfChoice::makeMenu()
{
    juce::Component::SafePointer<SfChoice> self (this);
    const auto apply = [self] (int value)
    {
        if (self == nullptr)
            return;
        setParam (self->engine, self->target, self->param, (float) value);
        self->repaint();
    };
    if (menuProvider)
        return menuProvider (apply);
    juce::PopupMenu menu;
    const auto& row = paramSpec (param);
    const int current = (int) currentParam (engine, target, param);
    for (int i = (int) row.min; i <= (int) row.max; ++i)
        menu.addItem (controlValueText (param, (float) i), true, i == current, [apply, i] { apply (i); });
    return menu;
}

void SfChoice::mouseDown (const juce::MouseEvent&)
{
    makeMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this));
}

void SfChoice::paint (juce::Graphics& g)
{
    const skin::ScopedArt art (soundFontArt);
    const auto area = getLocalBounds().toFloat();
    const float w = area.getWidth(), h = area.getHeight();
    const float lh = std::min (h, 12.0f);
    g.setColour (skin::labelColour());
    g.setFont (juce::Font (9.5f, juce::Font::bold));
    g.drawFittedText (upperCaseText (label), juce::Rectangle<float> (area.getX(), area.getY(), w, lh).toNearestInt(),
                      juce::Justification::centredLeft, 1, 0.7f);
    skin::buttonFace (g, { area.getX(), area.getY() + lh + 1.0f, std::max (w, 0.0f), std::max (h - lh - 2.0f, 0.0f) }, isMouseOver(), 6.0f);
    g.setColour (paletteColour (9));
    g.setFont (11.0f);
    g.drawFittedText (controlValueText (param, currentParam (engine, target, param)) + juce::String::fromUTF8 ("  \xe2\x96\xbe"),
                      juce::Rectangle<float> (area.getX() + 6.0f, area.getY() + lh, std::max (w - 12.0f, 0.0f), std::max (h - lh, 0.0f)).toNearestInt(),
                      juce::Justification::centredLeft, 1, 0.7f);
}
} // namespace kelv::sf
