// What the rack expects of every instrument kind, run on each kind as the rack's factory makes it
// from a channel. A new kind gets these tests by adding its row to `kindRows`.
#include "engine/rack/ChannelInstruments.h"
#include "instruments/InstrumentKind.h"
#include "instruments/RenderState.h"
#include "instruments/RoReveIndex.h"
#include "instruments/RoReveState.h"
#include "instruments/additive/harmova/HarmovaPatch.h"
#include "instruments/drgen/dazovuv/DazOvuvState.h"
#include "instruments/redizivo/RedIzivoState.h"
#include "instruments/soundfont/SoundFontParams.h"
#include "instruments/waverover/WaveRoverState.h"
#include "instruments/rezuvir/RezuvirState.h"
#include "instruments/ziveda/ZivedaState.h"
#include "instruments/zizuzuroza/ZizuzurozaState.h"
#include "instruments/drgen/ri10/Ri10State.h"
#include "instruments/drgen/zurikick/ZuriKickState.h"
#include "model/ChannelDef.h"
#include "plugins/PluginHost.h"
#include "tests/support/TestPlugins.h"
#include "ConfigureHammer.h"
#include "rididod/RididodFixture.h"
#include "InstrumentFixtures.h"
#include "RezuvirFixtures.h"
#include "rur/RurFixtures.h"
#include "soundfont/FontBuilder.h"
#include "TestSignals.h"
#include "vozude/VozudeImageFixture.h"
#include "vozude/VozudeSoundFixture.h"
#include "verowave/VeroWaveFixtures.h"
#include "ZiveroFixtures.h"
#include "TranziraBassFixtures.h"
#include "vayler/VaylerFixtures.h"
#include "vuraduv/VurAduvFixtures.h"
#include "ziruredid/ZiruRedidFixtures.h"
#include "ziveda/ZivedaSoundFixture.h"
#include "morvane/MorvaneFixture.h"
#include "drgen/DizaVuzuFixture.h"
#include "drgen/VivuRirerFixture.h"
#include "vexic/VexicFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace kelv
{
namespace
{
using namespace test;
using namespace drgentest;

/** One instrument kind: the channel that makes it sound (or not) and what it is expected to do. */
struct KindRow
{
    const char* name;
    InstrumentKind kind;
    int key = 60;
    bool sounds = true;              // a note makes sound
    bool followsChannelPitch = false; // sounding notes move with setPitch once it was called
    bool anchorsPitch = false;        // a note started before any setPitch keeps its pitch
    bool glides = false;              // takes the rack's glide hand-over
    bool porta = false;               // the glide comes with the porta flag
    std::function<void (ChannelDef&)> fill = {};
    /** Further settings of the kind that configure hands over while it plays. */
    std::function<std::vector<ChannelDef> (const ChannelDef&)> variants = {};
};

void PrintTo (const KindRow& row, std::ostream* os) { *os << row.name; }

/** Every sample path loads this sine; the Zezad's wave file lives as long as the test program. */
std::shared_ptr<const SampleData> sine441() { static const auto s = sineSample (441.0, 88200); return s; }
const WaveFile& zezadWave() { static const WaveFile wave; return wave; }

/** A ZevaDez picture lit on the key's own row, long enough to outlast every measurement. */
std::vector<std::uint8_t> litZevaDezState()
{
    const auto bmp = makeBmp (400, 3, 24, [] (int r, int) {
        return std::array<std::uint8_t, 3> { 0, (std::uint8_t) (r == 1 ? 255 : 0), (std::uint8_t) (r == 1 ? 255 : 0) };
    });
    return makeState (bmp, params (1200, 0, 0));
}

/** A Reroza string with a steady excitation. Its overtones defeat zero-crossing counts, so its
    own tests measure pitch, bends and slides by autocorrelation. */
std::vector<float> rerozaKindPatch()
{
    std::vector<float> p (146, 0.0f);
    for (auto [index, value] : std::initializer_list<std::pair<int, float>> { { 0, 0.375f }, { 1, 0.5f }, { 4, 1.0f }, { 6, 0.9f }, { 11, 0.9f },
                                                                            { 17, 0.5f }, { 18, 0.5f }, { 19, 0.5f }, { 24, 0.1f }, { 28, 0.5f },
                                                                            { 29, 0.7f }, { 32, 0.3f }, { 111, 3.0f }, { 113, 0.5f } })
        p[(size_t) index] = value;
    return p;
}

/** An RO Reve channel on a one-sample set rooted at key 60. */
void roReveChannel (ChannelDef& c)
{
    std::vector<std::string> files;
    const auto index = drkeys::parseWti ("[info]\nsamples=1\nfiletype=riff\n[sample0]\nname=a.wav\nroot=60\nhigh=127\n", files);
    SampleZone zone;
    zone.sample = "set/a.wav";
    c.zones = { zone };
    c.modelParams = drkeys::encodeIndex (*index);
    c.pluginState = drkeys::writeState ({ "Set", {} });
}

/** A SoundFont channel on a sine font written for the test program; the font is loaded before
    the rack asks for it, so the first note already plays. */
void soundFontChannel (ChannelDef& c)
{
    struct FontFile
    {
        juce::File file = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("kind-sine", ".sf2");
        FontFile()
        {
            const auto bytes = sftest::buildFont (sftest::sineFont());
            file.replaceWithData (bytes.data(), bytes.size());
        }
        ~FontFile() { file.deleteFile(); }
        std::string path() const { return file.getFullPathName().toStdString(); }
    };
    static const FontFile font;
    static const auto loaded = sf::acquireFontAndWait (sf::FontCache::instance(), font.path());
    c.sample = font.path();
    c.modelParams = sf::defaultParams();
}

/** A VeroWave channel whose one zone loops the rack's sine over its whole length. */
void veroWaveChannel (ChannelDef& c)
{
    auto zone = vwtest::playingZone (88200);
    zone.playMode = 2;
    zone.loopEnd = 88200;
    c.zones = { SampleZone { "sine.wav" } };
    c.pluginState = vwtest::stateBytes ({ vwtest::programOf ({ zone }) });
}

const std::vector<KindRow>& kindRows()
{
    using K = InstrumentKind;
    const auto withSample = [] (ChannelDef& c) { c.sample = "sine.wav"; };
    static const std::vector<KindRow> rows = {
        { "kick", K::kick },
        { "snare", K::snare },
        { "hat", K::hat },
        { "clap", K::clap },
        { "synth", K::synth },
        { "sampler", K::sampler, 60, true, true, true, false, false, withSample },
        { "samplerZones", K::sampler, 60, true, true, true, false, false, [] (ChannelDef& c) { c.zones = { SampleZone { "sine.wav" } }; } },
        { "audioClip", K::audioClip, 60, true, false, false, false, false, withSample },
        { "plugin", K::plugin, 69, true, false, false, false, false, [] (ChannelDef& c)
          {
              c.plugin.id = testplugins::TestPluginFormat::describe ("Test Sine").createIdentifierString().toStdString();
              c.plugin.name = "Test Sine";
          } },
        { "missingPlugin", K::plugin, 60, false }, // a plugin that cannot be had: a silent stand-in
        { "controller", K::controller, 60, false },
        { "reroza", K::reroza, 60, true, false, false, false, false, [] (ChannelDef& c) { c.modelParams = rerozaKindPatch(); },
          [] (const ChannelDef& c)
          {
              // Every effect on, and a block that is too short.
              std::vector<ChannelDef> v (2, c);
              for (int k : { 55, 58, 63, 70, 74 })
                  v[0].modelParams[(size_t) k] = 1.0f;
              v[1].modelParams.resize (30);
              return v;
          } },
        { "rididod", K::rididod, 60, true, false, false, true, false, [] (ChannelDef& c) { c.modelParams = rididodLoudToneDrum(); },
          [] (const ChannelDef& c)
          {
              // Every filter on, a wide noisy membrane, and a block that is too short.
              std::vector<ChannelDef> v (2, c);
              for (int k : { 4, 12, 13, 17, 19, 22, 25, 27 })
                  v[0].modelParams[(size_t) k] = 0.8f;
              v[1].modelParams.resize (20);
              return v;
          } },
        { "vuraduv", K::vuraduv, 96, true, true, true, true, false, [] (ChannelDef& c)
          {
              const auto fresh = vurAduvChannel();
              c.sample = fresh.sample;
              c.modelParams = fresh.modelParams;
          },
          [] (const ChannelDef& c)
          {
              // Other knobs, the other engine file, and a block without knobs.
              std::vector<ChannelDef> v (3, c);
              v[0].modelParams = { 65535.0f, 0.0f, 65535.0f };
              v[1].sample = VurAduvEngineFiles::get().quieterPath;
              v[2].modelParams.clear();
              return v;
          } },
        { "ziruredid", K::ziruredid, 60, true, false, false, false, false, [] (ChannelDef& c)
          {
              const auto fresh = ziruRedidChannel();
              c.sample = fresh.sample;
              c.modelParams = fresh.modelParams;
          },
          [] (const ChannelDef& c)
          {
              // Noise-driven osc1 with retriggers and the wave layer, no engine file, and too few values.
              auto patch = ziruRedidRingPatch();
              patch[8] = 100;
              patch[32] = 1;
              patch[15] = 5;
              patch[18] = 20;
              std::vector<ChannelDef> v (3, c);
              v[0].modelParams = ziruRedidModel (patch);
              v[1].sample.clear();
              v[2].modelParams.resize (500);
              return v;
          } },
        { "harmova", K::harmova, 60, true, true, false, true, false, [] (ChannelDef& c) { c.modelParams = harmovaDefaultParams(); },
          [] (const ChannelDef& c)
          {
              // A brighter sound with chorus and reverb, five-voice unison, and a block that is too short.
              std::vector<ChannelDef> v (3, c);
              v[0].modelParams[104] = 7;
              v[0].modelParams[90] = 2;
              v[0].modelParams[96] = 3;
              v[1].modelParams[65] = 5;
              v[2].modelParams.resize (100);
              return v;
          } },
        { "ziveda", K::ziveda, 60, true, true, true, true, false, [] (ChannelDef& c) { c.pluginState = ZivedaSound {}.state(); },
          [] (const ChannelDef& c)
          {
              // A single parameter written into the state, a richer sound, and a mono channel.
              std::vector<ChannelDef> v (3, c);
              ziveda::setStateParam (v[0].pluginState, 11, 3);
              ZivedaSound rich;
              rich.fm (0, 1, 120).harmonic (1, 0, 1.0f).shapeI32 (1, 2076, 128).volumeEnvelope (0, 0.01, 0.1, 0.5, 0.1);
              rich.params[181] = 2;
              v[1].pluginState = rich.state();
              v[2].maxPolyphony = 1;
              return v;
          } },
        { "vozude", K::vozude, 60, true, true, true, true, false, [] (ChannelDef& c) { c.pluginState = VozudeSound {}.state(); },
          [] (const ChannelDef& c)
          {
              // Two parts with an envelope, a state of an older version, and a looping image
              // with a pitch plane in a part that runs its filter in a stored order.
              VozudeSound rich;
              rich.a->adsr (0.05, 0.3, 0.6, 0.2);
              rich.b = VozudeSoundPart {};
              std::vector<ChannelDef> v (3, c);
              v[0].pluginState = rich.state();
              v[1].pluginState = rich.state (13);
              VozudeSound pictured;
              VozudeImageBytes image;
              image.columns = 8;
              image.rows = 16;
              image.loopMode = 1;
              image.brightness.assign (128, 200.0f);
              image.deviation.assign (128, 0.2f);
              pictured.a->remainder = image.bytes();
              pictured.a->params[84] = 20000;
              pictured.a->params[89] = 800;
              pictured.a->params[90] = 1;
              pictured.a->params[92] = 100;
              pictured.a->filter (0, 1, 3000);
              const std::int32_t filterSlot = 4;
              std::memcpy (pictured.a->extra.data(), &filterSlot, 4);
              v[2].pluginState = pictured.state();
              return v;
          } },
        { "rur", K::rur, 60, true, true, true, true, false, [] (ChannelDef& c) { c = rurChannel (rurPlainPatch()); },
          [] (const ChannelDef& c)
          {
              // Every effect and the equaliser on, and another wave.
              auto patch = rurPlainPatch();
              for (int u = 0; u < 10; ++u)
                  patch[147 + u] = 1.0f;
              patch[206] = 1.0f;
              std::vector<ChannelDef> v { rurChannel (patch, "Saw"), c };
              v[1].sample.clear();
              return v;
          } },
        // The first ramp's gain curve dips below zero at the attack, which moves the earliest zero
        // crossings the shared glide check counts; the glide hand-over is measured in the instrument's own tests.
        { "morvane", K::morvane, 60, true, true, true, false, false, [] (ChannelDef& c) { c.pluginState = morvanetest::writeState (morvanetest::plainPatch()); },
          [] (const ChannelDef& c)
          {
              // A value that travels through the queue, a new voice count that rebuilds, and a missing noise file.
              auto edited = morvanetest::plainPatch();
              edited.params[13] = 0.6;
              auto voices = morvanetest::plainPatch();
              voices.params[3] = 0.0;
              auto noisy = morvanetest::plainPatch();
              noisy.noiseSampleName = "absent.wav";
              std::vector<ChannelDef> v (3, c);
              v[0].pluginState = morvanetest::writeState (edited);
              v[1].pluginState = morvanetest::writeState (voices);
              v[2].pluginState = morvanetest::writeState (noisy);
              v[2].sample = "absent.wav";
              return v;
          } },
        { "zare", K::zare, 60, false },
        // Zivero notes start on the oscillators' settling offset, which hides the first zero crossings
        // the shared glide check counts; the glide hand-over is measured in the engine's own tests.
        { "zivero", K::zivero, 60, true, true, true, false, false, [] (ChannelDef& c)
          {
              c.sample = ZiveroEngineFiles::get().zivero;
              c.pluginState = ziveroClassicState ({ { 19, 0.6f } }); // a low cutoff keeps the noise floor off the zero crossings
          },
          [] (const ChannelDef& c)
          {
              // One value changed in place, the chorus on, and the other model's file.
              std::vector<ChannelDef> v (3, c);
              natives::writeZiveroParam (v[0], 19, 0.4f);
              natives::writeZiveroParam (v[1], 30, 1.0f);
              v[2].sample = ZiveroEngineFiles::get().oxu;
              return v;
          } },
        { "dazovuv", K::dazovuv, 60, true, true, true, true, false, [] (ChannelDef& c) { c.pluginState = dazOvuvDefaultState(); },
          [] (const ChannelDef& c)
          {
              // A value change handed over through the queue, another tag that rebuilds, a mono channel.
              std::vector<ChannelDef> v (3, c);
              v[0].pluginState[12 + 4 * 18] ^= 0x40;
              std::memcpy (v[1].pluginState.data() + 8, "ED3V", 4);
              v[2].maxPolyphony = 1;
              return v;
          } },
        { "vivurirer", K::vivurirer, 60, true, true, true, true, false,
          [] (ChannelDef& c)
          {
              c.pluginState = vivuRirerTestState ({});
              c.sample = vivuRirerSine().path();
          },
          [] (const ChannelDef& c)
          {
              // Every effect on with another oscillator kind, and no wave data.
              std::vector<ChannelDef> v (2, c);
              v[0].pluginState = vivuRirerTestState ({ { 5, 0.6f }, { 25, 1.0f }, { 28, 1.0f }, { 33, 1.0f }, { 37, 1.0f } });
              v[1].sample.clear();
              return v;
          } },
        { "ri10", K::ri10, 60, true, true, true, true, false,
          [] (ChannelDef& c)
          {
              c.pluginState = std::vector<std::uint8_t> (92, 0);
              c.pluginState[0] = 2;
              setRi10Param (c.pluginState, 1, 65536); // held notes sustain
          },
          [] (const ChannelDef& c)
          {
              // Modulation and vibrato, the envelope record and another tick grid.
              std::vector<ChannelDef> v (2, c);
              setRi10Param (v[0].pluginState, 5, 40000);
              setRi10Param (v[0].pluginState, 10, 40000);
              v[1].pluginState.resize (460);
              v[1].modelParams = { 48.0f };
              return v;
          } },
        { "zurikick", K::zurikick, 60, true, false, false, false, false, [] (ChannelDef& c) { c.pluginState = std::vector<std::uint8_t> (28, 0); },
          [] (const ChannelDef& c)
          {
              // A value change that travels through the queue, and another state size that rebuilds.
              std::vector<ChannelDef> v (2, c);
              setZuriKickParam (v[0].pluginState, 5, 100);
              v[1].pluginState.resize (400);
              return v;
          } },
        { "dizavuzu", K::dizavuzu, 60, true, true, true, true, false,
          [] (ChannelDef& c)
          {
              auto tone = dizaVuzuTone();
              tone[6] = 1.0f; // 256 Hz: high enough to measure the glide in short windows
              c.pluginState = dizaVuzuTestState (tone, "hiss.wav");
              c.sample = dizaVuzuFolder().path();
          },
          [] (const ChannelDef& c)
          {
              // A value change that travels through the queue, another noise sample and no data folder.
              std::vector<ChannelDef> v (3, c);
              storeFloat (v[0].pluginState, 1292 + 4 * 4, 0.8f);
              v[1].pluginState = dizaVuzuTestState (dizaVuzuTone(), "other.wav");
              v[2].sample.clear();
              return v;
          } },
        { "vexic", K::vexic, 60, true, true, true, true, false, [] (ChannelDef& c) { c.pluginState = vexic::defaultDrState(); },
          [] (const ChannelDef& c)
          {
              // An edit through the queue, a new wave with the reverb unit, and spectra that cannot be had.
              std::vector<ChannelDef> v (3, c);
              vexictest::setParam (v[0].pluginState, 15, 0.2f);
              vexictest::setParam (v[1].pluginState, 306, 0.0f);
              vexictest::setParam (v[1].pluginState, 314, 2.0f);
              vexictest::setParam (v[1].pluginState, 236, 1.0f);
              vexictest::setParam (v[2].pluginState, 307, 9.0f);
              v[2].sample = "missing.dll";
              return v;
          } },
        { "threeosc", K::threeosc, 60, true, true, false, true, true, [] (ChannelDef& c) { c.pluginState = defaultThreeOscState(); } },
        { "dodarar", K::dodarar, 60, false },
        { "tranzirabass", K::tranzirabass, 60, true, false, false, false, false,
          [] (ChannelDef& c)
          {
              c.pluginState = tranzirabasstest::makeBlob ({});
              c.sample = tranzirabasstest::sharedEngineFile().path();
          },
          [] (const ChannelDef& c)
          {
              // A knob edit that travels through the queue, the second engine, and no engine file.
              std::vector<ChannelDef> v (3, c);
              tranzirabass::writeParam (v[0].pluginState, 2, 0.9f);
              tranzirabasstest::BlobSpec model2;
              model2.model = 2;
              v[1].pluginState = tranzirabasstest::makeBlob (model2);
              v[2].sample = "missing.dll";
              return v;
          } },
        { "redizivo", K::redizivo, 60, true, true, true, true, false, [] (ChannelDef& c) { c.pluginState = redizivo::defaultState(); },
          [] (const ChannelDef& c)
          {
              // A knob change handed over as a row, and a change outside the rows that rebuilds the engine.
              std::vector<ChannelDef> v (2, c);
              redizivo::setStateRow (v[0].pluginState, 11, 60000);
              v[1].pluginState[400] = 1;
              return v;
          } },
        { "vesp", K::vesp, 60, false },
        { "plucked", K::plucked, 69, true, false, false, false, false, {}, [] (const ChannelDef& c)
          {
              std::vector<ChannelDef> v (2, c);
              v[0].pluginState = pluckedState ({ 128, 64, 1, 1, 1 });
              v[1].pluginState = pluckedState ({ 0, 0, 0, 0, 0 });
              return v;
          } },
        { "zevadez", K::zevadez, 60, true, true, false, true, false, [] (ChannelDef& c) { c.pluginState = litZevaDezState(); },
          [] (const ChannelDef& c)
          {
              // Another picture size and other parameters.
              const auto wide = makeBmp (300, 5, 24, [] (int r, int col) { return std::array<std::uint8_t, 3> { 0, (std::uint8_t) (r * 40), (std::uint8_t) col }; });
              const auto small = makeBmp (20, 2, 24, [] (int, int) { return std::array<std::uint8_t, 3> { 0, 255, 0 }; });
              std::vector<ChannelDef> v (2, c);
              v[0].pluginState = makeState (wide, params (1200, 0, 0));
              v[1].pluginState = makeState (small, params (600, 10, 2));
              return v;
          } },
        { "zezad", K::zezad, 69, true, true, true, true, false, [] (ChannelDef& c)
          {
              c.pluginState = defaultZezadState();
              c.sample = zezadWave().path();
          },
          [] (const ChannelDef& c)
          {
              // A single parameter change, a mono switch and a change of layout that rebuilds the engine.
              std::vector<ChannelDef> v (3, c);
              setSlot (v[0].pluginState, 27, 0.2f);
              setSlot (v[1].pluginState, 8, 1.0f);
              v[2].pluginState.push_back (1);
              return v;
          } },
        { "drkeys", K::drkeys, 60, true, true, true, true, false, roReveChannel },
        // Grains restart the sample every grain, so a pitch moved off the sample's own rate is measured
        // by the engine's own tests rather than by zero crossings here.
        { "zizuzuroza", K::zizuzuroza, 60, true, false, false, false, false, [] (ChannelDef& c)
          {
              c.sample = "sine.wav";
              c.pluginState = zizuzuroza::defaultState();
              zizuzuroza::setParam (c.pluginState, 8, 1); // loop, so the note outlasts the sample
          },
          [] (const ChannelDef& c)
          {
              std::vector<ChannelDef> v (3, c);
              zizuzuroza::setParam (v[0].pluginState, 3, -400);
              zizuzuroza::setChoice (v[1].pluginState, 1, 1);
              zizuzuroza::setChoice (v[2].pluginState, 0, 2);
              return v;
          } },
        { "rezuvir", K::rezuvir, 60, true, false, false, false, false, [] (ChannelDef& c) { c.pluginState = rezuvirState (rezuvirDrumParams()); },
          [] (const ChannelDef& c)
          {
              // Another sound, and bytes that do not parse (the sound before stays).
              std::vector<ChannelDef> v (2, c);
              setRezuvirParam (v[0].pluginState, 11, 0.5f);
              v[1].pluginState.resize (100);
              return v;
          } },
        { "vayler", K::vayler, 60, true, false, false, false, false, [] (ChannelDef& c) { c = vaylerChannel ({ { 19, 0 } }); },
          [] (const ChannelDef& c)
          {
              // A value handed over in place, and a version-0 state that rebuilds the engine.
              std::vector<ChannelDef> v (2, c);
              vayler::writeParameter (v[0].pluginState, 7, 60000.0f);
              v[1].pluginState = vaylerState ({ { 19, 0 } }, 0);
              return v;
          } },
        { "rurodidance", K::rurodidance, 60, false },
        { "verowave", K::verowave, 60, true, true, true, true, false, veroWaveChannel },
        { "midiOut", K::midiOut, 60, false },
        { "patcher", K::patcher, 60, false },
        { "soundfont", K::soundfont, 60, true, true, false, false, false, soundFontChannel },
        { "layer", K::layer, 60, false },
        { "dashboard", K::dashboard, 60, false },
        { "voltage", K::voltage, 60, false },
        { "nfx", K::nfx, 60, false },
        { "videoplayer", K::videoplayer, 60, false },
        { "ziverooxu", K::ziverooxu, 60, true, true, true, false, false, [] (ChannelDef& c)
          {
              c.sample = ZiveroEngineFiles::get().oxu;
              c.pluginState = ziveroOxuState ({ { 37, 0.6f } });
          },
          [] (const ChannelDef& c)
          {
              // The effect section on, a second oscillator in sync, and mono.
              std::vector<ChannelDef> v (3, c);
              for (int slot : { 100, 121, 134, 137 })
                  natives::writeZiveroOxuParam (v[0], slot, 1.0f);
              natives::writeZiveroOxuParam (v[1], 12, 1.0f);
              natives::writeZiveroOxuParam (v[1], 27, 1.0f);
              natives::writeZiveroOxuParam (v[2], 75, 1.0f);
              return v;
          } },
        { "waverover", K::waverover, 60, true, false, false, false, false, withSample,
          [] (const ChannelDef& c)
          {
              // Key patches in absolute speed with mutes, and another sample.
              auto state = waverov::defaultState();
              for (auto& p : state.patches)
              {
                  p.speedMode = 1;
                  p.mutes.push_back ({ 0, 0.3f });
              }
              std::vector<ChannelDef> v (2, c);
              v[0].pluginState = waverov::writeState (state);
              v[1].sample = "other.wav";
              return v;
          } },
    };
    return rows;
}

class EveryKind : public testing::TestWithParam<KindRow>
{
protected:
    EveryKind()
    {
        plugins.formats.addFormat (new testplugins::TestPluginFormat());
        plugins.knownPlugins.addType (testplugins::TestPluginFormat::describe ("Test Sine"));
    }

    ChannelDef channel() const
    {
        ChannelDef c;
        c.instrument = (std::uint8_t) GetParam().kind;
        if (GetParam().fill)
            GetParam().fill (c);
        return c;
    }

    std::shared_ptr<Instrument> make (const ChannelDef& c)
    {
        RackState::Factories factories;
        factories.loadSample = [] (const std::string& path) { return path.empty() ? nullptr : sine441(); };
        factories.makePluginInstrument = [this] (const PluginRef& ref, double rate) { return plugins.makeInstrument (ref, rate, nullptr); };
        return makeChannelInstrument (c, 44100.0, 120.0, factories, nullptr);
    }

    std::shared_ptr<Instrument> make() { return make (channel()); }

    /** The steady pitch of a plain note of the row's key. */
    double plainHz()
    {
        auto inst = make();
        inst->noteOn (GetParam().key, 0.78125f);
        return zeroCrossingHz (renderBlocks (*inst, 8820).left, 44100.0, 2205);
    }

    PluginHost plugins { false }; // knows the test plugins, for hosted-plugin channels
};

TEST (EveryKindRows, CoverEveryKind)
{
    std::vector<bool> seen (numInstrumentKinds, false);
    for (const auto& row : kindRows())
        seen[(size_t) row.kind] = true;
    for (int kind = 0; kind < numInstrumentKinds; ++kind)
        EXPECT_TRUE (seen[(size_t) kind]) << "no row for kind " << kind;
}

TEST_P (EveryKind, ChannelGainsBecomeVolumeAndPan)
{
    for (float leftGain : { 1.0f, 0.0f })
    {
        auto inst = make();
        inst->noteOn (GetParam().key, 0.78125f);
        const auto out = renderWithGains (*inst, 8820, leftGain, 1.0f - leftGain);
        const auto& loud = leftGain > 0.0f ? out.left : out.right;
        const auto& quiet = leftGain > 0.0f ? out.right : out.left;
        if (GetParam().sounds)
        {
            EXPECT_GT (rms (loud), 0.01) << leftGain;
            EXPECT_LT (rms (quiet), rms (loud) * 0.001) << leftGain;
        }
        else
        {
            EXPECT_EQ (peak (loud) + peak (quiet), 0.0) << leftGain;
        }
    }
}

TEST_P (EveryKind, ConfigureWhileRendering)
{
    // The row's own channel, the kind's bare channel, and one whose stored state is damaged.
    std::vector<ChannelDef> settings (3, channel());
    settings[1] = ChannelDef {};
    settings[1].instrument = (std::uint8_t) GetParam().kind;
    settings[2].pluginState = { 9, 9, 9 };
    if (GetParam().variants)
        for (auto& v : GetParam().variants (channel()))
            settings.push_back (std::move (v));
    auto inst = make();
    hammerConfigure (*inst, settings);
}

/** The kinds whose sounding notes follow the channel pitch. */
class PitchedKind : public EveryKind
{
};

TEST_P (PitchedKind, SoundingNotesFollowTheChannelPitch)
{
    const double hz = plainHz();
    ASSERT_GT (hz, 20.0);
    for (bool anchored : { true, false })
    {
        if (! anchored && ! GetParam().anchorsPitch)
            continue;
        auto inst = make();
        if (anchored)
            inst->setPitch (0.0f, 0.0f);
        inst->noteOn (GetParam().key, 0.78125f);
        renderBlocks (*inst, 4410);
        inst->setPitch (100.0f, 0.0f);
        const auto out = renderBlocks (*inst, 22050);
        // A note started before the first setPitch has no anchor and keeps its pitch.
        const double expected = anchored ? hz * std::pow (2.0, 1.0 / 12.0) : hz;
        EXPECT_NEAR (zeroCrossingHz (out.left, 44100.0, 2205), expected, expected * 0.003) << anchored;
    }
}

/** The kinds that take the rack's glide hand-over. */
class GlidingKind : public EveryKind
{
};

TEST_P (GlidingKind, GlideHandOverFromTheRack)
{
    const double hz = plainHz();
    ASSERT_GT (hz, 20.0);
    auto inst = make();
    auto& ctx = threadRenderContext();
    ctx.glideCents = -1200.0f;
    ctx.glideSamples = 8820.0f;
    ctx.glideTaken = 0;
    inst->setNextNote (0.0f, -1200.0f, GetParam().porta); // the rack adds the glide start to the pitch
    inst->noteOn (GetParam().key, 0.78125f);
    EXPECT_EQ (ctx.glideTaken, 1);
    ctx = ThreadRenderContext {};
    const auto out = renderBlocks (*inst, 17640);
    // An octave below at the start, linear in cents on the way (1020 cents below around 30 ms),
    // the key's own pitch once the 0.2 s glide is over.
    EXPECT_NEAR (zeroCrossingHz (out.left, 44100.0, 0, 882), hz / 2.0, hz * 0.06);
    EXPECT_NEAR (zeroCrossingHz (out.left, 44100.0, 882, 1764), hz * std::pow (2.0, -1020.0 / 1200.0), hz * 0.02);
    EXPECT_NEAR (zeroCrossingHz (out.left, 44100.0, 9261, 17640), hz, hz * 0.004);
}

std::vector<KindRow> rowsWhere (bool KindRow::*capability)
{
    std::vector<KindRow> rows;
    for (const auto& row : kindRows())
        if (row.*capability)
            rows.push_back (row);
    return rows;
}

std::string rowName (const testing::TestParamInfo<KindRow>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P (Instruments, EveryKind, testing::ValuesIn (kindRows()), rowName);
INSTANTIATE_TEST_SUITE_P (Instruments, PitchedKind, testing::ValuesIn (rowsWhere (&KindRow::followsChannelPitch)), rowName);
INSTANTIATE_TEST_SUITE_P (Instruments, GlidingKind, testing::ValuesIn (rowsWhere (&KindRow::glides)), rowName);
} // namespace
} // namespace kelv
