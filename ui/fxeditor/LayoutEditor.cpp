#include "ui/fxeditor/LayoutEditor.h"

#include "app/Translation.h"
#include "engine/AudioEngine.h"
#include "engine/DoRodiveAccess.h"
#include "engine/ChannelDeckProcessor.h"
#include "engine/rack/RenderRecords.h"
#include "fx/EffectDescriptors.h"
#include "fx/ParamText.h"
#include "fx/zavovar/ZavovarEffect.h"
#include "fx/zavovar/ZavovarStateParams.h"
#include "model/Song.h"
#include "presets/hints/ModeDescriptions.h"
#include "presets/hints/ParamHints.h"
#include "ui/fxeditor/StateParamTable.h"
#include "ui/layouts/LayoutCatalogue.h"
#include "ui/theme/ControlDrawing.h"
#include "ui/theme/Theme.h"

#include <algorithm>
#include <cmath>

namespace kelv
{
namespace
{
    using Kind = LayoutControl::Kind;

    /** The band colours of the equaliser views, by band number. */
    juce::Colour bandColour (int band)
    {
        static const juce::Colour colours[] = { juce::Colour (0xffe0a33a), juce::Colour (0xff5fc27e), juce::Colour (0xff5b9be6),
                                                juce::Colour (0xffc77ddb), juce::Colour (0xffe2665f), juce::Colour (0xff4fc4c4),
                                                juce::Colour (0xffd9cf5a), juce::Colour (0xff9a8cf0) };
        return colours[(size_t) std::max (0, band) % std::size (colours)];
    }

    bool isFlag (const LayoutControl& c, std::uint16_t flag) { return (c.flags & flag) != 0; }

    bool reactsToMouse (const LayoutControl& c) { return c.kind != Kind::Section && c.kind != Kind::Text; }

    bool stacked (const LayoutControl& c) { return c.h > 1.2f * c.w; }

    juce::String caption (const char* label) { return label != nullptr ? tr (label).toUpperCase() : juce::String(); }

    bool isOwnKind (int kind)
    {
        const auto& own = ownEffectKinds();
        return kind == (int) EffectKind::kelvTune || std::find (own.begin(), own.end(), (std::uint8_t) kind) != own.end();
    }
} // namespace

LayoutEditor::LayoutEditor (AudioEngine& e, int insertIndex, int slotIndex, int slotKind, float editorScale, int requestedPage)
    : engine (e), insert (insertIndex), slot (slotIndex), kind (slotKind), scale (editorScale), header (e, insertIndex, slotIndex),
      drPresets (pluginheader::drPresetsOf (header, doRodiveAccess()))
{
    layout = &getLayout ((std::uint8_t) kind);
    const auto* s = watched();
    if (kind == (int) EffectKind::ember)
    {
        adjusted = *layout;
        adjusted.height = 380;
        layout = &adjusted;
    }
    if (kind == (int) EffectKind::zavovar && s != nullptr)
        if (const auto state = zavovarfx::decodeSlotState (s->state); state && state->mode == 1)
            layout = &vadezizavovorLayout();
    if (s != nullptr)
        page = openingPage (kind, requestedPage, *s);
    hasStrip = isOwnKind (kind);
    bool live = false;
    for (const auto& c : layout->controls)
        if (c.kind == Kind::Display && dynui::isLiveDisplay (c.display))
        {
            live = true;
            hasHistory = hasHistory || juce::String (c.display) == "grhistory";
        }
    if (live)
        startTimerHz (30);
    const auto nameWidth = juce::Font (14.0f).getStringWidthFloat (describeNativeEffect ((EffectKind) kind).name) + 60.0f;
    setSize (std::max ((int) std::ceil ((float) layout->width * scale), (int) nameWidth),
             headerHeight + (int) std::ceil ((float) layout->height * scale) + (hasStrip ? stripHeight : 0));
}

float LayoutEditor::liveReadout (int index) const
{
    auto* processor = engine.getRackProcessor();
    auto* meters = processor != nullptr ? processor->meters() : nullptr;
    const int flat = insert * 10 + slot;
    if (meters == nullptr || index < 0 || index >= 8 || flat < 0 || flat >= RenderMeters::maxSlots)
        return 0.0f;
    return meters->readouts[flat][index];
}

void LayoutEditor::timerCallback()
{
    if (hasHistory && engine.getRackProcessor() != nullptr)
        dynui::pushHistory (history, liveReadout (0), liveReadout (2), liveReadout (3));
    repaint();
}

int LayoutEditor::openingPage (int kind, int requestedPage, const EffectSlot& s)
{
    if (requestedPage != 0)
        return requestedPage;
    switch ((EffectKind) kind)
    {
        case EffectKind::diraRizi: return s.params[53] >= 0.5f ? 1 : 0;
        case EffectKind::rozo: return 3;
        case EffectKind::zavovar: return zavovarfx::selectedBand (s.state);
        default: return 0;
    }
}

const EffectSlot* LayoutEditor::watched() const
{
    const auto& song = engine.getSong();
    if (insert < 0 || insert >= (int) song.mixer.size() || slot < 0 || slot >= (int) song.mixer[(size_t) insert].effects.size())
        return nullptr;
    const auto& s = song.mixer[(size_t) insert].effects[(size_t) slot];
    return s.kind == kind ? &s : nullptr;
}

void LayoutEditor::setPage (int newPage)
{
    page = newPage;
    repaint();
}

int LayoutEditor::paramIndex (const char* name) const
{
    return name != nullptr && *name != 0 ? findParamIndex ((std::uint8_t) kind, name) : -1;
}

int LayoutEditor::descriptorCount() const
{
    return (int) describeNativeEffect ((EffectKind) kind).params.size();
}

juce::Rectangle<float> LayoutEditor::controlArea (const LayoutControl& c) const
{
    return { c.x * scale, c.y * scale + (float) headerHeight, c.w * scale, c.h * scale };
}

float LayoutEditor::valueOf (const LayoutControl& c) const
{
    const auto* s = watched();
    if (s == nullptr)
        return 0.0f;
    return layoutParamValue ((std::uint8_t) kind, c.param, s->params.data(), s->state);
}

int LayoutEditor::controlAt (juce::Point<float> position) const
{
    const auto* s = watched();
    if (s == nullptr)
        return -1;
    for (int i = (int) layout->controls.size(); --i >= 0;)
    {
        const auto& c = layout->controls[(size_t) i];
        if (reactsToMouse (c) && controlArea (c).contains (position)
            && isControlVisible ((std::uint8_t) kind, c, page, s->params.data(), s->state))
            return i;
    }
    return -1;
}

void LayoutEditor::setParam (const char* name, float value)
{
    const int index = paramIndex (name);
    if (index < 0)
        return;
    value = juce::jlimit (0.0f, 1.0f, value);
    header.recordUndoStep();
    if (index < descriptorCount())
    {
        engine.edit ([i = insert, sl = slot, k = kind, index, value] (Song& song) {
            if (i < (int) song.mixer.size() && sl < (int) song.mixer[(size_t) i].effects.size()
                && song.mixer[(size_t) i].effects[(size_t) sl].kind == k)
                song.mixer[(size_t) i].effects[(size_t) sl].params[(size_t) index] = value;
        }, true);
    }
    else if (kind == (int) EffectKind::zavovar)
    {
        const auto stateIndex = (unsigned) (index - descriptorCount());
        const auto& p = zavovarfx::stateParams()[stateIndex];
        const int stored = (int) std::lround (p.min + value * (float) (p.max - p.min));
        engine.edit ([i = insert, sl = slot, k = kind, stateIndex, stored] (Song& song) {
            if (i < (int) song.mixer.size() && sl < (int) song.mixer[(size_t) i].effects.size())
            {
                auto& target = song.mixer[(size_t) i].effects[(size_t) sl];
                if (target.kind == k)
                    target.state = zavovarfx::setStateParam (target.state, stateIndex, stored);
            }
        }, true);
    }
    repaint();
}

void LayoutEditor::setValue (const LayoutControl& c, float value)
{
    if (c.steps > 0 && c.steps <= 1000)
        value = std::round (value * (float) c.steps) / (float) c.steps;
    setParam (c.param, value);
}

juce::String LayoutEditor::valueText (const LayoutControl& c) const
{
    const auto* s = watched();
    const int index = paramIndex (c.param);
    if (s == nullptr || index < 0)
        return {};
    if (index < descriptorCount())
        return juce::String::fromUTF8 (
            formatEffectParam ((EffectKind) kind, (std::uint32_t) index, s->params[(size_t) index], engine.getSong().bpm, s->params.data()).c_str());
    if (kind == (int) EffectKind::zavovar)
        if (const auto v = zavovarfx::stateParam (s->state, (unsigned) (index - descriptorCount())))
            return juce::String::fromUTF8 (zavovarfx::stateParamText ((unsigned) (index - descriptorCount()), *v).c_str());
    return juce::String (juce::roundToInt (valueOf (c) * 100.0f)) + "%";
}

ui::ValueSpec LayoutEditor::specFor (const LayoutControl& c) const
{
    ui::ValueSpec spec;
    const int index = paramIndex (c.param);
    const auto& descriptor = describeNativeEffect ((EffectKind) kind);
    const auto& song = engine.getSong();
    const auto insertName = insert < (int) song.mixer.size() ? juce::String::fromUTF8 (song.mixer[(size_t) insert].name.c_str()) : juce::String();
    spec.name = insertName + " - " + juce::String::fromUTF8 (descriptor.name) + " - " + juce::String::fromUTF8 (c.param != nullptr ? c.param : "");
    if (index >= 0 && index < (int) descriptor.params.size())
    {
        spec.defaultValue = descriptor.params[(size_t) index].defaultValue;
        AutomationTarget target;
        target.type = AutomationTarget::effectParam;
        target.a = insert;
        target.b = slot;
        target.c = index;
        spec.target = target;
    }
    const bool slider = c.kind == Kind::HSlider || c.kind == Kind::VSlider;
    spec.dragPixels = slider ? std::max (60.0, (double) ((c.kind == Kind::HSlider ? c.w : c.h) * scale)) : 180.0;
    if (c.steps > 0)
        spec.interval = 1.0 / c.steps;
    spec.toText = [this, param = c.param] (double v) {
        LayoutControl probe;
        probe.param = param;
        const int i = paramIndex (param);
        const auto* s = watched();
        if (s != nullptr && i >= 0 && i < descriptorCount())
            return juce::String::fromUTF8 (formatEffectParam ((EffectKind) kind, (std::uint32_t) i, (float) v, engine.getSong().bpm, s->params.data()).c_str());
        return valueText (probe);
    };
    return spec;
}

juce::Rectangle<float> LayoutEditor::optionsButton() const
{
    return { (float) getWidth() - 30.0f, 3.0f, 26.0f, 20.0f };
}

juce::Rectangle<float> LayoutEditor::layoutHeader()
{
    const auto title = juce::String::fromUTF8 (layout == &vadezizavovorLayout() ? "Vadezizavovor" : describeNativeEffect ((EffectKind) kind).name);
    const float titleWidth = juce::Font (14.0f, juce::Font::bold).getStringWidthFloat (title) + 66.0f;
    return header.layout ({ 0.0f, 0.0f, optionsButton().getX(), (float) headerHeight }, true, titleWidth);
}

juce::StringArray LayoutEditor::optionsMenuItems() const
{
    juce::StringArray items { "Reset to defaults", "" };
    for (const char* name : layout->optionToggles)
        if (paramIndex (name) >= 0)
            items.add (name);
    items.add ("");
    items.add ("Bypass");
    return items;
}

void LayoutEditor::showOptionsMenu()
{
    const auto* s = watched();
    if (s == nullptr)
        return;
    juce::PopupMenu menu;
    menu.addItem (1, tr ("Reset to defaults"));
    menu.addSeparator();
    int id = 100;
    for (const char* name : layout->optionToggles)
        if (const int index = paramIndex (name); index >= 0 && index < descriptorCount())
            menu.addItem (id++, name, true, s->params[(size_t) index] >= 0.5f);
    menu.addSeparator();
    menu.addItem (2, tr ("Bypass"), true, ! s->on);
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this), [safe = juce::Component::SafePointer<LayoutEditor> (this)] (int chosen) {
        if (safe == nullptr || chosen == 0)
            return;
        auto& self = *safe;
        const auto* now = self.watched();
        if (now == nullptr)
            return;
        if (chosen >= 100)
        {
            int n = 100;
            for (const char* name : self.layout->optionToggles)
                if (const int index = self.paramIndex (name); index >= 0 && index < self.descriptorCount() && n++ == chosen)
                    return self.setParam (name, now->params[(size_t) index] >= 0.5f ? 0.0f : 1.0f);
            return;
        }
        self.header.recordUndoStep();
        self.engine.edit ([i = self.insert, sl = self.slot, k = self.kind, chosen] (Song& song) {
            if (i >= (int) song.mixer.size() || sl >= (int) song.mixer[(size_t) i].effects.size())
                return;
            auto& target = song.mixer[(size_t) i].effects[(size_t) sl];
            if (target.kind != k)
                return;
            if (chosen == 2)
                target.on = ! target.on;
            else
            {
                const auto& params = describeNativeEffect ((EffectKind) k).params;
                for (size_t p = 0; p < params.size() && p < target.params.size(); ++p)
                    target.params[p] = params[p].defaultValue;
            }
        }, true);
        self.repaint();
    });
}

int LayoutEditor::optionUnder (const LayoutControl& c, juce::Point<float> position) const
{
    const int n = (int) c.optionTexts().size();
    if (n == 0)
        return -1;
    const auto r = controlArea (c);
    if (c.kind == Kind::OptionList && c.columns > 0)
    {
        const int rows = (n + c.columns - 1) / c.columns;
        const int col = juce::jlimit (0, c.columns - 1, (int) ((position.x - r.getX()) / r.getWidth() * (float) c.columns));
        const int row = juce::jlimit (0, rows - 1, (int) ((position.y - r.getY()) / r.getHeight() * (float) rows));
        return std::min (n - 1, row * c.columns + col);
    }
    const bool vertical = c.kind == Kind::OptionList || stacked (c);
    const float t = vertical ? (position.y - r.getY()) / r.getHeight() : (position.x - r.getX()) / r.getWidth();
    return juce::jlimit (0, n - 1, (int) (t * (float) n));
}

void LayoutEditor::mouseDown (const juce::MouseEvent& e)
{
    if (optionsButton().contains (e.position))
        return showOptionsMenu();
    layoutHeader();
    if (const auto part = header.partAt (e.position); part != pluginheader::Part::none)
        return header.click (part, *this, &drPresets);
    const int index = controlAt (e.position);
    if (index < 0)
        return;
    const auto& c = layout->controls[(size_t) index];
    const float value = valueOf (c);
    if (e.mods.isPopupMenu())
    {
        if (paramIndex (c.param) >= 0)
            ui::showValueMenu (*this, &engine, specFor (c), value, [this, param = c.param] (double v) { setParam (param, (float) v); });
        return;
    }
    const auto r = controlArea (c);
    switch (c.kind)
    {
        case Kind::Knob:
        case Kind::VSlider:
        case Kind::Stepper:
        case Kind::ValueText:
            if (c.kind == Kind::Stepper && e.position.x >= r.getRight() - std::min (12.0f, 0.4f * r.getWidth()) * scale)
            {
                const float step = c.steps > 0 ? 1.0f / (float) c.steps : 0.01f;
                return setValue (c, value + (e.position.y < r.getCentreY() ? step : -step));
            }
            dragging = index;
            drag.begin (e, value);
            break;
        case Kind::HSlider:
            dragging = index;
            setValue (c, (e.position.x - r.getX() - 4.0f * scale) / std::max (1.0f, r.getWidth() - 8.0f * scale));
            break;
        case Kind::OptionList:
        case Kind::OptionSwitch:
        {
            const int option = optionUnder (c, e.position);
            if (option < 0)
                break;
            if (isFlag (c, LayoutControl::PageSelect))
            {
                const int n = (int) c.optionTexts().size();
                if (c.steps > 0)
                {
                    const int lit = ((page / c.steps) % n + n) % n;
                    setPage (page + c.steps * (option - lit));
                }
                else
                    setPage (option);
                if (c.param != nullptr)
                    setParam (c.param, n < 2 ? 0.0f : (float) option / (float) (n - 1));
            }
            else
                setValue (c, c.optionValue (option));
            break;
        }
        case Kind::Toggle: setParam (c.param, value >= 0.5f ? 0.0f : 1.0f); break;
        case Kind::MenuBox:
        {
            juce::PopupMenu menu;
            const auto options = c.optionTexts();
            const int current = c.nearestOption (value);
            for (int i = 0; i < (int) options.size(); ++i)
                menu.addItem (i + 1, tr (options[(size_t) i].c_str()), true, i == current);
            menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this).withTargetScreenArea (localAreaToGlobal (r.toNearestInt())),
                                [safe = juce::Component::SafePointer<LayoutEditor> (this), index] (int chosen) {
                                    if (safe != nullptr && chosen > 0)
                                    {
                                        const auto& control = safe->layout->controls[(size_t) index];
                                        safe->setValue (control, control.optionValue (chosen - 1));
                                    }
                                });
            break;
        }
        case Kind::Display:
            if (c.param2 != nullptr)
            {
                dragging = index;
                mouseDrag (e);
            }
            break;
        default: break;
    }
}

void LayoutEditor::mouseDrag (const juce::MouseEvent& e)
{
    if (dragging < 0)
        return;
    const auto& c = layout->controls[(size_t) dragging];
    const auto r = controlArea (c);
    if (c.kind == Kind::HSlider)
        return setValue (c, (e.position.x - r.getX() - 4.0f * scale) / std::max (1.0f, r.getWidth() - 8.0f * scale));
    if (c.kind == Kind::Display)
    {
        setParam (c.param, (e.position.x - r.getX()) / r.getWidth());
        setParam (c.param2, 1.0f - (e.position.y - r.getY()) / r.getHeight());
        return;
    }
    setValue (c, (float) drag.update (e, specFor (c)));
}

void LayoutEditor::mouseUp (const juce::MouseEvent&)
{
    dragging = -1;
    drag.active = false;
}

void LayoutEditor::mouseDoubleClick (const juce::MouseEvent& e)
{
    const int index = controlAt (e.position);
    if (index < 0)
        return;
    const auto& c = layout->controls[(size_t) index];
    if (c.kind == Kind::Knob || c.kind == Kind::HSlider || c.kind == Kind::VSlider)
        setParam (c.param, (float) specFor (c).defaultValue);
}

void LayoutEditor::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    const int index = controlAt (e.position);
    if (index < 0)
        return;
    const auto& c = layout->controls[(size_t) index];
    if (c.kind != Kind::Knob && c.kind != Kind::HSlider && c.kind != Kind::VSlider && c.kind != Kind::Stepper)
        return;
    if (const auto v = ui::wheelValue (valueOf (c), e, wheel, specFor (c)))
        setValue (c, (float) *v);
}

void LayoutEditor::mouseMove (const juce::MouseEvent& e)
{
    layoutHeader();
    if (header.hover (e.position))
        repaint();
    const int now = controlAt (e.position);
    if (now != hovered)
    {
        hovered = now;
        repaint();
    }
}

void LayoutEditor::mouseExit (const juce::MouseEvent&)
{
    header.hover ({ -1.0f, -1.0f });
    hovered = -1;
    repaint();
}

juce::String LayoutEditor::stripText() const
{
    const auto* s = watched();
    if (s == nullptr)
        return {};
    if (hovered >= 0 && layout->controls[(size_t) hovered].param != nullptr)
    {
        const auto& c = layout->controls[(size_t) hovered];
        if (controlEnableCondition ((std::uint8_t) kind, c, s->params.data()))
            return tr (c.param) + ": " + tr ("no effect with the current mode (another engine is in use)");
        if (const char* hint = findParamHint ((EffectKind) kind, c.param))
            return tr (c.param) + ": " + tr (hint);
    }
    return paramReadoutText ((EffectKind) kind, s->params.data(), engine.getSong().bpm);
}

ui::Hint LayoutEditor::getHint (juce::Point<int> position)
{
    layoutHeader();
    if (const auto part = header.partAt (position.toFloat()); part != pluginheader::Part::none)
        return { pluginheader::tooltipFor (part), {}, false, false };
    const int index = controlAt (position.toFloat());
    if (index < 0)
        return {};
    const auto& c = layout->controls[(size_t) index];
    ui::Hint h;
    const char* hint = findParamHint ((EffectKind) kind, c.param);
    h.text = tr (c.param != nullptr ? c.param : "") + (hint != nullptr ? ": " + tr (hint) : juce::String());
    h.value = valueText (c);
    h.automatable = paramIndex (c.param) >= 0 && paramIndex (c.param) < descriptorCount();
    h.hasMenu = h.automatable;
    return h;
}

void LayoutEditor::paint (juce::Graphics& g)
{
    g.fillAll (theme::background);
    // header
    g.setColour (theme::boxFill);
    g.fillRect (0, 0, getWidth(), headerHeight);
    g.setColour (theme::text);
    g.setFont (juce::Font (14.0f, juce::Font::bold));
    const auto titleArea = layoutHeader().withTrimmedLeft (8.0f);
    g.drawText (juce::String::fromUTF8 (layout == &vadezizavovorLayout() ? "Vadezizavovor" : describeNativeEffect ((EffectKind) kind).name),
                titleArea, juce::Justification::centredLeft, true);
    header.paint (g, theme::accent);
    const auto menuArea = optionsButton();
    g.setColour (theme::textDim);
    for (int i = 0; i < 3; ++i)
        g.fillRect (menuArea.getCentreX() - 6.0f, menuArea.getCentreY() - 4.5f + 4.0f * (float) i, 12.0f, 1.5f);

    const auto* s = watched();
    if (s == nullptr)
        return;
    int section = 0;
    for (size_t i = 0; i < layout->controls.size(); ++i)
    {
        const auto& c = layout->controls[i];
        if (! isControlVisible ((std::uint8_t) kind, c, page, s->params.data(), s->state))
            continue;
        const bool faded = controlEnableCondition ((std::uint8_t) kind, c, s->params.data());
        if (faded)
            g.beginTransparencyLayer (0.35f);
        paintControl (g, c, (int) i, section);
        if (faded)
            g.endTransparencyLayer();
        if (c.kind == Kind::Section && ! isFlag (c, LayoutControl::Highlight))
            ++section;
    }
    if (hasStrip)
    {
        const auto strip = getLocalBounds().removeFromBottom (stripHeight);
        g.setColour (theme::boxFill);
        g.fillRect (strip);
        g.setColour (theme::textDim);
        g.setFont (12.0f);
        g.drawFittedText (stripText(), strip.reduced (6, 0), juce::Justification::centredLeft, 1);
    }
}

void LayoutEditor::paintControl (juce::Graphics& g, const LayoutControl& c, int index, int sectionNumber)
{
    const auto r = controlArea (c);
    const float value = valueOf (c);
    const bool hot = index == hovered || index == dragging;
    const auto accent = c.colour >= 0 ? bandColour (c.colour) : theme::accent;
    const auto smallFont = juce::Font (10.5f * scale);
    auto textColour = isFlag (c, LayoutControl::Emphasis) ? theme::accent : theme::textDim;
    switch (c.kind)
    {
        case Kind::Section:
        {
            const bool highlight = isFlag (c, LayoutControl::Highlight);
            g.setColour (highlight ? theme::accentWash : (sectionNumber % 2 == 0 ? theme::controlFill : theme::boxFill));
            g.fillRoundedRectangle (r, 6.0f);
            g.setColour (highlight ? theme::accentDark : theme::border);
            g.drawRoundedRectangle (r.reduced (0.5f), 6.0f, 1.0f);
            if (c.label != nullptr && ! isFlag (c, LayoutControl::Boxed))
            {
                g.setColour (theme::textDim);
                g.setFont (juce::Font (11.0f * scale, juce::Font::bold));
                g.drawText (caption (c.label), r.withHeight (16.0f * scale).reduced (6.0f * scale, 0), juce::Justification::centredLeft);
            }
            break;
        }
        case Kind::Text:
        {
            const bool title = isFlag (c, LayoutControl::Emphasis) && c.h > 30.0f && ! isFlag (c, LayoutControl::Boxed);
            const bool left = isFlag (c, LayoutControl::AlignLeft) || isFlag (c, LayoutControl::CaptionLeft);
            if (isFlag (c, LayoutControl::Boxed))
            {
                g.setColour (theme::darkest);
                g.fillRoundedRectangle (r, 3.0f);
            }
            if (title)
            {
                g.setColour (theme::accent);
                g.setFont (juce::Font (r.getHeight() * 0.62f, juce::Font::bold));
                g.drawFittedText (tr (c.label), r.toNearestInt(), left ? juce::Justification::centredLeft : juce::Justification::centredRight, 1, 0.5f);
                break;
            }
            g.setColour (textColour);
            g.setFont (smallFont);
            g.drawFittedText (caption (c.label), r.toNearestInt(), left ? juce::Justification::centredLeft : juce::Justification::centred, 1, 0.7f);
            break;
        }
        case Kind::Knob:
        {
            auto area = r;
            juce::Rectangle<float> valueBox, captionBox, valueLine;
            if (isFlag (c, LayoutControl::ValueBox))
                valueBox = area.removeFromTop (16.0f * scale);
            if (isFlag (c, LayoutControl::WideCaption))
            {
                captionBox = area.removeFromTop (14.0f * scale).expanded (10.0f * scale, 0);
                valueLine = area.removeFromBottom (13.0f * scale).expanded (10.0f * scale, 0);
            }
            else if (! isFlag (c, LayoutControl::NoCaption))
            {
                auto below = area.removeFromBottom ((isFlag (c, LayoutControl::ShowValue) ? 26.0f : 14.0f) * scale);
                captionBox = below.removeFromTop (12.0f * scale).expanded (10.0f * scale, 0);
                if (isFlag (c, LayoutControl::ShowValue))
                    valueLine = below.expanded (10.0f * scale, 0);
            }
            const float size = std::min (area.getWidth(), area.getHeight());
            theme::drawKnob (g, juce::Rectangle<float> (area.getCentreX() - size / 2, area.getY(), size, size), value,
                             isFlag (c, LayoutControl::Bipolar), accent, hot);
            g.setFont (smallFont);
            if (! captionBox.isEmpty())
            {
                g.setColour (textColour);
                g.drawFittedText (caption (c.label), captionBox.toNearestInt(), juce::Justification::centred, 1, 0.6f);
            }
            g.setColour (theme::valueLight);
            if (! valueLine.isEmpty())
                g.drawFittedText (valueText (c), valueLine.toNearestInt(), juce::Justification::centred, 1, 0.6f);
            if (! valueBox.isEmpty())
            {
                const auto box = valueBox.withSizeKeepingCentre (std::min (40.0f * scale, valueBox.getWidth() + 6.0f), 13.0f * scale);
                theme::drawDropBox (g, box, hot, false, false);
                g.setColour (theme::valueLight);
                g.drawFittedText (valueText (c), box.toNearestInt(), juce::Justification::centred, 1, 0.6f);
            }
            break;
        }
        case Kind::HSlider:
        case Kind::VSlider:
        {
            auto area = r;
            const bool horizontal = c.kind == Kind::HSlider;
            if (! isFlag (c, LayoutControl::NoCaption))
            {
                g.setColour (textColour);
                g.setFont (smallFont);
                const auto captionArea = isFlag (c, LayoutControl::CaptionLeft) ? area.removeFromLeft (area.getWidth() * 0.4f)
                                                                                  : area.removeFromBottom ((horizontal ? 12.0f : 13.0f) * scale);
                g.drawFittedText (caption (c.label), captionArea.expanded (horizontal ? 0.0f : 18.0f * scale, 0).toNearestInt(),
                                  juce::Justification::centred, 1, 0.6f);
            }
            const auto track = horizontal ? area.withSizeKeepingCentre (area.getWidth() - 8.0f * scale, 4.0f * scale)
                                          : area.withSizeKeepingCentre (4.0f * scale, area.getHeight() - 8.0f * scale);
            g.setColour (theme::darkest);
            g.fillRoundedRectangle (track, 2.0f);
            const float from = isFlag (c, LayoutControl::Bipolar) ? 0.5f : 0.0f;
            g.setColour (accent);
            if (horizontal)
            {
                const float a = track.getX() + track.getWidth() * std::min (from, value), b = track.getX() + track.getWidth() * std::max (from, value);
                g.fillRect (juce::Rectangle<float> (a, track.getY(), b - a, track.getHeight()));
                g.setColour (hot ? theme::white : theme::valueLight);
                g.fillEllipse (juce::Rectangle<float> (10.0f * scale, 10.0f * scale).withCentre ({ track.getX() + track.getWidth() * value, track.getCentreY() }));
            }
            else
            {
                const float a = track.getBottom() - track.getHeight() * std::max (from, value), b = track.getBottom() - track.getHeight() * std::min (from, value);
                g.fillRect (juce::Rectangle<float> (track.getX(), a, track.getWidth(), b - a));
                g.setColour (hot ? theme::white : theme::valueLight);
                g.fillRoundedRectangle (juce::Rectangle<float> (std::min (area.getWidth(), 18.0f * scale), 7.0f * scale)
                                            .withCentre ({ track.getCentreX(), track.getBottom() - track.getHeight() * value }),
                                        2.0f);
            }
            break;
        }
        case Kind::OptionList:
        case Kind::OptionSwitch:
        {
            const auto options = c.optionTexts();
            const int n = (int) options.size();
            if (n == 0)
                break;
            int lit = c.nearestOption (value);
            if (isFlag (c, LayoutControl::PageSelect))
                lit = c.steps > 0 ? ((page / c.steps) % n + n) % n : page;
            const int columns = c.kind == Kind::OptionList ? std::max (1, c.columns) : (stacked (c) ? 1 : n);
            const int rows = (n + columns - 1) / columns;
            const float cw = r.getWidth() / (float) columns, ch = r.getHeight() / (float) rows;
            g.setFont (smallFont);
            for (int i = 0; i < n; ++i)
            {
                const auto cell = juce::Rectangle<float> (r.getX() + cw * (float) (i % columns), r.getY() + ch * (float) (i / columns), cw, ch).reduced (0.5f);
                const auto colour = c.kind == Kind::OptionSwitch && stacked (c) ? bandColour (i) : accent;
                g.setColour (i == lit ? colour.withAlpha (0.85f) : theme::controlFill);
                g.fillRoundedRectangle (cell, 2.0f);
                g.setColour (i == lit ? theme::textOnAccent : theme::textDim);
                g.drawFittedText (tr (options[(size_t) i].c_str()), cell.toNearestInt(), juce::Justification::centred, 1, 0.5f);
            }
            break;
        }
        case Kind::Toggle:
        {
            const bool on = isFlag (c, LayoutControl::Inverted) ? value < 0.5f : value >= 0.5f;
            g.setFont (smallFont);
            if (isFlag (c, LayoutControl::Boxed) || isFlag (c, LayoutControl::Trigger))
            {
                const bool lit = on && ! isFlag (c, LayoutControl::Trigger);
                g.setColour (lit ? accent : (hot ? theme::controlHover : theme::controlFill));
                g.fillRoundedRectangle (r, 2.0f);
                g.setColour (lit ? theme::textOnAccent : theme::textDim);
                g.drawFittedText (caption (c.label), r.toNearestInt(), juce::Justification::centred, 1, 0.5f);
                break;
            }
            const float d = std::min (r.getHeight(), 12.0f * scale);
            const auto light = juce::Rectangle<float> (r.getX() + 2.0f, r.getCentreY() - d / 2, d, d);
            g.setColour (on ? accent : theme::controlOn);
            g.fillEllipse (light);
            g.setColour (textColour);
            g.drawFittedText (caption (c.label), r.withTrimmedLeft (21.0f * scale).toNearestInt(), juce::Justification::centredLeft, 1, 0.6f);
            break;
        }
        case Kind::Stepper:
        {
            auto area = r;
            if (c.label != nullptr && ! isFlag (c, LayoutControl::NoCaption))
            {
                g.setColour (textColour);
                g.setFont (smallFont);
                g.drawFittedText (caption (c.label), area.removeFromTop (12.0f * scale).expanded (8.0f * scale, 0).toNearestInt(),
                                  juce::Justification::centred, 1, 0.6f);
            }
            theme::drawDropBox (g, area, hot, false, false);
            const auto arrows = area.removeFromRight (std::min (12.0f, 0.4f * c.w) * scale);
            g.setColour (theme::textDim);
            juce::Path up, down;
            up.addTriangle (arrows.getCentreX() - 3, arrows.getCentreY() - 2, arrows.getCentreX() + 3, arrows.getCentreY() - 2, arrows.getCentreX(), arrows.getCentreY() - 6);
            down.addTriangle (arrows.getCentreX() - 3, arrows.getCentreY() + 2, arrows.getCentreX() + 3, arrows.getCentreY() + 2, arrows.getCentreX(), arrows.getCentreY() + 6);
            g.fillPath (up);
            g.fillPath (down);
            g.setColour (theme::valueLight);
            g.setFont (smallFont);
            const auto shown = c.steps > 0 && c.steps <= 64 ? juce::String (juce::roundToInt (value * (float) c.steps)) : valueText (c);
            g.drawFittedText (shown, area.toNearestInt(), juce::Justification::centred, 1, 0.5f);
            break;
        }
        case Kind::Display:
        {
            if (const auto* shown = watched(); shown != nullptr && c.display != nullptr
                && dynui::paint (g, c.display, r, scale, *shown, [this] (int i) { return liveReadout (i); }, history))
                break;
            g.setColour (theme::darkest);
            g.fillRoundedRectangle (r, 3.0f);
            g.setColour (theme::border);
            g.drawRoundedRectangle (r.reduced (0.5f), 3.0f, 1.0f);
            const juce::String id = c.display != nullptr ? c.display : "";
            if (id == "name")
            {
                g.setColour (theme::textDim);
                g.setFont (juce::Font (12.0f * scale, juce::Font::bold));
                g.drawFittedText (juce::String::fromUTF8 (describeNativeEffect ((EffectKind) kind).name), r.toNearestInt(), juce::Justification::centred, 2);
            }
            else if (id == "xy")
            {
                LayoutControl second;
                second.param = c.param2;
                const auto dot = juce::Point<float> (r.getX() + r.getWidth() * value, r.getBottom() - r.getHeight() * valueOf (second));
                g.setColour (accent.withAlpha (0.3f));
                g.drawHorizontalLine ((int) dot.y, r.getX(), r.getRight());
                g.drawVerticalLine ((int) dot.x, r.getY(), r.getBottom());
                g.setColour (accent);
                g.fillEllipse (juce::Rectangle<float> (10.0f * scale, 10.0f * scale).withCentre (dot));
            }
            else
            {
                if (c.param != nullptr)
                {
                    // a bar of the bound value along the bottom edge
                    g.setColour (accent.withAlpha (0.6f));
                    g.fillRect (r.reduced (3.0f).removeFromBottom (3.0f).withWidth ((r.getWidth() - 6.0f) * value));
                }
                g.setColour (theme::textFaint);
                g.setFont (smallFont);
                g.drawFittedText (id, r.toNearestInt(), juce::Justification::centred, 1, 0.5f);
            }
            break;
        }
        case Kind::ValueText:
        {
            if (isFlag (c, LayoutControl::Boxed))
            {
                g.setColour (theme::darkest);
                g.fillRoundedRectangle (r, 3.0f);
            }
            g.setColour (hot ? theme::accent : theme::valueLight);
            g.setFont (smallFont);
            g.drawFittedText (valueText (c), r.reduced (2.0f, 0).toNearestInt(),
                              isFlag (c, LayoutControl::AlignLeft) ? juce::Justification::centredLeft : juce::Justification::centred, 1, 0.6f);
            break;
        }
        case Kind::MenuBox:
        {
            const auto options = c.optionTexts();
            const bool banded = c.colour >= 0;
            if (banded)
            {
                g.setColour (accent.withAlpha (hot ? 0.9f : 0.7f));
                g.fillRoundedRectangle (r, 2.0f);
            }
            else
                theme::drawDropBox (g, r, hot, false, r.getWidth() > 30.0f);
            g.setColour (banded ? theme::darkest : theme::valueLight);
            g.setFont (smallFont);
            if (! options.empty())
                g.drawFittedText (tr (options[(size_t) c.nearestOption (value)].c_str()), r.reduced (2.0f, 0).toNearestInt(), juce::Justification::centred,
                                  stacked (c) ? 3 : 1, 0.4f);
            break;
        }
        default: break;
    }
}
} // namespace kelv
