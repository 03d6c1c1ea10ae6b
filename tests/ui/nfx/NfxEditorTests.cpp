#include "../widgets/ChannelPageShot.h"
#include "../widgets/WidgetTestSupport.h"

#include "engine/AudioEngine.h"
#include "instruments/Instrument.h"
#include "instruments/InstrumentKind.h"
#include "instruments/NoteEffectProcessor.h"
#include "instruments/NoteEffectSettings.h"
#include "instruments/nfx/NoteEffectState.h"
#include "model/Song.h"
#include "ui/nfx/NfxBodies.h"
#include "ui/nfx/NfxEditor.h"
#include "ui/theme/Theme.h"

#include <gtest/gtest.h>

using namespace kelv;
using namespace kelv::nfx::editor;

namespace
{
ChannelDef noteEffectChannel (nfx::Kind kind, std::uint32_t tag = 0, std::int32_t port = 0)
{
    ChannelDef c;
    c.name = "Effect";
    nfx::initChannel (c, kind);
    auto state = *nfx::decodeState (c.pluginState);
    state.tag = tag;
    state.port = port;
    c.pluginState = nfx::encodeState (state);
    return c;
}

ChannelDef pluginChannel (const char* name, int port)
{
    ChannelDef c;
    c.name = name;
    c.instrument = (std::uint8_t) InstrumentKind::plugin;
    c.plugin.midiInPort = port;
    return c;
}

struct NfxFixture
{
    AudioEngine engine { false };
    std::unique_ptr<juce::Component> owner;
    NfxEditor* editor = nullptr;

    explicit NfxFixture (std::vector<ChannelDef> channels, int index = 0)
    {
        Song song;
        song.mixer = makeMixerInserts (4);
        song.channels = std::move (channels);
        engine.setSong (std::move (song));
        owner = makeNfxEditor (engine, index);
        editor = dynamic_cast<NfxEditor*> (owner.get());
        owner->setBounds (owner->getBounds()); // lays the children out
    }

    nfx::State stored (int index = 0) const { return *nfx::decodeState (engine.getSong().channels[(size_t) index].pluginState); }

    template <typename B>
    B& body() { return *dynamic_cast<B*> (editor->body.get()); }

    void refresh()
    {
        test::pumpMessages();
        editor->refresh();
    }
};

} // namespace

TEST (NfxEditor, ShellSizesPortRowAndUndo)
{
    NfxFixture f ({ noteEffectChannel (nfx::keyMapper, 0, 3) });
    ASSERT_NE (f.editor, nullptr);
    EXPECT_EQ (f.editor->getWidth(), 620);
    EXPECT_EQ (f.editor->getHeight(), 358 + 78);
    EXPECT_TRUE (f.editor->portSlider.isVisible());
    EXPECT_EQ (f.editor->portSlider.getValue(), 3.0);
    EXPECT_EQ (f.editor->presetsButton.getButtonText(), "Presets");
    EXPECT_EQ (f.editor->body->getHeight(), 358 + 4);

    f.editor->portSlider.setValue (4.0, juce::sendNotificationSync);
    EXPECT_EQ (f.stored().port, 4);
    f.engine.undo();
    f.refresh();
    EXPECT_EQ (f.stored().port, 3);
    EXPECT_EQ (f.editor->portSlider.getValue(), 3.0);
    EXPECT_FALSE (f.engine.canUndo());

    // A patcher node: no port row, the body's height plus the header.
    auto node = std::make_unique<NfxEditor> (f.engine, [] (Song& s) { return &s.channels[0]; }, -1, [] { return std::shared_ptr<Instrument>(); });
    EXPECT_FALSE (node->portSlider.isVisible());
    EXPECT_EQ (node->getHeight(), 358 + 44);
    EXPECT_EQ (node->getWidth(), 620);

    // A Level Scaler prefers 700 px.
    NfxFixture wide ({ noteEffectChannel (nfx::levelScaler) });
    EXPECT_EQ (wide.editor->getWidth(), 700);
}

TEST (NfxEditor, OutOfRangeChannelEditsNothing)
{
    NfxFixture f ({ noteEffectChannel (nfx::colorMapper) }, 5);
    EXPECT_EQ (f.editor->kind, nfx::keyMapper);
    EXPECT_EQ (f.editor->portSlider.getValue(), 0.0);
    const auto before = f.engine.getSong().channels[0].pluginState;
    f.body<KeyMapperBody>().change ([] (nfx::KeyMapperSettings& s) { s.offset = 5; });
    f.editor->portSlider.setValue (9.0, juce::sendNotificationSync);
    EXPECT_EQ (f.engine.getSong().channels[0].pluginState, before);
}

TEST (NfxEditor, ScriptTagsAreMadeUniqueWithoutUndo)
{
    NfxFixture f ({ noteEffectChannel (nfx::scriptKind, 0) });
    const auto tag = f.stored().tag;
    EXPECT_NE (tag, 0u);
    EXPECT_EQ (tag & 1u, 1u);
    EXPECT_FALSE (f.engine.canUndo());

    // Duplicated channels share a tag; a patcher node carrying it counts too.
    auto a = noteEffectChannel (nfx::scriptKind, 77), b = noteEffectChannel (nfx::scriptKind, 77);
    NfxFixture twins ({ a, b }, 1);
    EXPECT_EQ (twins.stored (0).tag, 77u);
    EXPECT_NE (twins.stored (1).tag, 77u);

    ChannelDef host;
    host.instrument = (std::uint8_t) InstrumentKind::patcher;
    PatchNode node;
    node.channel = noteEffectChannel (nfx::scriptKind, 5);
    host.patcher.nodes.push_back (node);
    NfxFixture nested ({ noteEffectChannel (nfx::scriptKind, 5), host });
    EXPECT_NE (nested.stored (0).tag, 5u);
    NfxFixture alone ({ noteEffectChannel (nfx::scriptKind, 5) });
    EXPECT_EQ (alone.stored (0).tag, 5u);
}

TEST (NfxEditor, ConnectMenuPointsPluginsAtThePort)
{
    NfxFixture none ({ noteEffectChannel (nfx::keyMapper, 0, 2) });
    const auto empty = test::itemsOf (none.editor->connectMenu());
    ASSERT_EQ (empty.size(), 1u);
    EXPECT_EQ (empty[0].text, "(no plugin channel in the Channel Deck)");
    EXPECT_FALSE (empty[0].isEnabled);

    NfxFixture f ({ noteEffectChannel (nfx::keyMapper, 0, 2), pluginChannel ("Keys", -1), pluginChannel ("Pads", 2) });
    const auto items = test::itemsOf (f.editor->connectMenu());
    ASSERT_EQ (items.size(), 2u);
    EXPECT_FALSE (items[0].isTicked);
    EXPECT_TRUE (items[1].isTicked);
    test::triggerItem (f.editor->connectMenu(), "Keys");
    EXPECT_EQ (f.engine.getSong().channels[1].plugin.midiInPort, 2);
    test::triggerItem (f.editor->connectMenu(), "Pads");
    EXPECT_EQ (f.engine.getSong().channels[2].plugin.midiInPort, -1);
    test::triggerItem (f.editor->connectMenu(), "Pads");
    EXPECT_EQ (f.engine.getSong().channels[2].plugin.midiInPort, 2);
}

TEST (NfxEditor, PresetsMenuArrowsAndDefault)
{
    NfxFixture f ({ noteEffectChannel (nfx::keyMapper) });
    const auto entries = f.editor->presetEntries();
    ASSERT_FALSE (entries.empty());
    const auto menu = test::itemsOf (f.editor->presetMenu());
    EXPECT_EQ (menu[0].text, "Default");
    EXPECT_GT (menu.size(), 1u);

    f.editor->stepPreset (1);
    EXPECT_EQ (f.editor->presetName, entries.front().name);
    EXPECT_EQ (f.stored().payload, entries.front().payload);
    EXPECT_EQ (f.editor->presetsButton.getButtonText(), entries.front().name);
    f.editor->stepPreset (-1);
    EXPECT_EQ (f.editor->presetName, entries.back().name);
    f.editor->stepPreset (1);
    EXPECT_EQ (f.editor->presetName, entries.front().name);
    test::triggerItem (f.editor->presetMenu(), "Default");
    EXPECT_EQ (f.stored().payload, nfx::defaultPayload (nfx::keyMapper));
    EXPECT_EQ (f.editor->presetsButton.getButtonText(), "Default");

    // The Color Mapper has no presets of its own: "Default" alone, and the arrows do nothing.
    NfxFixture colour ({ noteEffectChannel (nfx::colorMapper) });
    EXPECT_EQ (test::itemsOf (colour.editor->presetMenu()).size(), 1u);
    colour.editor->stepPreset (1);
    EXPECT_TRUE (colour.editor->presetName.isEmpty());
    EXPECT_FALSE (colour.engine.canUndo());
}

TEST (NfxKeyMapperBody, GridClicksEditTheRows)
{
    NfxFixture f ({ noteEffectChannel (nfx::keyMapper) });
    auto& body = f.body<KeyMapperBody>();
    body.setSize (620, 358);
    const float cw = (620.0f - 56.0f - 8.0f) / 36.0f, ch = (358.0f - 68.0f - 20.0f) / 12.0f;
    const auto cellCentre = [&] (int row, int target) { return juce::Point<float> (56.0f + (target + 12.5f) * cw, 68.0f + (11.5f - row) * ch); };
    const auto rows = [&] { return nfx::decodeKeyMapper (f.stored().payload)->rows; };

    ASSERT_EQ (body.cellAt (cellCentre (0, 0))->target, 0);
    EXPECT_EQ (body.cellAt (cellCentre (11, 23))->row, 11);
    EXPECT_FALSE (body.cellAt ({ 10.0f, 100.0f }).has_value());

    body.mouseDown (test::mouseAt (body, cellCentre (0, 0), test::leftButton()));
    EXPECT_TRUE (rows()[0].empty());
    body.mouseDown (test::mouseAt (body, cellCentre (0, 7), test::leftButton()));
    EXPECT_EQ (rows()[0], (std::vector<std::int16_t> { 7 }));
    body.mouseDown (test::mouseAt (body, cellCentre (0, 19), juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier)));
    EXPECT_EQ (rows()[0], (std::vector<std::int16_t> { 19 }));
    body.mouseDown (test::mouseAt (body, cellCentre (0, 3), juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier | juce::ModifierKeys::altModifier)));
    EXPECT_EQ (rows()[0], (std::vector<std::int16_t> { 0 }));
    body.mouseDown (test::mouseAt (body, cellCentre (5, 9), test::leftButton()));
    body.mouseDown (test::mouseAt (body, { 20.0f, cellCentre (5, 0).y }, juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier)));
    EXPECT_EQ (rows()[5], (std::vector<std::int16_t> { 5 }));

    // Hover hint with the base key D.
    body.change ([] (nfx::KeyMapperSettings& s) { s.baseKey = 2; });
    f.refresh();
    body.mouseMove (test::mouseAt (body, cellCentre (2, 14)));
    EXPECT_TRUE (body.getProperties()["kelvHint"].toString().startsWith ("E plays E (+12) - left-click"));

    // Multimode shown clamped, the slide's text, and the dim colour while disabled.
    body.change ([] (nfx::KeyMapperSettings& s) { s.multimode = 7; });
    f.refresh();
    EXPECT_EQ (body.multimodeBox.getText(), "Cycle down");
    EXPECT_EQ (body.slide.spec.toText (96.0), "2:00");
    EXPECT_EQ (body.slide.spec.toText (5.0), "0:05");
    body.multimodeBox.setSelectedId (3, juce::sendNotificationSync);
    EXPECT_EQ (nfx::decodeKeyMapper (f.stored().payload)->multimode, 2);
    test::saveShot (test::paintToImage (*f.editor), "nfx-keymapper", 1);
}

TEST (NfxColorMapperBody, BoxesEditOneEntryEach)
{
    NfxFixture f ({ noteEffectChannel (nfx::colorMapper) });
    auto& body = f.body<ColorMapperBody>();
    EXPECT_EQ (body.outputBoxes[3].getSelectedId(), 4);
    EXPECT_EQ (body.colourBoxes[15].getSelectedId(), 16);
    body.outputBoxes[0].setSelectedId (3, juce::sendNotificationSync);
    const auto s = *nfx::decodeColorMapper (f.stored().payload);
    EXPECT_EQ (s.voice[0], 2);
    for (int i = 1; i < 16; ++i)
        EXPECT_EQ (s.voice[(size_t) i], i);
    body.setSize (700, 260);
    EXPECT_EQ (body.outputBoxes[0].getX(), 80);
    EXPECT_EQ (body.outputBoxes[8].getY(), body.outputBoxes[0].getY());
    EXPECT_EQ (ColorMapperBody::swatchColour (0), theme::noteHigh);
    EXPECT_NEAR (ColorMapperBody::swatchColour (8).getHue(), 0.52f, 0.01f);
    test::saveShot (test::paintToImage (*f.editor), "nfx-colormapper", 1);
}

TEST (NfxLevelScalerBody, RowsResetPersistenceAndGraph)
{
    NfxFixture f ({ noteEffectChannel (nfx::levelScaler) });
    auto& body = f.body<LevelScalerBody>();
    const auto stored = [&] { return *nfx::decodeLevelScaler (f.stored().payload); };
    body.rowButtons[3].onClick();
    EXPECT_EQ (stored().selected, 3);
    f.refresh();
    EXPECT_TRUE (body.rowButtons[3].getToggleState());
    EXPECT_FALSE (body.rowButtons[0].getToggleState());
    EXPECT_EQ (body.center.getValue(), 4096.0);

    body.humanize.apply (8192.0);
    body.multiply.apply (-4096.0);
    EXPECT_EQ (stored().properties[3].humanize, 8192);
    body.resetButton.onClick();
    EXPECT_EQ (stored().properties[3], nfx::defaultLevelScaler().properties[3]);
    f.refresh();
    body.center.mouseDoubleClick (test::mouseAt (body.center, { 5.0f, 5.0f }));
    EXPECT_EQ (stored().properties[3].center, 0);

    EXPECT_EQ (percentText (4096.0 / 8192.0), "50%");
    EXPECT_EQ (percentText (1000.0 / 8192.0), "12.207%");
    EXPECT_EQ (signedPercentText (-0.5), "-50%");
    EXPECT_EQ (body.persistence.spec.toText (12288.0), "75%");
    EXPECT_EQ (body.multiply.spec.toText (-4096.0), juce::String::fromUTF8 ("\xc3\x97-0.50"));

    // The persistence knob edits nothing in the song.
    const auto before = f.engine.getSong().channels[0].pluginState;
    body.persistence.apply (1.0);
    EXPECT_EQ (body.persistenceAmount, 1.0);
    EXPECT_EQ (f.engine.getSong().channels[0].pluginState, before);

    // Dots rise, then fade by the persistence; at 1 a dot is gone two ticks after its peak.
    body.events = { { 0.5f, 0.5f, 0.0f, true } };
    int ticks = 0;
    while (! body.events.empty() && ticks < 100)
    {
        body.tick();
        ++ticks;
    }
    EXPECT_EQ (ticks, 8);

    body.setSize (700, 360);
    EXPECT_EQ (body.graphArea, juce::Rectangle<float> (252.0f, 42.0f, 426.0f, 312.0f));
    body.setSize (260, 360);
    EXPECT_TRUE (body.graphArea.isEmpty());
    body.setSize (700, 360);
    body.humanize.apply (8192.0);
    f.refresh();
    test::saveShot (test::paintToImage (*f.editor), "nfx-levelscaler", 1);
}

TEST (ScreenNfxEditor, ChannelSettingsShowTheNoteEffectEditor)
{
    KELV_NEEDS_DISPLAY();
    test::AppLook look;
    NfxFixture f ({ noteEffectChannel (nfx::keyMapper) });
    test::expectChannelPage<NfxEditor> (f.engine, 0, "nfx-window");
}

namespace
{
/** A live note-effect instrument whose processor only carries the activity ring. */
struct RingProcessor : nfx::Processor
{
    nfx::Kind kind() const noexcept override { return nfx::keyboardSplitter; }
    void releaseAll (nfx::EventBuffer&) noexcept override {}
    void process (const nfx::VoiceEvent*, int, int, const nfx::ProcessContext&, nfx::EventBuffer&) noexcept override {}
    bool update (const std::vector<std::uint8_t>&) override { return true; }

    /** What the processor does with a note start while keys are captured. */
    void capture (int key)
    {
        const auto w = activity.writeIndex.load();
        activity.entries[w % 256] = { 0, (float) key, 1.0f };
        activity.writeIndex.store (w + 1);
    }
};

struct RingInstrument : Instrument
{
    RingProcessor processor;
    void prepare (double) override {}
    void noteOn (int, float) override {}
    void noteOff (int) override {}
    void allNotesOff() override {}
    void render (float*, float*, int, float, float) override {}
    nfx::Processor* noteProcessor() override { return &processor; }
};

double keyLevel (const nfx::KeyboardSplitterSettings& s, int zone, int key) { return s.zones[(size_t) zone].keys.valueAt (key / 132.0); }
} // namespace

TEST (NfxKeyboardSplitterBody, ZonesMapsAndNames)
{
    NfxFixture f ({ noteEffectChannel (nfx::keyboardSplitter) });
    auto& body = f.body<KeyboardSplitterBody>();
    const auto stored = [&] { return *nfx::decodeKeyboardSplitter (f.stored().payload); };
    EXPECT_EQ (f.editor->getWidth(), 860);
    body.zoneButtons[3].onClick();
    EXPECT_EQ (body.selectedZone, 3);
    EXPECT_FALSE (f.engine.canUndo());
    EXPECT_TRUE (body.zoneButtons[3].getToggleState());

    body.wholeButton.onClick();
    EXPECT_TRUE (stored().zones[3].keys.isConstant (1.0));
    f.refresh();
    EXPECT_TRUE (KeyboardSplitterBody::zoneActive (body.settings.zones[3]));
    EXPECT_EQ (body.curveEditor.ghosts.size(), 1u); // zone 1 covers the keyboard by default

    body.velocityButton.onClick();
    EXPECT_TRUE (stored().velocityMapShown);
    f.refresh();
    EXPECT_FALSE (body.transpose.isVisible());
    EXPECT_EQ (body.modeToggle.getButtonText(), "Absolute (the map sets the volume)");
    body.modeToggle.setToggleState (true, juce::dontSendNotification);
    body.modeToggle.onClick();
    EXPECT_TRUE (stored().zones[3].absolute);
    EXPECT_FALSE (stored().zones[3].random);
    body.clearButton.onClick();
    EXPECT_TRUE (stored().zones[3].velocity.isConstant (1.0));

    body.keyboardButton.onClick();
    f.refresh();
    body.clearButton.onClick();
    f.refresh();
    EXPECT_FALSE (KeyboardSplitterBody::zoneActive (body.settings.zones[3]));
    EXPECT_TRUE (body.transpose.isVisible());
    body.transpose.apply (7.4);
    EXPECT_EQ (stored().zones[3].transpose, 7);

    body.nameEditor.setText ("  Bass  ");
    body.nameEditor.onReturnKey();
    EXPECT_EQ (stored().zones[3].name, "Bass");
    EXPECT_EQ (KeyboardSplitterBody::zoneColour (0).getHue(), 0.0f);
    test::saveShot (test::paintToImage (*f.editor), "nfx-splitter", 1);
}

TEST (NfxKeyboardSplitterBody, ManualMappingByPlaying)
{
    auto live = std::make_shared<RingInstrument>();
    Song song;
    song.mixer = makeMixerInserts (4);
    song.channels.push_back (noteEffectChannel (nfx::keyboardSplitter));
    AudioEngine engine { false };
    engine.setSong (std::move (song));
    NfxEditor editor (engine, [] (Song& s) { return &s.channels[0]; }, 0, [live] { return live; });
    auto& body = *dynamic_cast<KeyboardSplitterBody*> (editor.body.get());
    const auto stored = [&] { return *nfx::decodeKeyboardSplitter (nfx::decodeState (engine.getSong().channels[0].pluginState)->payload); };
    auto& ring = live->processor.activity;

    body.velocityButton.onClick();
    editor.refresh();
    ring.entries[0] = { 0, 99.0f, 1.0f }; // waiting before the mapping starts: discarded
    ring.writeIndex.store (1);
    body.mappingButton.setToggleState (true, juce::dontSendNotification);
    body.mappingButton.onClick();
    EXPECT_EQ (ring.capture.load(), 1);
    EXPECT_EQ (ring.readIndex.load(), 1u);
    EXPECT_FALSE (stored().velocityMapShown);
    editor.refresh();
    EXPECT_EQ (body.promptLabel.getText(), "Play the first key of zone 2 (from low to high)");

    for (int key : { 48, 52, 48, 0 })
        live->processor.capture (key);
    body.takeKeys();
    editor.refresh();
    auto s = stored();
    EXPECT_EQ (keyLevel (s, 0, 47), 1.0);
    EXPECT_EQ (keyLevel (s, 0, 48), 0.0);
    EXPECT_EQ (keyLevel (s, 1, 48), 1.0);
    EXPECT_EQ (keyLevel (s, 1, 51), 1.0);
    EXPECT_EQ (keyLevel (s, 1, 52), 0.0);
    EXPECT_EQ (body.mapping.zone, 2);
    EXPECT_EQ (body.selectedZone, 2);

    body.mappingButton.setToggleState (false, juce::dontSendNotification);
    body.mappingButton.onClick();
    s = stored();
    EXPECT_EQ (keyLevel (s, 2, 52), 1.0);
    EXPECT_EQ (keyLevel (s, 2, 131), 1.0);
    EXPECT_TRUE (s.zones[3].keys.isConstant (0.0));
    EXPECT_EQ (ring.capture.load(), 0);

    // Fifteen rising keys end the mapping by themselves on zone 16.
    editor.refresh();
    body.mappingButton.setToggleState (true, juce::dontSendNotification);
    body.mappingButton.onClick();
    for (int k = 1; k <= 15; ++k)
        live->processor.capture (k * 8);
    body.takeKeys();
    EXPECT_FALSE (body.mappingButton.getToggleState());
    EXPECT_EQ (body.selectedZone, 15);
    EXPECT_EQ (keyLevel (stored(), 15, 131), 1.0);
    EXPECT_EQ (ring.capture.load(), 0);
}

TEST (NfxEnvelopeBody, ArticulatorsPartsViewsAndKnobs)
{
    NfxFixture f ({ noteEffectChannel (nfx::envelope) });
    auto& body = f.body<EnvelopeBody>();
    const auto stored = [&] { return *nfx::decodeEnvelope (f.stored().payload); };
    EXPECT_EQ (f.editor->getWidth(), 860);
    EXPECT_EQ (f.editor->getHeight(), 470 + 78);
    EXPECT_FALSE (body.curveEditor.midLine); // Velocity's envelope

    body.articulatorButtons[2].onClick();
    body.partButtons[1].onClick();
    f.refresh();
    EXPECT_EQ (stored().globals[1], 2);
    EXPECT_EQ (stored().globals[2], 1);
    EXPECT_TRUE (body.articulatorButtons[2].getToggleState());
    EXPECT_TRUE (body.curveEditor.midLine);

    // Keys: low above high raises high; high below low lowers low; the key names.
    body.high.apply (60.0);
    body.low.apply (72.0);
    EXPECT_EQ (stored().articulators[2].lowKey, 72);
    EXPECT_EQ (stored().articulators[2].highKey, 72);
    f.refresh();
    body.high.apply (50.0);
    EXPECT_EQ (stored().articulators[2].lowKey, 50);
    EXPECT_EQ (body.low.spec.toText (0.0), "-");
    EXPECT_EQ (body.low.spec.toText (61.0), "C4");
    EXPECT_EQ (body.high.spec.toText (132.0), "B9");
    EXPECT_EQ (body.baseLevel.spec.toText (128.0), "50%");
    EXPECT_EQ (body.baseLevel.spec.toText (86.0), "33.5938%");
    EXPECT_EQ (body.speed.spec.toText (40898.0), "0.50");
    EXPECT_EQ (body.speed.spec.toText (65536.0), "16.0");

    body.baseLevel.apply (64.0);
    EXPECT_FLOAT_EQ (stored().articulators[2].properties[1].levels[0], 0.25f);

    // The LFO view shows its own knobs in the same places, and its toggles edit its curve.
    body.lfoButton.onClick();
    f.refresh();
    EXPECT_FALSE (body.attack.isVisible());
    EXPECT_TRUE (body.speed.isVisible());
    EXPECT_EQ (body.speed.getBounds(), body.attack.getBounds());
    EXPECT_EQ (body.onToggle.getButtonText(), "LFO on");
    body.onToggle.setToggleState (true, juce::dontSendNotification);
    body.onToggle.onClick();
    EXPECT_EQ (stored().articulators[2].properties[1].curveB.kept[1], -1);
    f.refresh();
    EXPECT_TRUE (EnvelopeBody::articulatorInUse (body.settings.articulators[2]));
    body.tempoToggle.setToggleState (true, juce::dontSendNotification);
    body.tempoToggle.onClick();
    EXPECT_EQ (stored().articulators[2].properties[1].curveB.kept[0] & 1, 1);
    body.speed.apply (1000.0);
    EXPECT_EQ (stored().articulators[2].properties[1].afterB[0], 1000);

    // Fewer points than the marked indexes: they move to the last point; -1 stays.
    body.envelopeButton.onClick();
    body.partButtons[0].onClick();
    f.refresh();
    auto edited = body.curveEditor.curve;
    edited.points.resize (2);
    body.curveEditor.onChange (edited);
    const auto curve = stored().articulators[2].properties[0].curveA;
    EXPECT_EQ (curve.points.size(), 2u);
    EXPECT_EQ (curve.kept[2], 1);
    EXPECT_EQ (curve.kept[3], -1);
    EXPECT_EQ (curve.kept[4], 1);

    // Only the first articulator is in use by default; the others show their numbers dim.
    EXPECT_TRUE (EnvelopeBody::articulatorInUse (nfx::defaultEnvelope().articulators[0]));
    EXPECT_FALSE (EnvelopeBody::articulatorInUse (nfx::defaultEnvelope().articulators[5]));
    f.refresh();
    test::saveShot (test::paintToImage (*f.editor), "nfx-envelope", 1);
}

namespace
{
nfx::SequencerSettings storedSequencer (NfxFixture& f) { return *nfx::decodeSequencer (f.stored().payload); }

ChannelDef sequencerChannel (const std::function<void (nfx::SequencerSettings&)>& edit)
{
    auto c = noteEffectChannel (nfx::sequencer);
    auto state = *nfx::decodeState (c.pluginState);
    auto bank = *nfx::decodeSequencer (state.payload);
    edit (bank);
    state.payload = nfx::encodeSequencer (bank);
    c.pluginState = nfx::encodeState (state);
    return c;
}
} // namespace

TEST (NfxSequencerBody, ProgramsChainsAndBoxes)
{
    NfxFixture f ({ noteEffectChannel (nfx::sequencer) });
    auto& body = f.body<SequencerBody>();
    EXPECT_EQ (f.editor->getWidth(), 1080);
    const int n = (int) body.settings.programs.size();
    body.change ([] (nfx::SequencerSettings& s) { s.setValue (8, 0); });
    f.refresh();
    EXPECT_TRUE (body.programButton.getButtonText().startsWith ("000. "));
    body.previousProgramButton.onClick();
    EXPECT_EQ (storedSequencer (f).currentProgram(), n - 1);

    EXPECT_EQ (body.chainBox.getNumItems(), 17);
    EXPECT_EQ (body.chainBox.getItemText (0), "None");
    body.chainBox.setSelectedItemIndex (0, juce::sendNotificationSync);
    EXPECT_EQ (storedSequencer (f).value (11), -1);
    body.scaleKeyBox.setSelectedItemIndex (3, juce::sendNotificationSync); // "C#"
    EXPECT_EQ (storedSequencer (f).value (57), 3);
    body.stepsKnob->apply (12.0);
    EXPECT_EQ (storedSequencer (f).value (40), 12);
    EXPECT_EQ (body.fixedKeyKnob->spec.toText (60.0), "C4");
    EXPECT_EQ (body.gateKnob->spec.toText (90.0), "90 %");
    EXPECT_EQ (body.swingKnob->spec.toText (-2.0), "-2");

    // A bank of one program: "<" stays, "?" does nothing; chains read empty.
    NfxFixture one ({ sequencerChannel ([] (nfx::SequencerSettings& s) { s.programs.resize (1); s.chains.clear(); }) });
    auto& single = one.body<SequencerBody>();
    single.previousProgramButton.onClick();
    EXPECT_EQ (storedSequencer (one).currentProgram(), 0);
    const bool before = one.engine.canUndo();
    single.randomProgram();
    EXPECT_EQ (one.engine.canUndo(), before);
    EXPECT_EQ (single.chainBox.getItemText (1), "01. Chain 1 (empty)");
    EXPECT_EQ (single.chainBox.getItemText (16), "16. Chain 16 (empty)");

    // A bank of 40 programs has three groups in its program menu, the last holding 32..39.
    NfxFixture forty ({ sequencerChannel ([] (nfx::SequencerSettings& s) { s.programs.resize (40); }) });
    const auto menu = test::itemsOf (forty.body<SequencerBody>().programMenu());
    ASSERT_EQ (menu.size(), 3u);
    EXPECT_EQ (menu[2].text, "032-047");
    EXPECT_EQ (test::itemsOf (*menu[2].subMenu).size(), 8u);
    EXPECT_TRUE (menu[0].isTicked);
}

TEST (NfxSequencerBody, GridPaintsAndWheelsSteps)
{
    NfxFixture f ({ noteEffectChannel (nfx::sequencer) });
    auto& body = f.body<SequencerBody>();
    auto& grid = body.grid;
    grid.setSize (140 + 16 * 40, 18 + 7 * 20);
    const auto cell = [&] (int step, int row, int rows) { return juce::Point<float> (140.0f + step * 40.0f + 20.0f, (row + 0.5f) * (7 * 20.0f) / rows); };
    const auto laneValue = [&] (int storage, int step) { return (int) storedSequencer (f).program().lanes[(size_t) storage][(size_t) step]; };
    const auto click = [&] (juce::Point<float> p, juce::ModifierKeys mods)
    {
        grid.mouseDown (test::mouseAt (grid, p, mods));
        f.refresh();
    };
    EXPECT_EQ (grid.stepAt (10.0f), 0);
    EXPECT_EQ (grid.stepAt (5000.0f), 15);

    // Note select without Poly: the row's bit alone.
    body.change ([] (nfx::SequencerSettings& s) { s.setValue (66, 0); s.program().lanes[3][2] = 0; });
    f.refresh();
    click (cell (2, 4, 7), test::leftButton()); // row 4 = bit 2, "N1"
    EXPECT_EQ (laneValue (3, 2), 4);
    // With Poly a drag from an empty cell sets the pressed row's bit in every step crossed.
    body.change ([] (nfx::SequencerSettings& s) { s.setValue (66, 1); for (int k = 0; k < 4; ++k) s.program().lanes[3][(size_t) k] = 1; });
    f.refresh();
    grid.mouseDown (test::mouseAt (grid, cell (0, 0, 7), test::leftButton()));
    for (int step = 1; step < 4; ++step)
        grid.mouseDrag (test::mouseAt (grid, cell (step, step % 7, 7), test::leftButton()));
    f.refresh();
    for (int step = 0; step < 4; ++step)
        EXPECT_EQ (laneValue (3, step), 1 | 64) << step;

    // Right clicks: octave 0 only, velocity 96, step type "Note".
    const juce::ModifierKeys right (juce::ModifierKeys::rightButtonModifier);
    body.selectLane (2);
    click (cell (5, 0, 7), right);
    EXPECT_EQ (laneValue (1, 5), 8);
    EXPECT_EQ (body.stepText (2, 5), "-");
    body.selectLane (1);
    click (cell (5, 0, 7), right);
    EXPECT_EQ (laneValue (4, 5), 96);
    body.selectLane (4);
    click (cell (5, 0, 6), right);
    EXPECT_EQ (laneValue (2, 5), 1);

    // Wheel: N5 alone stays on the way up and becomes N4 on the way down; a gate of 32x goes to 6.
    body.selectLane (0);
    body.change ([] (nfx::SequencerSettings& s) { s.program().lanes[3][7] = 64; s.program().lanes[5][7] = 5; });
    f.refresh();
    grid.mouseWheelMove (test::mouseAt (grid, cell (7, 0, 7)), test::wheel (0.0f, 1.0f));
    EXPECT_EQ (laneValue (3, 7), 64);
    grid.mouseWheelMove (test::mouseAt (grid, cell (7, 0, 7)), test::wheel (0.0f, -1.0f));
    EXPECT_EQ (laneValue (3, 7), 32);
    f.refresh();
    EXPECT_EQ (body.stepText (0, 7), "N4");
    body.selectLane (3);
    grid.mouseWheelMove (test::mouseAt (grid, cell (7, 0, 9)), test::wheel (0.0f, 1.0f));
    EXPECT_EQ (laneValue (5, 7), 6);
    f.refresh();
    EXPECT_EQ (body.stepText (3, 7), "32x");

    body.selectLane (0);
    body.setSize (1080, 470);
    test::saveShot (test::paintToImage (*f.editor), "nfx-sequencer", 1);
}

namespace
{
ChannelDef scriptChannel (const std::string& source)
{
    auto c = noteEffectChannel (nfx::scriptKind, 9);
    auto state = *nfx::decodeState (c.pluginState);
    auto preset = nfx::defaultScriptPreset();
    nfx::setScriptSource (preset, source);
    state.payload = nfx::encodeScriptPayload (preset);
    c.pluginState = nfx::encodeState (state);
    return c;
}

const char* const dialogScript = R"(import redaz as nfx
def createDialog():
    d = nfx.ZivDialog('Gate', 'Opens and closes')
    d.addInputKnob('Gain', 5, 0, 10)
    d.addGroup('More')
    d.addInputKnobInt('Steps', 2, 1, 8)
    d.addInputCombo('Mode', 'a,b,c', 1)
    d.addInputCheckbox('On', True)
    d.addInputText('Name', 'abc')
    d.endGroup()
    return d
nfx.addOutputController('gain', 0.25)
)";
} // namespace

TEST (NfxScriptBody, DialogControlsEditThePreset)
{
    NfxFixture f ({ scriptChannel (dialogScript) });
    auto& body = f.body<ScriptBody>();
    ASSERT_NE (body.info, nullptr);
    ASSERT_TRUE (body.info->ok) << body.info->error;
    EXPECT_EQ (body.headerText(), "Gate: Opens and closes");
    // One title entry for the group, then one entry per control.
    ASSERT_EQ (body.entries.size(), 6u);
    EXPECT_EQ (body.entries[1].index, -1);
    EXPECT_EQ (body.entries[1].group, "More");

    auto* knob = dynamic_cast<Knob*> (body.entries[0].control.get());
    ASSERT_NE (knob, nullptr);
    EXPECT_EQ (knob->getValue(), 5.0);
    knob->apply (7.5);
    const auto preset = *nfx::decodeScriptPayload (f.stored().payload);
    const auto stored = nfx::script::valuesFromPreset (*body.info, preset);
    EXPECT_DOUBLE_EQ (stored.values[0], 7.5);
    EXPECT_TRUE (f.engine.canUndo());

    auto* combo = dynamic_cast<juce::ComboBox*> (body.entries[3].control.get());
    ASSERT_NE (combo, nullptr);
    EXPECT_EQ (combo->getSelectedId(), 2);
    combo->setSelectedId (3, juce::sendNotificationSync);
    f.refresh();
    EXPECT_DOUBLE_EQ (body.values.values[2], 2.0);
    EXPECT_EQ (knob->spec.toText (7.5), "7.50");
    EXPECT_EQ (dynamic_cast<Knob*> (body.entries[2].control.get())->spec.toText (3.0), "3");

    body.setSize (760, 520);
    test::saveShot (test::paintToImage (*f.editor), "nfx-script-ui", 1);
}

TEST (NfxScriptBody, SourceEditingApplyRevertAndErrors)
{
    NfxFixture f ({ scriptChannel ("import redaz as nfx\n") });
    auto& body = f.body<ScriptBody>();
    EXPECT_EQ (body.editorText(), "import redaz as nfx\n");
    EXPECT_EQ (body.applyButton.getButtonText(), "Run again");
    EXPECT_FALSE (body.revertButton.isEnabled());

    body.document.insertText (body.document.getNumCharacters(), "x = (\n");
    EXPECT_EQ (body.applyButton.getButtonText(), "Apply (Ctrl+Enter)");
    EXPECT_TRUE (body.revertButton.isEnabled());
    body.applySource();
    f.refresh();
    EXPECT_EQ (nfx::scriptSource (*nfx::decodeScriptPayload (f.stored().payload)), "import redaz as nfx\nx = (\n");
    EXPECT_EQ (body.applyButton.getButtonText(), "Run again");
    // The script does not compile: its message names the line.
    EXPECT_FALSE (body.info->ok);
    EXPECT_GE (body.errorLine, 2);
    EXPECT_TRUE (body.message.startsWith ("Line "));

    body.document.insertText (0, "# edit\n");
    body.revertButton.onClick();
    EXPECT_EQ (body.editorText(), "import redaz as nfx\nx = (\n");

    body.setTab (1);
    EXPECT_TRUE (body.applyButton.isVisible());
    EXPECT_FALSE (body.viewport.isVisible());
    body.setTab (3);
    EXPECT_TRUE (body.referenceView.isVisible());
    EXPECT_TRUE (body.referenceView.getText().isNotEmpty());
    body.setSize (760, 520);
    body.setTab (1);
    test::saveShot (test::paintToImage (*f.editor), "nfx-script-source", 1);
}

TEST (NfxScriptBody, PythonColouring)
{
    juce::CodeDocument doc;
    doc.replaceAllContent ("@dec\ndef f(x): return r'a' + \"\"\"b\nc\"\"\" # note\nprint(12.5_0)");
    PythonTokeniser tokeniser;
    juce::CodeDocument::Iterator it (doc);
    std::vector<int> types;
    while (! it.isEOF())
        types.push_back (tokeniser.readNextToken (it));
    const std::vector<int> expected { 5, 1, 0, 6, 0, 6, 6, 1, 2, 6, 2, 3, 5, 6, 4, 6 };
    EXPECT_EQ (types, expected);
}
