// A song with a VeroWave channel, rendered by the engine: the rack loads the zone's file in its
// stored format and the notes play at their keys' pitch.
#include "engine/AudioEngine.h"
#include "instruments/InstrumentKind.h"
#include "tests/instruments/verowave/VeroWaveFixtures.h"
#include "tests/support/ToneWavFile.h"
#include "tests/support/ZeroCrossings.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kelv
{
namespace
{
TEST (VeroWaveSong, NotesPlayTheZoneFileAtTheirPitch)
{
    // Two seconds of a 441 Hz tone in 16 bits: 100 frames a cycle at 44.1 kHz.
    const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("verowave-tone", ".wav");
    test::writeToneWav (file, 441.0, 88200);

    auto zone = vwtest::playingZone (88200);
    zone.playMode = 2;
    zone.loopEnd = 88200;
    Song s;
    s.mixer = makeMixerInserts (4);
    ChannelDef c;
    c.name = "Pad";
    c.instrument = (std::uint8_t) InstrumentKind::verowave;
    c.pluginState = vwtest::stateBytes ({ vwtest::programOf ({ zone }) });
    c.zones = { SampleZone { file.getFullPathName().toStdString() } };
    c.modelParams = dw::encodeZoneFormats ({ true });
    s.channels.push_back (c);
    Pattern p;
    for (int i = 0; i < 2; ++i)
    {
        Note n;
        n.position = i * 960;
        n.length = 900;
        n.key = 60 + 12 * i;
        p.notes.push_back (n);
    }
    s.patterns.push_back (p);
    s.mode = 0;
    s.bpm = 120.0;

    AudioEngine engine (false);
    engine.setSong (std::move (s));
    std::vector<float> left;
    AudioEngine::RenderOptions options;
    options.seconds = 1.0;
    options.sampleRate = 48000.0;
    options.onBlock = [&left] (const float* l, const float*, int n) { left.insert (left.end(), l, l + n); };
    engine.renderOffline (options);
    file.deleteFile();

    ASSERT_GE (left.size(), 48000u);
    EXPECT_NEAR (test::zeroCrossingHz (left, 48000.0, 2400, 21600), 441.0, 0.5);
    EXPECT_NEAR (test::zeroCrossingHz (left, 48000.0, 26400, 45600), 882.0, 1.0);
}
} // namespace
} // namespace kelv
