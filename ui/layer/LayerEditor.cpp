#include "ui/layer/LayerEditor.h"

#include "app/Translation.h"
#include "engine/AudioEngine.h"
#include "instruments/InstrumentKind.h"
#include "instruments/LayerChildren.h"
#include "model/Song.h"
#include "ui/theme/LookAndFeel.h"
#include "ui/theme/SkinPaint.h"
#include "ui/theme/Theme.h"
#include "ui/widgets/Hints.h"
#include "ui/widgets/ValueSpec.h"

#include <algorithm>
#include <cmath>

namespace kelv
{
namespace
{
constexpr int layerKind = (int) InstrumentKind::layer;
const juce::Colour whiteKeyColour { 0xffe6e8ec };
const juce::Colour octaveLabelColour { 0xff5a5f6a };

bool isWhite (int key)
{
    switch (key % 12)
    {
        case 0: case 2: case 4: case 5: case 7: case 9: case 11: return true;
        default: return false;
    }
}

/** White keys in 12..key-1. */
int whiteIndex (int key)
{
    int count = 0;
    for (int k = 12; k < key; ++k)
        count += isWhite (k) ? 1 : 0;
    return count;
}

juce::String layerKeyName (int key)
{
    static const char* names[] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
    key = std::clamp (key, 0, 127);
    return juce::String (names[key % 12]) + juce::String (key / 12);
}

juce::Colour childColour (const ChannelDef& child, int position)
{
    if (child.colour != 0)
    {
        const juce::Colour stored (child.colour);
        return stored.withSaturation (stored.getSaturation() * 0.8f).withBrightness (std::min (0.72f, stored.getBrightness()));
    }
    return juce::Colour::fromHSV ((float) ((position % 15) + 1) * 0.0625f + 0.02f, 0.62f, 0.95f, 1.0f);
}

/** Takes min(remaining, size) from the top, then a gap of min(remaining, gap). */
juce::Rectangle<int> takeTop (juce::Rectangle<int>& area, int size, int gap = 0)
{
    auto taken = area.removeFromTop (std::clamp (size, 0, area.getHeight()));
    area.removeFromTop (std::clamp (gap, 0, area.getHeight()));
    return taken;
}
} // namespace

LayerSource LayerSource::rack (int n)
{
    LayerSource s;
    s.index = n;
    s.resolve = [n] (Song& song) -> ChannelDef* {
        return n >= 0 && n < (int) song.channels.size() && song.channels[(size_t) n].instrument == layerKind ? &song.channels[(size_t) n] : nullptr;
    };
    s.children = [n] (Song& song) { return layer::childChannels (song.channels, n); };
    return s;
}

LayerEditor::LayerEditor (AudioEngine& engineToUse, LayerSource sourceToUse)
    : engine (engineToUse), source (std::move (sourceToUse)), layerIndex (source.index)
{
    const bool rackVariant = layerIndex >= 0;
    if (rackVariant)
    {
        setChildrenButton.setButtonText (tr ("Set children"));
        ui::setControlHint (setChildrenButton,
                            tr ("The channels selected in the Channel Deck become this Layer's children (select the ones to keep and press again to remove one)"),
                            false, false);
        setChildrenButton.onClick = [this] {
            const auto selected = engine.getSelectedChannels();
            const int index = layerIndex;
            engine.edit ([selected, index] (Song& song) { song.setLayerChildren (index, std::vector<std::int32_t> (selected.begin(), selected.end())); },
                         true);
        };
        showChildrenButton.setButtonText (tr ("Show children"));
        ui::setControlHint (showChildrenButton, tr ("Selects this Layer's children in the Channel Deck"), false, false);
        showChildrenButton.onClick = [this] {
            const auto children = childIndices();
            if (! children.empty())
                engine.setChannelSelection (children, children.front());
        };
        addAndMakeVisible (setChildrenButton);
        addAndMakeVisible (showChildrenButton);
    }
    layeringButton.setButtonText (tr ("Layering") + juce::String::fromUTF8 (" \xe2\x96\xbe"));
    ui::setControlHint (layeringButton, tr ("Split, reset, group or delete the children"), false, false);
    layeringButton.onClick = [this] { showMenu(); };
    addAndMakeVisible (layeringButton);

    addToggle (randomToggle, tr ("Random"), tr ("Random: each note plays one child picked at random (varied hits); off = every child plays"),
               [] (LayerSettings& s, bool on) {
                   s.random = on;
                   if (on)
                       s.sequential = false;
               });
    addToggle (sequentialToggle, tr ("Sequential"), tr ("Sequential: the children play in turn, one per note (round robin)"),
               [] (LayerSettings& s, bool on) {
                   s.sequential = on;
                   if (on)
                       s.random = false;
               });
    addToggle (crossfadeToggle, tr ("Crossfade"), tr ("Crossfade: the Fade knob moves from the first child to the last, blending neighbours"),
               [] (LayerSettings& s, bool on) { s.crossfade = on; });

    auto fadeSpec = ui::percentSpec ("Layer - Fade (crossfade position)", 0.0);
    juce::WeakReference<LayerEditor> self (this);
    fadeSpec.toText = [self] (double v) { return self != nullptr ? self->fadeText (v) : juce::String(); };
    addKnob (fadeKnob, fadeSpec, tr ("Fade"), [] (const ChannelDef& c) { return (double) c.layer.fade; },
             [] (ChannelDef& c, double v) { c.layer.fade = (float) std::clamp (v, 0.0, 1.0); });

    if (! rackVariant)
    {
        cableHint.setText (tr ("Cable its Children pin to the generators it plays"), juce::dontSendNotification);
        cableHint.setFont (11.0f);
        cableHint.setColour (juce::Label::textColourId, theme::textDim);
        cableHint.setJustificationType (juce::Justification::topLeft);
        addAndMakeVisible (cableHint);
        addKnob (levelKnob, ui::percentSpec ("Layer - Level", 0.78), tr ("Level"), [] (const ChannelDef& c) { return (double) c.volume; },
                 [] (ChannelDef& c, double v) { c.volume = (float) std::clamp (v, 0.0, 1.0); });
        addKnob (panKnob, ui::panSpec ("Layer - Pan"), tr ("Pan"), [] (const ChannelDef& c) { return (double) c.pan; },
                 [] (ChannelDef& c, double v) { c.pan = (float) std::clamp (v, -1.0, 1.0); });
        ui::ValueSpec pitch;
        pitch.name = "Layer - Pitch";
        pitch.min = -24.0;
        pitch.max = 24.0;
        pitch.defaultValue = 0.0;
        pitch.dragPixels = 150.0;
        pitch.toText = [] (double v) { return (v > 0.0 ? "+" : "") + juce::String (v, 2) + " st"; };
        pitch.fromText = ui::inverseOf (pitch.toText, -24.0, 24.0);
        addKnob (pitchKnob, pitch, tr ("Pitch"), [] (const ChannelDef& c) { return (double) c.samplerSettings.pitch; },
                 [] (ChannelDef& c, double v) { c.samplerSettings.pitch = (float) std::clamp (v, -24.0, 24.0); });
    }

    engine.addChangeListener (this);
    refresh();
    setSize (600, 360);
}

LayerEditor::~LayerEditor() { engine.removeChangeListener (this); }

void LayerEditor::addToggle (juce::ToggleButton& toggle, const juce::String& text, const juce::String& hint,
                             std::function<void (LayerSettings&, bool)> change)
{
    toggle.setButtonText (text);
    ui::setControlHint (toggle, hint, false, false);
    toggle.onClick = [this, &toggle, change] {
        const bool on = toggle.getToggleState();
        editLayer ([change, on] (ChannelDef& c) { change (c.layer, on); });
    };
    addAndMakeVisible (toggle);
}

void LayerEditor::addKnob (std::unique_ptr<ctlui::Knob>& slot, ui::ValueSpec spec, const juce::String& caption,
                           std::function<double (const ChannelDef&)> get, std::function<void (ChannelDef&, double)> set)
{
    slot = std::make_unique<ctlui::Knob> (
        &engine, std::move (spec),
        [this, get] {
            const auto* c = layerChannel();
            return c != nullptr ? get (*c) : 0.0;
        },
        [this, set] (double v) { editLayer ([set, v] (ChannelDef& c) { set (c, v); }); });
    slot->label = caption;
    addAndMakeVisible (*slot);
}

const ChannelDef* LayerEditor::layerChannel() const { return source.resolve (const_cast<Song&> (engine.getSong())); }

std::vector<ChannelDef*> LayerEditor::currentChildren() { return source.children (const_cast<Song&> (engine.getSong())); }

std::vector<int> LayerEditor::childIndices() const { return layer::validChildren (engine.getSong().channels, layerIndex); }

void LayerEditor::editLayer (std::function<void (ChannelDef&)> fn)
{
    engine.edit (
        [resolve = source.resolve, fn = std::move (fn)] (Song& song) {
            if (auto* c = resolve (song))
                fn (*c);
        },
        true);
}

void LayerEditor::editChildren (std::function<void (ChannelDef&, const std::vector<ChannelDef*>&)> fn)
{
    engine.edit (
        [resolve = source.resolve, children = source.children, fn = std::move (fn)] (Song& song) {
            if (auto* c = resolve (song))
                fn (*c, children (song));
        },
        true);
}

juce::String LayerEditor::fadeText (double v)
{
    const int n = (int) currentChildren().size();
    if (n < 2)
        return juce::String (juce::roundToInt (v * 100.0)) + "%";
    const double p = v * (n - 1);
    const double r = std::round (p);
    if (std::abs (p - r) < 0.02)
        return trArgs ("child {0}", { juce::String ((int) r + 1) });
    const int f = (int) std::floor (p + 1e-9);
    return juce::String (f + 1) + "+" + juce::String (f + 2);
}

void LayerEditor::refresh()
{
    const auto* c = layerChannel();
    const LayerSettings settings = c != nullptr ? c->layer : LayerSettings {};
    randomToggle.setToggleState (settings.random, juce::dontSendNotification);
    sequentialToggle.setToggleState (settings.sequential, juce::dontSendNotification);
    crossfadeToggle.setToggleState (settings.crossfade, juce::dontSendNotification);
    fadeKnob->setEnabled (settings.crossfade);
    fadeKnob->setAlpha (settings.crossfade ? 1.0f : 0.4f);
    fadeKnob->repaint();
    for (auto* k : { levelKnob.get(), panKnob.get(), pitchKnob.get() })
        if (k != nullptr)
            k->repaint();
    repaint();
}

void LayerEditor::changeListenerCallback (juce::ChangeBroadcaster*) { refresh(); }

juce::PopupMenu LayerEditor::makeLayeringMenu()
{
    const bool any = ! currentChildren().empty();
    juce::PopupMenu menu;
    menu.addItem (tr ("Split children (one key each, from the root key)"), any, false,
                  [this] { editChildren ([] (ChannelDef& l, const std::vector<ChannelDef*>& c) { layer::splitChildren (l, c); }); });
    menu.addItem (tr ("Reset children (whole keyboard, root on C5)"), any, false,
                  [this] { editChildren ([] (ChannelDef&, const std::vector<ChannelDef*>& c) { layer::resetChildren (c); }); });
    if (layerIndex >= 0)
    {
        menu.addItem (tr ("Group children..."), any, false, [this] { groupChildren(); });
        menu.addItem (tr ("Delete children (removes the channels)"), any, false, [this] { deleteChildren(); });
    }
    return menu;
}

void LayerEditor::showMenu() { makeLayeringMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&layeringButton)); }

juce::PopupMenu LayerEditor::makeRowMenu (int position, int channel)
{
    juce::PopupMenu menu;
    if (layerIndex >= 0)
        menu.addItem (tr ("Remove from this Layer"), [this, channel] {
            const int index = layerIndex;
            engine.edit ([index, channel] (Song& song) { layer::removeChild (song.channels, index, channel); }, true);
        });
    menu.addItem (tr ("Whole keyboard for this child"), [this, position] {
        editChildren ([position] (ChannelDef&, const std::vector<ChannelDef*>& c) { layer::wholeKeyboardFor (c, position); });
    });
    return menu;
}

void LayerEditor::groupChildren()
{
    const auto& song = engine.getSong();
    const auto name = layerIndex >= 0 && layerIndex < (int) song.channels.size()
                          ? juce::String::fromUTF8 (song.channels[(size_t) layerIndex].name.c_str())
                          : tr ("Layer");
    auto* window = new juce::AlertWindow (tr ("Filter group name"), {}, juce::MessageBoxIconType::NoIcon);
    window->addTextEditor ("name", name);
    window->addButton (tr ("OK"), 1, juce::KeyPress (juce::KeyPress::returnKey));
    window->addButton (tr ("Cancel"), 0, juce::KeyPress (juce::KeyPress::escapeKey));
    juce::WeakReference<LayerEditor> self (this);
    const int index = layerIndex;
    window->enterModalState (true, juce::ModalCallbackFunction::create ([self, window, index] (int result) {
                                 const auto text = window->getTextEditorContents ("name").trim();
                                 if (self == nullptr || result != 1 || text.isEmpty())
                                     return;
                                 const auto utf8 = text.toStdString();
                                 self->engine.edit ([index, utf8] (Song& song) { layer::groupChildren (song, index, utf8); }, true);
                             }),
                             true);
}

void LayerEditor::deleteChildren()
{
    const auto list = childIndices();
    juce::WeakReference<LayerEditor> self (this);
    const auto options = juce::MessageBoxOptions()
                             .withIconType (juce::MessageBoxIconType::WarningIcon)
                             .withTitle (tr ("Delete children"))
                             .withMessage (trArgs ("Delete the {0} child channels of this Layer from the project?", { juce::String ((int) list.size()) }))
                             .withButton (tr ("Delete"))
                             .withButton (tr ("Cancel"))
                             .withAssociatedComponent (this);
    juce::AlertWindow::showAsync (options, [self, list] (int result) {
        if (self != nullptr && result == 1)
            self->engine.edit ([list] (Song& song) { layer::deleteChildren (song, list); }, true);
    });
}

juce::Rectangle<int> LayerEditor::listPanel() const
{
    return { 210, 46, std::max (innerWidth(), 196) - 196, std::max (innerHeight(), 110) - 110 };
}

juce::Rectangle<float> LayerEditor::keyBox (int key) const
{
    const float W = (float) innerWidth(), H = (float) innerHeight();
    const float K = std::min (H, 66.0f), T = 14.0f + H - K, B = 14.0f + H;
    const float kw = W / 64.0f;
    const float left = 14.0f + (float) whiteIndex (key) * kw;
    if (isWhite (key))
        return { left, T + 26.0f, std::max (kw - 1.0f, 0.0f), std::max (B - (T + 26.0f), 0.0f) };
    return { left - 0.32f * kw, T + 26.0f, 0.64f * kw, std::max (0.6f * (K - 26.0f), 0.0f) };
}

int LayerEditor::keyAtPosition (juce::Point<int> position) const
{
    const float W = (float) innerWidth(), H = (float) innerHeight();
    const float K = std::min (H, 66.0f), T = 14.0f + H - K, B = 14.0f + H;
    const auto p = position.toFloat();
    if (! (p.x >= 14.0f && p.x < 14.0f + W && p.y >= T && p.y < B))
        return -1;
    for (int k = 12; k <= 120; ++k)
        if (! isWhite (k) && keyBox (k).contains (p))
            return k;
    for (int k = 12; k <= 120; ++k)
        if (isWhite (k))
        {
            const auto box = keyBox (k);
            if (p.x >= box.getX() && p.x < box.getRight())
                return k;
        }
    return -2; // in the area, between keys
}

void LayerEditor::mouseMove (const juce::MouseEvent& e)
{
    hover = e.getPosition();
    repaint (listPanel());
}

void LayerEditor::mouseExit (const juce::MouseEvent&)
{
    hover = { -1, -1 };
    repaint (listPanel());
}

void LayerEditor::mouseDown (const juce::MouseEvent& e)
{
    const auto at = e.getPosition();
    const int key = keyAtPosition (at);
    if (key != -1)
    {
        if (key >= 0 && e.mods.isRightButtonDown())
            editLayer ([key] (ChannelDef& c) { c.misc.rootNote = key; });
        return;
    }
    for (const auto& row : rows)
    {
        if (! juce::Rectangle<int> (row.x, row.y, row.width, row.height).contains (at))
            continue;
        int channel = -1;
        if (layerIndex >= 0)
        {
            const auto children = childIndices();
            channel = row.position < (int) children.size() ? children[(size_t) row.position] : -1;
        }
        if (! e.mods.isRightButtonDown())
        {
            if (layerIndex >= 0 && channel >= 0)
                engine.selectChannel (channel);
            return;
        }
        makeRowMenu (row.position, channel).showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this).withMousePosition());
        return;
    }
}

void LayerEditor::resized()
{
    const int W = innerWidth();
    const int cw = std::min (W, 180);
    juce::Rectangle<int> column (14, 46, cw, std::max (getHeight() - 60, 0));
    const bool rackVariant = layerIndex >= 0;
    if (! rackVariant)
        cableHint.setBounds (takeTop (column, 34, 4));
    if (rackVariant)
    {
        setChildrenButton.setBounds (takeTop (column, 28, 6));
        showChildrenButton.setBounds (takeTop (column, 28, 6));
    }
    layeringButton.setBounds (takeTop (column, 28, 6));
    takeTop (column, 0, 4);
    auto band = takeTop (column, 78);
    auto knobCell = band.removeFromRight (std::min (W, 66));
    fadeKnob->setBounds (knobCell.withSizeKeepingCentre (66, 70));
    auto toggles = band;
    randomToggle.setBounds (takeTop (toggles, 24, 2));
    sequentialToggle.setBounds (takeTop (toggles, 24, 2));
    crossfadeToggle.setBounds (takeTop (toggles, 24));
    if (! rackVariant)
    {
        takeTop (column, 0, 6);
        const auto row = takeTop (column, 64);
        int x = 14;
        for (auto* knob : { levelKnob.get(), panKnob.get(), pitchKnob.get() })
        {
            const int cell = std::clamp (std::min (W, 60), 0, std::max (14 + W - x, 0));
            knob->setBounds (juce::Rectangle<int> (x, row.getY(), cell, row.getHeight()).withSizeKeepingCentre (58, 64));
            x += cell;
        }
    }
}

void LayerEditor::paint (juce::Graphics& g)
{
    const int w = getWidth();
    const int W = innerWidth(), H = innerHeight();
    g.fillAll (theme::boxFill);
    g.setColour (theme::text);
    g.setFont (juce::Font (15.0f, juce::Font::bold));
    g.drawText (tr ("Layer"), juce::Rectangle<int> (14, 8, 200, 22), juce::Justification::centredLeft, true);
    g.setColour (theme::textDim);
    g.setFont (11.0f);
    g.drawText (tr ("Makes no sound: every note it gets plays its children"), juce::Rectangle<int> (90, 8, std::max (w - 104, 0), 22),
                juce::Justification::centredRight, true);

    const auto panel = listPanel();
    theme::fillRounded (g, panel.toFloat(), 4.0f, theme::darkest);

    auto& song = const_cast<Song&> (engine.getSong());
    const auto* layerDef = source.resolve (song);
    const auto children = source.children (song);
    const int n = (int) children.size();
    const int hh = std::clamp (panel.getHeight(), 0, 20);
    g.setColour (theme::textDim);
    g.setFont (juce::Font (11.0f, juce::Font::bold));
    g.drawText (upperCaseText (tr ("Children")) + "  " + juce::String (n), juce::Rectangle<int> (218, 46, std::max (panel.getWidth() - 16, 0), hh),
                juce::Justification::centredLeft, true);
    const int y0 = 46 + hh, R = panel.getHeight() - hh;
    if (n == 0)
    {
        g.setColour (theme::textFaint);
        g.setFont (12.0f);
        g.drawFittedText (layerIndex >= 0 ? tr ("No children yet: select channels in the Channel Deck, then press Set children.")
                                          : tr ("No children yet: cable the Children pin to the generators this Layer plays."),
                          juce::Rectangle<int> (220, y0 + 10, std::max (panel.getWidth() - 20, 0), std::max (R - 20, 0)),
                          juce::Justification::centred, 3);
    }

    rows.clear();
    const auto deckChildren = layerIndex >= 0 ? childIndices() : std::vector<int> {};
    const int rw = std::max (W, 204) - 204;
    const bool crossfade = layerDef != nullptr && layerDef->layer.crossfade;
    const float fade = layerDef != nullptr ? layerDef->layer.fade : 0.0f;
    for (int i = 0; i < n && R >= 24 && (i + 1) * 24 <= R; ++i)
    {
        const auto& child = *children[(size_t) i];
        const int f = y0 + 24 * i;
        const juce::Rectangle<int> box (214, f + 1, rw, 22);
        rows.push_back ({ box.getX(), box.getY(), box.getWidth(), box.getHeight(), i });
        if (layerIndex >= 0 && i < (int) deckChildren.size() && engine.getFocusedChannel() == deckChildren[(size_t) i])
            theme::fillRounded (g, box.toFloat(), 3.0f, theme::accentDeep);
        else if (hover.x >= 214 && hover.x < 214 + rw && hover.y > f && hover.y < f + 23)
            theme::fillRounded (g, box.toFloat(), 3.0f, theme::controlFill);
        auto content = box;
        auto swatch = content.removeFromLeft (std::min (6, content.getWidth()));
        content.removeFromLeft (std::min (6, content.getWidth()));
        auto weightColumn = content.removeFromRight (std::min (70, content.getWidth()));
        auto keyColumn = content.removeFromRight (std::min (90, content.getWidth()));
        theme::fillRounded (g, juce::Rectangle<float> ((float) swatch.getX(), (float) f + 4.0f, 6.0f, 16.0f), 2.0f, childColour (child, i));

        const auto track = juce::Rectangle<float> ((float) weightColumn.getX() + 4.0f, (float) f + 8.0f,
                                                   std::max ((float) weightColumn.getWidth() - 8.0f, 0.0f), 8.0f);
        const float weight = crossfade ? layer::crossfadeGain (i, n, fade) : 1.0f;
        theme::fillRounded (g, track, 2.0f, theme::controlHover);
        const float fill = std::max ((float) juce::roundToInt (weight * track.getWidth()), 0.0f);
        if (fill > 0.0f)
            theme::fillRounded (g, track.withWidth (fill), 2.0f, weight > 0.0f ? theme::accent : theme::controlHover);

        g.setColour (child.muted ? theme::textFaint : theme::text);
        g.setFont (12.0f);
        g.drawText (juce::String::fromUTF8 (child.name.c_str()), juce::Rectangle<int> (content.getX(), f + 1, content.getWidth(), 22),
                    juce::Justification::centredLeft, true);
        juce::String keys;
        if (child.keyRegionLow <= 0 && child.keyRegionHigh >= 127)
            keys = tr ("all keys");
        else if (child.keyRegionLow == child.keyRegionHigh)
            keys = layerKeyName (child.keyRegionLow);
        else
            keys = layerKeyName (child.keyRegionLow) + juce::String::fromUTF8 ("\xe2\x80\x93") + layerKeyName (child.keyRegionHigh);
        g.setColour (theme::textDim);
        g.setFont (11.0f);
        g.drawText (keys, juce::Rectangle<int> (keyColumn.getX(), f + 1, keyColumn.getWidth(), 22), juce::Justification::centredRight, true);
    }

    const float K = std::min ((float) H, 66.0f), T = 14.0f + (float) H - K, B = 14.0f + (float) H;
    const float kw = (float) W / 64.0f;
    if (n > 0)
    {
        const int lanes = std::clamp (n, 1, 4);
        const float laneHeight = 22.0f / (float) lanes;
        const auto leftEdge = [this] (int key) { return keyBox (key).getX(); };
        const auto rightEdge = [this, kw] (int key) {
            const auto box = keyBox (key);
            return isWhite (key) ? box.getX() + kw - 1.0f : box.getX() + 0.64f * kw;
        };
        for (int i = 0; i < n; ++i)
        {
            const auto& child = *children[(size_t) i];
            const float x0 = leftEdge (std::clamp (child.keyRegionLow, 12, 120));
            const float x1 = rightEdge (std::clamp (child.keyRegionHigh, 12, 120));
            const juce::Rectangle<float> bar (x0, T + 1.0f + laneHeight * (float) (i % lanes), std::max (x1 - x0, 3.0f), laneHeight - 2.0f);
            theme::fillRounded (g, bar, 2.0f, childColour (child, i));
        }
    }
    const int root = layerDef != nullptr ? layerDef->misc.rootNote : 60;
    for (int k = 12; k <= 120; ++k)
    {
        if (! isWhite (k))
            continue;
        const auto box = keyBox (k);
        g.setColour (k == root ? theme::accent : whiteKeyColour);
        g.fillRect (box);
        if (k % 12 == 0)
        {
            g.setColour (k == root ? juce::Colours::white : octaveLabelColour);
            g.setFont (8.5f);
            g.drawText ("C" + juce::String (k / 12), juce::Rectangle<float> (box.getX() - 6.0f, B - 11.0f, kw + 11.0f, 11.0f),
                        juce::Justification::centred, false);
        }
    }
    for (int k = 12; k <= 120; ++k)
        if (! isWhite (k))
        {
            g.setColour (k == root ? theme::accent : theme::darkest);
            g.fillRect (keyBox (k));
        }
}

std::unique_ptr<juce::Component> makeLayerEditorForChannel (AudioEngine& engine, int n)
{
    return std::make_unique<LayerEditor> (engine, LayerSource::rack (n));
}

std::unique_ptr<juce::Component> makeLayerEditor (AudioEngine& engine, std::function<ChannelDef* (Song&)> resolve,
                                                  std::function<std::vector<ChannelDef*> (Song&)> children)
{
    LayerSource source;
    source.index = -1;
    source.resolve = [resolve = std::move (resolve)] (Song& song) -> ChannelDef* {
        auto* c = resolve ? resolve (song) : nullptr;
        return c != nullptr && c->instrument == layerKind ? c : nullptr;
    };
    source.children = [children = std::move (children)] (Song& song) { return children ? children (song) : std::vector<ChannelDef*> {}; };
    return std::make_unique<LayerEditor> (engine, std::move (source));
}
} // namespace kelv
