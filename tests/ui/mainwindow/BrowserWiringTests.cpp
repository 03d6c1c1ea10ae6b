#include "tests/ui/mainwindow/MainWindowFixture.h"
#include "instruments/InstrumentKind.h"

namespace kelv
{
struct BrowserWiring : public testing::MainWindowFixture
{
};

TEST_F (BrowserWiring, SamplesGoToTheFocusedChannelThatTakesThem)
{
    auto& main = window();
    const auto wav = juce::File::createTempFile (".wav");
    {
        juce::WavAudioFormat format;
        std::unique_ptr<juce::OutputStream> stream (wav.createOutputStream().release());
        std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (stream.get(), 44100.0, 1, 16, {}, 0));
        stream.release();
        juce::AudioBuffer<float> buffer (1, 500);
        buffer.clear();
        writer->writeFromAudioSampleBuffer (buffer, 0, 500);
    }
    engine.edit ([] (Song& s) {
        s.channels.clear();
        ChannelDef synth, sampler;
        synth.instrument = (std::uint8_t) InstrumentKind::synth;
        sampler.instrument = (std::uint8_t) InstrumentKind::sampler;
        s.channels = { synth, sampler };
    }, false);

    ASSERT_TRUE (main.browser.onLoadIntoChannel);
    engine.setChannelSelection ({ 0 }, 0);
    EXPECT_FALSE (main.browser.onLoadIntoChannel (wav));
    EXPECT_TRUE (engine.getSong().channels[0].sample.empty());
    engine.setChannelSelection ({ 1 }, 1);
    EXPECT_FALSE (main.browser.onLoadIntoChannel (wav.withFileExtension ("mid")));
    EXPECT_TRUE (main.browser.onLoadIntoChannel (wav));
    EXPECT_EQ (engine.getSong().channels[1].sample, wav.getFullPathName().toStdString());

    // A generator picked in the plugin database joins the rack on a free insert and is selected.
    ChannelDef picked;
    picked.name = "Picked";
    picked.instrument = (std::uint8_t) InstrumentKind::kick;
    main.browser.onAddChannel (picked);
    ASSERT_EQ (engine.getSong().channels.size(), 3u);
    EXPECT_EQ (engine.getSong().channels[2].name, "Picked");
    EXPECT_EQ (engine.getSelectedChannels(), std::vector<int> { 2 });
    wav.deleteFile();
}
} // namespace kelv
