// The value controls of the effects panel: slot parameters, slot mix and the insert EQ.
#include "ui/mixer/EffectsPanel.h"

#include "app/Translation.h"
#include "engine/AudioEngine.h"
#include "fx/EffectDescriptors.h"
#include "fx/EffectKind.h"
#include "fx/ParamText.h"
#include "model/Song.h"
#include "ui/hints/HintBar.h"
#include "ui/widgets/ValueTip.h"
#include "ui/workspace/ValueText.h"

#include <algorithm>
#include <cmath>

namespace kelv
{
namespace effectspanel
{
float eqStoredValue (int part, double position)
{
    const double v = std::clamp (position, 0.0, 1.0);
    if (part == 0)
        return (float) (std::round ((36.0 * v - 18.0) * 10.0) / 10.0);
    if (part == 1)
        return (float) std::round (10.0 * std::pow (1600.0, v));
    return (float) v;
}

double eqPosition (int part, float stored)
{
    if (part == 0)
        return ((double) stored + 18.0) / 36.0;
    if (part == 1)
        return stored > 0.0f ? std::log ((double) stored / 10.0) / std::log (1600.0) : 0.0;
    return stored;
}

juce::String eqValueText (int part, double position)
{
    const float stored = eqStoredValue (part, position);
    if (part == 0)
        return juce::String (stored, 1) + " dB";
    if (part == 1)
        return stored >= 1000.0f ? juce::String (stored / 1000.0f, 2) + " kHz" : juce::String ((int) stored) + " Hz";
    return juce::String (stored, 2);
}
} // namespace effectspanel

namespace
{
const char* const bandNames[] = { "Low shelf", "Peak", "High shelf" };
const char* const eqPartNames[] = { "level", "frequency", "width" };
const Insert defaultInsert {};
} // namespace

bool EffectsPanel::isValidInsert() const
{
    return insertIndex >= 0 && insertIndex < (int) engine.getSong().mixer.size();
}

ui::ValueSpec EffectsPanel::specFor (int code, int slot) const
{
    ui::ValueSpec spec;
    const auto& song = engine.getSong();
    const juce::String insertName = isValidInsert() ? juce::String::fromUTF8 (song.mixer[(size_t) insertIndex].name.c_str()) : juce::String();
    if (isEqCode (code))
    {
        const int band = (-100 - code) / 3, part = (-100 - code) % 3;
        spec.name = insertName + " - " + trArgs ("EQ band {0} ({1})", { juce::String (band + 1), tr (bandNames[band]) }) + " " + tr (eqPartNames[part]);
        spec.defaultValue = effectspanel::eqPosition (part, defaultInsert.eq[(size_t) (3 * part + band)]);
        spec.toText = [part] (double v) { return effectspanel::eqValueText (part, v); };
        spec.fromText = ui::inverseOf (spec.toText, 0.0, 1.0);
        return spec;
    }
    const auto* effects = selectedEffects();
    if (effects == nullptr || slot < 0 || slot >= (int) effects->size())
        return spec;
    const auto& s = (*effects)[(size_t) slot];
    const auto& descriptor = describeNativeEffect ((EffectKind) s.kind);
    const auto effectName = juce::String::fromUTF8 (descriptor.name != nullptr ? descriptor.name : "");
    AutomationTarget target;
    target.a = insertIndex;
    target.b = slot;
    if (code == mixControl)
    {
        spec = ui::percentSpec (insertName + " - " + effectName + " - " + tr ("Mix"), 1.0);
        target.type = AutomationTarget::effectMix;
        spec.target = target;
        return spec;
    }
    if (code < 0 || code >= (int) descriptor.params.size())
        return spec;
    const auto& param = descriptor.params[(size_t) code];
    spec.name = insertName + " - " + effectName + " - " + juce::String::fromUTF8 (param.name != nullptr ? param.name : "");
    spec.defaultValue = param.defaultValue;
    spec.toText = [kind = (EffectKind) s.kind, code, params = s.params, tempo = song.bpm] (double v) {
        return juce::String::fromUTF8 (formatEffectParam (kind, (std::uint32_t) code, (float) v, tempo, params.data()).c_str());
    };
    spec.fromText = ui::inverseOf (spec.toText, 0.0, 1.0);
    target.type = AutomationTarget::effectParam;
    target.c = code;
    spec.target = target;
    return spec;
}

double EffectsPanel::valueFor (int code, int slot) const
{
    if (! isValidInsert())
        return 0.0;
    if (isEqCode (code))
    {
        const int band = (-100 - code) / 3, part = (-100 - code) % 3;
        return effectspanel::eqPosition (part, engine.getSong().mixer[(size_t) insertIndex].eq[(size_t) (3 * part + band)]);
    }
    const auto* effects = selectedEffects();
    if (effects == nullptr || slot < 0 || slot >= (int) effects->size())
        return 0.0;
    const auto& s = (*effects)[(size_t) slot];
    if (code == mixControl)
        return s.mix;
    if (code >= 0 && code < EffectSlot::numParams)
        return s.params[(size_t) code];
    return 0.0;
}

void EffectsPanel::setValue (int code, int slot, double value)
{
    if (! isValidInsert())
        return;
    const int insert = insertIndex;
    if (isEqCode (code))
    {
        const int band = (-100 - code) / 3, part = (-100 - code) % 3;
        const float stored = effectspanel::eqStoredValue (part, value);
        engine.edit ([insert, at = (size_t) (3 * part + band), stored] (Song& s) {
            if (insert < (int) s.mixer.size())
                s.mixer[(size_t) insert].eq[at] = stored;
        }, true);
        return;
    }
    const auto* effects = selectedEffects();
    if (effects == nullptr || slot < 0 || slot >= (int) effects->size() || (code != mixControl && (code < 0 || code >= EffectSlot::numParams)))
        return;
    engine.edit ([insert, slot, code, v = (float) value] (Song& s) {
        if (insert >= (int) s.mixer.size() || slot >= (int) s.mixer[(size_t) insert].effects.size())
            return;
        auto& target = s.mixer[(size_t) insert].effects[(size_t) slot];
        if (code == mixControl)
            target.mix = v;
        else
            target.params[(size_t) code] = v;
    }, true);
}

juce::Rectangle<int> EffectsPanel::controlAnchor (int code, int slot) const
{
    if (code == mixControl)
        return mixKnobBounds (std::max (rowOfSlot (slot), 0));
    if (code >= 0)
    {
        const auto cell = paramCellBounds (code);
        return cell.withHeight (cell.getHeight() < 60 ? 30 : std::min (cell.getHeight(), 74) - 30);
    }
    return {};
}

void EffectsPanel::showValueFeedback (int code, int slot, bool flash)
{
    if (! isEqCode (code))
    {
        const auto* effects = selectedEffects();
        if (effects == nullptr || slot < 0 || slot >= (int) effects->size())
            return;
    }
    else if (! isValidInsert())
        return;
    const auto spec = specFor (code, slot);
    const double value = valueFor (code, slot);
    ui::setTransientHint (ui::valueHint (spec, value, ui::knobHint()), 1200);
    if (! isShowing())
        return;
    const auto text = ui::formatValue (spec, value);
    if (flash)
        ui::flashValueTip (*this, controlAnchor (code, slot), text);
    else
        ui::showValueTip (*this, controlAnchor (code, slot), text);
}
} // namespace kelv
