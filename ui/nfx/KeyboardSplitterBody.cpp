#include "app/Translation.h"
#include "instruments/NoteEffectProcessor.h"
#include "ui/nfx/NfxBodies.h"
#include "ui/theme/Theme.h"
#include "ui/widgets/Hints.h"

#include <algorithm>
#include <cmath>

namespace kelv::nfx::editor
{
namespace
{
/** Empties the ring of what is waiting, at most 64 entries at a time. */
void discardWaiting (ActivityRing& ring)
{
    ring.drain ([] (const ActivityRing::Entry&) {});
}
} // namespace

void NarrowButtonLook::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    g.setFont (juce::Font (12.0f));
    g.setColour (button.findColour (button.getToggleState() ? juce::TextButton::textColourOnId : juce::TextButton::textColourOffId));
    g.drawText (button.getButtonText(), button.getLocalBounds(), juce::Justification::centred, false);
}

juce::Colour KeyboardSplitterBody::zoneColour (int zone)
{
    return juce::Colour::fromHSV ((float) std::fmod (zone * 2.5 / 16.0, 1.0), 0.62f, 0.95f, 1.0f);
}

bool KeyboardSplitterBody::zoneActive (const KeyboardSplitterSettings::Zone& zone)
{
    return ! (zone.keys.isConstant (0.0) && zone.velocity.isConstant (1.0));
}

MapCurve& KeyboardSplitterBody::shownMap (KeyboardSplitterSettings& s, int zone) const
{
    auto& z = s.zones[(size_t) std::clamp (zone, 0, 15)];
    return s.velocityMapShown ? z.velocity : z.keys;
}

KeyboardSplitterBody::KeyboardSplitterBody()
    : settings (defaultKeyboardSplitter()),
      mapping (),
      transpose (intSpec (tr ("Transpose (semitones)"), -48, 48, 0, [] (double v) { const int n = (int) std::lround (v); return (n > 0 ? "+" : "") + juce::String (n); }),
                 [this] { return (double) settings.zones[(size_t) selectedZone].transpose; },
                 [this] (double v) { change ([zone = selectedZone, n = (int) std::lround (v)] (KeyboardSplitterSettings& s) { s.zones[(size_t) zone].transpose = n; }); })
{
    mappingButton.setButtonText (tr ("Manual mapping"));
    mappingButton.setClickingTogglesState (true);
    mappingButton.setColour (juce::TextButton::buttonOnColourId, theme::accent);
    ui::setControlHint (mappingButton, tr ("Manual mapping: play the first key of zone 2, then of zone 3\xe2\x80\xa6 from low to high; the notes are taken, not played. Click again to end (the last zone runs to the top)"), false, false);
    mappingButton.onClick = [this] { mappingButton.getToggleState() ? startMapping() : finishMapping(); };
    promptLabel.setFont (juce::Font (12.0f));
    promptLabel.setColour (juce::Label::textColourId, theme::textDim);

    for (int i = 0; i < 16; ++i)
    {
        zoneButtons[i].setButtonText (juce::String (i + 1));
        zoneButtons[i].setLookAndFeel (&zoneLook);
        zoneButtons[i].setClickingTogglesState (false);
        zoneButtons[i].onClick = [this, i]
        {
            selectedZone = i;
            refresh();
        };
    }
    keyboardButton.setButtonText (tr ("Keyboard"));
    velocityButton.setButtonText (tr ("Velocity"));
    for (auto* b : { &keyboardButton, &velocityButton })
    {
        b->setClickingTogglesState (false);
        b->setColour (juce::TextButton::buttonOnColourId, theme::accentDeep);
    }
    keyboardButton.onClick = [this] { change ([] (KeyboardSplitterSettings& s) { s.velocityMapShown = false; }); };
    velocityButton.onClick = [this] { change ([] (KeyboardSplitterSettings& s) { s.velocityMapShown = true; }); };

    nameEditor.setTextToShowWhenEmpty (trArgs ("Zone {0}", { "1" }), theme::textFaint);
    ui::setControlHint (nameEditor, tr ("The zone's name (its output's name in the Patcher)"), false, false);
    nameEditor.onReturnKey = [this] { storeName(); };
    nameEditor.onFocusLost = [this] { storeName(); };

    modeToggle.onClick = [this]
    {
        change ([zone = selectedZone, on = modeToggle.getToggleState()] (KeyboardSplitterSettings& s)
        {
            auto& z = s.zones[(size_t) zone];
            (s.velocityMapShown ? z.absolute : z.random) = on;
        });
    };
    transpose.label = tr ("Transpose");
    wholeButton.setButtonText (tr ("Whole keyboard"));
    ui::setControlHint (wholeButton, tr ("The whole range at full level"), false, false);
    clearButton.setButtonText (tr ("Clear"));
    ui::setControlHint (clearButton, tr ("Back to the map's default (the zone is off when both maps are)"), false, false);
    wholeButton.onClick = [this] { change ([this, zone = selectedZone] (KeyboardSplitterSettings& s) { shownMap (s, zone) = MapCurve::constant (1.0); }); };
    clearButton.onClick = [this]
    {
        change ([this, zone = selectedZone] (KeyboardSplitterSettings& s) { shownMap (s, zone) = MapCurve::constant (s.velocityMapShown ? 1.0 : 0.0); });
    };

    curveEditor.range = 1.0;
    curveEditor.curveColour = theme::accent;
    curveEditor.onChange = [this] (const MapCurve& c)
    {
        change ([this, zone = selectedZone, c] (KeyboardSplitterSettings& s) { shownMap (s, zone) = c; });
    };
    curveEditor.paintBackground = [this] (juce::Graphics& g, juce::Rectangle<float> r, double)
    {
        g.setColour (theme::border);
        if (settings.velocityMapShown)
            for (int k = 1; k <= 3; ++k)
                g.fillRect (r.getX() + r.getWidth() * (float) k / 4.0f, r.getY(), 1.0f, r.getHeight());
        else
            for (int n = 0; n <= 132; n += 12)
            {
                const float x = (float) (int) (r.getX() + n * r.getWidth() / 132.0f);
                g.setColour (theme::border);
                g.fillRect (x, r.getY(), 1.0f, r.getHeight());
                if (n < 132)
                {
                    g.setColour (theme::textDim);
                    g.setFont (juce::Font (11.0f));
                    g.drawText ("C" + juce::String (n / 12), juce::Rectangle<float> (x + 3.0f, r.getBottom() - 16.0f, 40.0f, 14.0f), juce::Justification::centredLeft, true);
                }
            }
        g.setColour (theme::border.withAlpha (0.5f));
        for (int k = 1; k <= 3; ++k)
            g.fillRect (r.getX(), r.getY() + r.getHeight() * (float) k / 4.0f, r.getWidth(), 1.0f);
    };

    for (auto* c : std::initializer_list<juce::Component*> { &mappingButton, &promptLabel, &keyboardButton, &velocityButton, &nameEditor, &modeToggle,
                                                             &wholeButton, &clearButton, &transpose, &curveEditor })
        addAndMakeVisible (*c);
    for (auto& b : zoneButtons)
        addAndMakeVisible (b);
}

KeyboardSplitterBody::~KeyboardSplitterBody()
{
    stopTimer();
    for (auto& b : zoneButtons)
        b.setLookAndFeel (nullptr);
    std::shared_ptr<Instrument> keep;
    if (auto* ring = liveActivity (keep))
        ring->capture.exchange (0);
}

void KeyboardSplitterBody::change (std::function<void (KeyboardSplitterSettings&)> f)
{
    editSettings<KeyboardSplitterSettings> (*this, decodeKeyboardSplitter, encodeKeyboardSplitter, defaultKeyboardSplitter, std::move (f));
}

void KeyboardSplitterBody::storeName()
{
    change ([zone = selectedZone, name = nameEditor.getText().trim().toStdString()] (KeyboardSplitterSettings& s) { s.zones[(size_t) zone].name = name; });
}

void KeyboardSplitterBody::setPayload (const std::vector<std::uint8_t>& payload)
{
    settings = decodeKeyboardSplitter (payload).value_or (defaultKeyboardSplitter());
    refresh();
}

void KeyboardSplitterBody::refresh()
{
    promptLabel.setText (mapping.active ? trArgs ("Play the first key of zone {0} (from low to high)", { juce::String (mapping.zone + 2) }) : juce::String(),
                         juce::dontSendNotification);
    for (int i = 0; i < 16; ++i)
    {
        auto& b = zoneButtons[i];
        const bool active = zoneActive (settings.zones[(size_t) i]);
        b.setColour (juce::TextButton::buttonColourId, active ? zoneColour (i).withAlpha (0.55f) : theme::controlFill);
        b.setColour (juce::TextButton::textColourOffId, active ? theme::text : theme::textFaint);
        b.setColour (juce::TextButton::buttonOnColourId, zoneColour (i));
        b.setToggleState (i == selectedZone, juce::dontSendNotification);
    }
    keyboardButton.setToggleState (! settings.velocityMapShown, juce::dontSendNotification);
    velocityButton.setToggleState (settings.velocityMapShown, juce::dontSendNotification);
    const auto& zone = settings.zones[(size_t) selectedZone];
    if (! nameEditor.hasKeyboardFocus (true))
        nameEditor.setText (juce::String::fromUTF8 (zone.name.c_str()), juce::dontSendNotification);
    nameEditor.setTextToShowWhenEmpty (trArgs ("Zone {0}", { juce::String (selectedZone + 1) }), theme::textFaint);
    if (settings.velocityMapShown)
    {
        modeToggle.setButtonText (tr ("Absolute (the map sets the volume)"));
        ui::setControlHint (modeToggle, tr ("Absolute: the velocity map gives the volume instead of scaling the note's"), false, false);
        modeToggle.setToggleState (zone.absolute, juce::dontSendNotification);
    }
    else
    {
        modeToggle.setButtonText (tr ("Random (the map is a probability)"));
        ui::setControlHint (modeToggle, tr ("Random: each note goes to one of the random zones, picked by their keyboard maps"), false, false);
        modeToggle.setToggleState (zone.random, juce::dontSendNotification);
    }
    transpose.setVisible (! settings.velocityMapShown);
    curveEditor.curveColour = zoneColour (selectedZone);
    curveEditor.ghosts.clear();
    for (int i = 0; i < 16; ++i)
        if (i != selectedZone && zoneActive (settings.zones[(size_t) i]))
            curveEditor.ghosts.push_back ({ shownMap (settings, i), zoneColour (i) });
    if (curveEditor.dragIndex < 0 && curveEditor.bendIndex < 0)
        curveEditor.curve = shownMap (settings, selectedZone);
    curveEditor.repaint();
    transpose.repaint();
    repaint();
}

void KeyboardSplitterBody::startMapping()
{
    mapping = startManualMapping();
    selectedZone = 0;
    std::shared_ptr<Instrument> keep;
    if (auto* ring = liveActivity (keep))
    {
        ring->capture.exchange (1);
        discardWaiting (*ring);
    }
    if (settings.velocityMapShown)
        change ([] (KeyboardSplitterSettings& s) { s.velocityMapShown = false; });
    startTimer (30);
    refresh();
}

void KeyboardSplitterBody::takeKeys()
{
    std::shared_ptr<Instrument> keep;
    auto* ring = liveActivity (keep);
    if (ring == nullptr)
        return;
    ring->capture.exchange (1);
    auto copy = settings;
    bool changed = false;
    ring->drain ([&] (const ActivityRing::Entry& e)
    {
        if (mapping.active)
            changed = manualMappingKey (copy, mapping, (int) std::lround (e.x)) || changed;
    });
    if (changed)
    {
        selectedZone = mapping.active ? std::clamp ((int) mapping.zone, 0, 15) : 15;
        change ([copy] (KeyboardSplitterSettings& s) { s = copy; });
    }
    if (! mapping.active)
        finishMapping();
}

void KeyboardSplitterBody::finishMapping()
{
    stopTimer();
    {
        std::shared_ptr<Instrument> keep;
        if (auto* ring = liveActivity (keep))
            ring->capture.exchange (0);
    }
    if (mapping.active)
    {
        auto copy = settings;
        finishManualMapping (copy, mapping);
        change ([copy] (KeyboardSplitterSettings& s) { s = copy; });
    }
    mappingButton.setToggleState (false, juce::dontSendNotification);
    refresh();
}

void KeyboardSplitterBody::resized()
{
    auto r = getLocalBounds().reduced (12, 6);
    auto bottom = r.removeFromBottom (std::min (r.getHeight(), 32));
    mappingButton.setBounds (bottom.removeFromRight (std::min (bottom.getWidth(), 150)).reduced (0, 2));
    bottom.removeFromRight (std::min (bottom.getWidth(), 10));
    promptLabel.setBounds (bottom);
    r.removeFromBottom (std::min (r.getHeight(), 6));

    auto top = r.removeFromTop (std::min (r.getHeight(), 30));
    for (auto& b : zoneButtons)
        b.setBounds (top.removeFromLeft (std::min (top.getWidth(), 30)).reduced (1, 0));
    top.removeFromLeft (std::min (top.getWidth(), 12));
    nameEditor.setBounds (top.removeFromLeft (std::min (top.getWidth(), 150)).reduced (0, 2));
    top.removeFromLeft (std::min (top.getWidth(), 12));
    keyboardButton.setBounds (top.removeFromLeft (std::min (top.getWidth(), 84)).reduced (1, 0));
    velocityButton.setBounds (top.removeFromLeft (std::min (top.getWidth(), 84)).reduced (1, 0));

    r.removeFromTop (std::min (r.getHeight(), 6));
    auto row = r.removeFromTop (std::min (r.getHeight(), 64));
    transpose.setBounds (row.removeFromLeft (std::min (row.getWidth(), 70)));
    row.removeFromLeft (std::min (row.getWidth(), 10));
    modeToggle.setBounds (juce::Rectangle<int> (220, 24).withCentre (row.removeFromLeft (std::min (row.getWidth(), 220)).getCentre()));
    clearButton.setBounds (juce::Rectangle<int> (90, 26).withCentre (row.removeFromRight (std::min (row.getWidth(), 90)).getCentre()));
    row.removeFromRight (std::min (row.getWidth(), 6));
    wholeButton.setBounds (juce::Rectangle<int> (130, 26).withCentre (row.removeFromRight (std::min (row.getWidth(), 130)).getCentre()));
    r.removeFromTop (std::min (r.getHeight(), 6));
    curveEditor.setBounds (r);
}
} // namespace kelv::nfx::editor
