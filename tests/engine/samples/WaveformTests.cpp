#include "engine/samples/WaveSummary.h"
#include "engine/samples/WaveformCache.h"
#include "engine/samples/WaveformDisplay.h"
#include "engine/samples/WaveformDrawing.h"
#include "tests/engine/samples/SampleTestUtils.h"

#include <gtest/gtest.h>

#include <random>

using namespace kelv;

namespace
{
std::vector<size_t> levelSizes (const wave::Summary& s)
{
    std::vector<size_t> sizes;
    for (auto& l : s.levels)
        sizes.push_back (l.size());
    return sizes;
}
} // namespace

TEST (WaveSummary, LevelsBlockSizesAndMono)
{
    std::vector<float> x (441000, 0.25f);
    auto s = wave::summarise (x.data(), nullptr, 441000, 44100, nullptr);
    EXPECT_EQ (s.blockSize, 64u);
    EXPECT_EQ (levelSizes (s), (std::vector<size_t> { 6891, 1723, 431, 108, 27, 7, 2, 1 }));
    EXPECT_EQ (s.channels, 1);
    EXPECT_EQ (s.levels[0][5].min[1], s.levels[0][5].min[0]);
    EXPECT_EQ (wave::serialise (s).size(), 165532u);
    EXPECT_EQ (levelSizes (wave::summarise (x.data(), x.data(), 64, 44100, nullptr)), (std::vector<size_t> { 1 }));
    EXPECT_EQ (levelSizes (wave::summarise (x.data(), nullptr, 65, 44100, nullptr)), (std::vector<size_t> { 2, 1 }));
    EXPECT_TRUE (wave::summarise (nullptr, nullptr, 100, 0, nullptr).levels.empty());

    std::atomic<bool> cancel { true };
    auto cancelled = wave::summarise (x.data(), nullptr, 441000, 48000, &cancel);
    EXPECT_TRUE (cancelled.levels.empty());
    EXPECT_EQ (cancelled.sampleRate, 44100.0);
}

TEST (WaveSummary, ColumnsGiveTrueAmplitudesAndBands)
{
    const double rate = 44100;
    auto bass = test::sine (80.0, rate, 44100, 2.0f); // beyond full scale
    auto treble = test::sine (9000.0, rate, 44100, 0.5f);
    auto s = wave::summarise (bass.data(), treble.data(), 44100, rate, nullptr);
    EXPECT_NEAR (s.scale, 2.0f, 1e-3f);
    auto left = s.column (0, 44100, 0);
    ASSERT_TRUE (left.valid);
    EXPECT_NEAR (left.max, 2.0f, 0.01f);
    EXPECT_NEAR (left.min, -2.0f, 0.01f);
    EXPECT_NEAR (left.rms, 2.0f / std::sqrt (2.0f), 0.05f);
    auto right = s.column (0, 44100, 1);
    EXPECT_NEAR (right.max, 0.5f, 0.01f);
    auto both = s.column (10000, 30000, -1);
    EXPECT_GT (both.low, both.high); // the mix of both: bass dominates the low band
    EXPECT_GT (both.high, both.mid * 0.5f);

    EXPECT_FALSE (s.column (0, 0, 0).valid);
    EXPECT_FALSE (s.column (44100, 50000, 0).valid);
    EXPECT_TRUE (s.column (44000, 99999, 0).valid);
    // Narrow ranges interpolate between bin centres.
    auto narrow = s.column (96, 96, 0);
    EXPECT_TRUE (narrow.valid);
}

TEST (WaveSummary, ByteFormRoundTripsAndRefusesDamage)
{
    auto x = test::sine (440, 8000, 20000);
    auto s = wave::summarise (x.data(), nullptr, 20000, 8000, nullptr);
    auto bytes = wave::serialise (s);
    wave::Summary back;
    ASSERT_TRUE (wave::deserialise (bytes.data(), bytes.size(), back));
    EXPECT_EQ (back, s);

    auto refuse = [&] (std::vector<uint8_t> b)
    {
        wave::Summary out;
        out.length = 77;
        EXPECT_FALSE (wave::deserialise (b.data(), b.size(), out));
        EXPECT_EQ (out.length, 77u);
    };
    refuse ({ bytes.begin(), bytes.begin() + 47 });
    auto patch = [&] (size_t offset, auto value)
    {
        auto b = bytes;
        std::memcpy (b.data() + offset, &value, sizeof (value));
        return b;
    };
    refuse (patch (4, (uint32_t) 2));
    refuse (patch (24, (int32_t) 3));
    refuse (patch (28, (uint64_t) 96));
    refuse (patch (16, 0.0));
    refuse (patch (44, (uint32_t) 65));
    auto longer = bytes;
    longer.push_back (0);
    refuse (longer);

    std::mt19937 rng (9);
    for (int round = 0; round < 300; ++round)
    {
        auto b = bytes;
        b.resize (rng() % (b.size() + 1));
        for (int k = 0; k < 3 && ! b.empty(); ++k)
            b[rng() % b.size()] = (uint8_t) rng();
        wave::Summary out;
        if (wave::deserialise (b.data(), b.size(), out))
        {
            EXPECT_EQ (out.levels.back().size(), 1u);
        }
    }
}

TEST (WaveformDrawing, BandColours)
{
    EXPECT_EQ (wave::bandWeights (0, 0, 0), (std::array<float, 3> { 0, 1, 0 }));
    auto near = [] (std::array<float, 3> c, float r, float g, float b)
    {
        EXPECT_NEAR (c[0], r, 2e-3f);
        EXPECT_NEAR (c[1], g, 2e-3f);
        EXPECT_NEAR (c[2], b, 2e-3f);
    };
    near (wave::bandColour ({ 1, 0, 0 }), 1.0f, 0.336f, 0.102f);
    near (wave::bandColour ({ 0, 1, 0 }), 0.71f, 0.944f, 0.346f);
    near (wave::bandColour ({ 0, 0, 1 }), 0.434f, 0.928f, 1.0f);
    near (wave::bandColour ({ 1.0f / 3, 1.0f / 3, 1.0f / 3 }), 0.9f, 0.869f, 0.593f);
}

TEST (WaveformDisplay, PaintsThePeaksOfARealFile)
{
    // One second of a loud tone, then one second of silence.
    auto tone = test::sine (200.0, 44100.0, 88200, 0.9f);
    std::fill (tone.begin() + 44100, tone.end(), 0.0f);
    juce::WavAudioFormat wav;
    const auto file = test::scratchFolder ("display").getChildFile ("tone.wav");
    ASSERT_TRUE (test::writeAudio (wav, file, { tone }, 44100.0));

    auto* cache = ui::WaveformCache::getInstance();
    ASSERT_NE (cache, nullptr);
    EXPECT_EQ (cache->get (file.getFullPathName()), nullptr);
    EXPECT_EQ (cache->get (file.getFullPathName()), nullptr);
    ASSERT_TRUE (cache->waitUntilIdle (10000));
    auto summary = cache->get (file.getFullPathName());
    ASSERT_NE (summary, nullptr);
    EXPECT_EQ (summary->length, 88200u);
    const auto disk = ui::WaveformCache::diskFileFor (file);
    EXPECT_TRUE (disk.existsAsFile());

    for (bool spectral : { false, true })
    {
        SCOPED_TRACE (spectral);
        ui::setWaveformViewOptions (spectral, false);
        ui::WaveformDisplay display;
        display.setSource (file.getFullPathName(), {});
        display.setBounds (0, 0, 202, 62);
        juce::Image image (juce::Image::ARGB, 202, 62, true, juce::SoftwareImageType());
        {
            juce::Graphics g (image);
            display.paintEntireComponent (g, false);
        }
        auto brightness = [&] (int x, int y) { return image.getPixelAt (x, y).getBrightness(); };
        // Left half: the tone reaches near the top of the lane; right half: only a thin centre line.
        EXPECT_GT (brightness (50, 31), 0.4f);
        EXPECT_GT (brightness (50, 12), 0.3f);
        EXPECT_LT (brightness (150, 12), 0.1f);
        EXPECT_LT (brightness (150, 50), 0.1f);
    }
    ui::setWaveformViewOptions (false, false);

    // Missing files fail and say so; an empty path shows the empty text.
    const auto missing = file.getSiblingFile ("missing.wav").getFullPathName();
    EXPECT_EQ (cache->get (missing), nullptr);
    ASSERT_TRUE (cache->waitUntilIdle (10000));
    EXPECT_TRUE (cache->hasFailed (missing));
    EXPECT_FALSE (cache->isPending (missing));
}

TEST (WaveformCache, TruncatedDiskFileIsReplaced)
{
    auto tone = test::sine (300.0, 22050.0, 22050);
    juce::WavAudioFormat wav;
    const auto file = test::scratchFolder ("kwv").getChildFile ("t.wav");
    ASSERT_TRUE (test::writeAudio (wav, file, { tone }, 22050.0));
    const auto disk = ui::WaveformCache::diskFileFor (file);
    ASSERT_TRUE (disk.getParentDirectory().createDirectory().wasOk());
    disk.replaceWithText ("KEWV truncated");
    EXPECT_TRUE (ui::WaveformCache::cacheKey (file).endsWith ("|1"));
    EXPECT_TRUE (ui::WaveformCache::cacheKey (juce::File ("/x/a.MP3")).endsWith ("|1|minimp3-fl-1"));

    auto* cache = ui::WaveformCache::getInstance();
    cache->get (file.getFullPathName());
    ASSERT_TRUE (cache->waitUntilIdle (10000));
    ASSERT_NE (cache->get (file.getFullPathName()), nullptr);
    juce::MemoryBlock bytes;
    ASSERT_TRUE (disk.loadFileAsData (bytes));
    wave::Summary s;
    EXPECT_TRUE (wave::deserialise (bytes.getData(), bytes.getSize(), s));
}

TEST (WaveformCache, TrimKeepsTheMostRecentlyUsedAndLongFilesFail)
{
    auto* cache = ui::WaveformCache::getInstance();
    ASSERT_TRUE (cache->waitUntilIdle (10000));
    EXPECT_TRUE (cache->waitUntilIdle (0)); // nothing queued

    // 601 stale entries, each a minute older than the next.
    const auto folder = ui::WaveformCache::cacheFolder();
    ASSERT_TRUE (folder.createDirectory().wasOk());
    for (const auto& f : folder.findChildFiles (juce::File::findFiles, false, "*.kwv"))
        f.deleteFile();
    const auto start = juce::Time (2020, 0, 1, 0, 0);
    std::vector<juce::File> stale;
    for (int i = 0; i < 601; ++i)
    {
        auto f = folder.getChildFile ("stale" + juce::String (i).paddedLeft ('0', 3) + ".kwv");
        ASSERT_TRUE (f.replaceWithText ("x"));
        ASSERT_TRUE (f.setLastAccessTime (start + juce::RelativeTime::minutes (i)));
        stale.push_back (f);
    }

    // One of any sixteen disk writes trims the folder.
    juce::WavAudioFormat wav;
    const auto scratch = test::scratchFolder ("trim");
    for (int i = 0; i < 16; ++i)
    {
        const auto file = scratch.getChildFile ("t" + juce::String (i) + ".wav");
        ASSERT_TRUE (test::writeAudio (wav, file, { test::sine (100.0 + i, 8000.0, 800) }, 8000.0));
        cache->get (file.getFullPathName());
        ASSERT_TRUE (cache->waitUntilIdle (10000));
        ASSERT_NE (cache->get (file.getFullPathName()), nullptr);
    }
    const auto left = folder.findChildFiles (juce::File::findFiles, false, "*.kwv").size();
    EXPECT_GE (left, 450);
    EXPECT_LE (left, 450 + 16);
    for (int i = 0; i < 151; ++i)
        EXPECT_FALSE (stale[(size_t) i].exists()) << i;
    EXPECT_TRUE (stale.back().exists());

    // Longer than 1200 seconds: refused.
    const auto longFile = scratch.getChildFile ("long.wav");
    ASSERT_TRUE (test::writeAudio (wav, longFile, { std::vector<float> (1201 * 1000, 0.1f) }, 1000.0));
    EXPECT_EQ (cache->get (longFile.getFullPathName()), nullptr);
    ASSERT_TRUE (cache->waitUntilIdle (10000));
    EXPECT_TRUE (cache->hasFailed (longFile.getFullPathName()));
    EXPECT_EQ (cache->get (longFile.getFullPathName()), nullptr);
}

TEST (WaveformDisplay, ReversedRangeIsShadedMirrored)
{
    // Tone in the first half, silence after: reversed, the tone fills the right half.
    auto tone = test::sine (200.0, 44100.0, 88200, 0.9f);
    std::fill (tone.begin() + 44100, tone.end(), 0.0f);
    juce::WavAudioFormat wav;
    const auto file = test::scratchFolder ("reversed").getChildFile ("half.wav");
    ASSERT_TRUE (test::writeAudio (wav, file, { tone }, 44100.0));
    auto* cache = ui::WaveformCache::getInstance();
    cache->get (file.getFullPathName());
    ASSERT_TRUE (cache->waitUntilIdle (10000));

    ui::setWaveformViewOptions (false, false);
    ui::WaveformDisplay display;
    display.setSource (file.getFullPathName(), {});
    display.setReversed (true);
    display.setRange (0.1f, 0.3f); // shown at 0.7..0.9 of the inner width
    display.setBounds (0, 0, 202, 62);
    juce::Image image (juce::Image::ARGB, 202, 62, true, juce::SoftwareImageType());
    {
        juce::Graphics g (image);
        display.paintEntireComponent (g, false);
    }
    auto at = [&] (float fraction, int y) { return image.getPixelAt (1 + juce::roundToInt (fraction * 200.0f), y); };
    EXPECT_LT (at (0.25f, 24).getBrightness(), 0.1f) << "the silent end is on the left";
    EXPECT_GT (at (0.8f, 31).getBrightness(), 0.4f) << "the selected tone is not shaded";
    EXPECT_LT (at (0.6f, 31).getBrightness(), at (0.8f, 31).getBrightness() * 0.6f) << "tone outside the range is shaded";
    for (int x : { 141, 180 }) // the pixels the two 1.5-pixel edge markers cover fully
    {
        const auto marker = image.getPixelAt (x, 45);
        EXPECT_GT (marker.getRed(), 150) << x;
        EXPECT_LT (marker.getGreen(), 120) << x;
    }
}

TEST (WaveformDrawing, CleanOutlineLanesMirroringAndEdges)
{
    // Left: a full-scale tone in the first half; right: silence.
    auto left = test::sine (300.0, 8000.0, 8000, 1.0f);
    std::fill (left.begin() + 4000, left.end(), 0.0f);
    const std::vector<float> right (8000, 0.0f);
    const auto s = wave::summarise (left.data(), right.data(), 8000, 8000.0, nullptr);
    ASSERT_EQ (s.channels, 2);

    const juce::Rectangle<float> area (0, 0, 100, 40);
    auto outline = [&] (bool stereo, double start, double perPixel, juce::Rectangle<float> where)
    {
        ui::WaveformStyle style;
        style.stereo = stereo;
        juce::Path p;
        EXPECT_TRUE (ui::waveformPath (p, 1.0f, where, where, s, start, perPixel, style));
        return p;
    };

    // One lane from both channels: the tone spans (nearly) the whole height around the middle.
    const auto mono = outline (false, 0.0, 80.0, area).getBounds();
    EXPECT_NEAR (mono.getY(), 1.0f, 1.5f);
    EXPECT_NEAR (mono.getBottom(), 39.0f, 1.5f);
    // Two lanes: the loud left channel fills the upper lane; the silent right one is a thin line at 30.
    const auto stereo = outline (true, 0.0, 80.0, area).getBounds();
    EXPECT_NEAR (stereo.getY(), 1.0f, 1.5f);
    EXPECT_NEAR (stereo.getBottom(), 30.5f, 0.01f);

    // Forward, the tone is on the left; mirrored, on the right.
    auto heightAt = [] (const juce::Path& p, float x)
    {
        float top = 1e9f, bottom = -1e9f;
        for (float y = 0.0f; y <= 40.0f; y += 0.25f)
            if (p.contains (x, y))
            {
                top = std::min (top, y);
                bottom = std::max (bottom, y);
            }
        return bottom - top;
    };
    const auto forward = outline (false, 0.0, 80.0, area);
    EXPECT_GT (heightAt (forward, 20.0f), 30.0f);
    EXPECT_LT (heightAt (forward, 80.0f), 2.0f);
    const auto mirrored = outline (false, 8000.0, -80.0, area);
    EXPECT_LT (heightAt (mirrored, 20.0f), 2.0f);
    EXPECT_GT (heightAt (mirrored, 80.0f), 30.0f);

    // Zoomed in past the start: columns before frame 0 stay empty.
    const auto early = outline (false, -50.0, 1.0, area).getBounds();
    EXPECT_GE (early.getX(), 49.0f);
    // An area 1 pixel high draws nothing.
    EXPECT_TRUE (outline (false, 0.0, 80.0, { 0, 0, 100, 1 }).isEmpty());
}

TEST (WaveSummary, NarrowQueriesInterpolateBetweenBinCentres)
{
    // Two blocks of steady level: 0.2, then 0.6.
    std::vector<float> x (128, 0.2f);
    std::fill (x.begin() + 64, x.end(), 0.6f);
    const auto s = wave::summarise (x.data(), nullptr, 128, 44100, nullptr);
    ASSERT_EQ (s.blockSize, 64u);
    struct Case
    {
        double frame, expected;
    };
    for (auto c : { Case { 16, 0.2 }, Case { 32, 0.2 }, Case { 48, 0.3 }, Case { 64, 0.4 }, Case { 96, 0.6 }, Case { 127, 0.6 } })
    {
        const auto col = s.column (c.frame, c.frame, 0);
        ASSERT_TRUE (col.valid) << c.frame;
        EXPECT_NEAR (col.max, c.expected, 1e-3) << c.frame;
        EXPECT_NEAR (col.min, c.expected, 1e-3) << c.frame;
    }
}

TEST (WaveformDrawing, SilenceInTheSpectralLookIsAThinCentreLine)
{
    const std::vector<float> silence (4000, 0.0f);
    const auto s = wave::summarise (silence.data(), nullptr, 4000, 8000.0, nullptr);
    ui::WaveformStyle style;
    style.spectral = true;
    auto alphaRows = [&] (int height)
    {
        juce::Image image (juce::Image::ARGB, 10, height, true, juce::SoftwareImageType());
        {
            juce::Graphics g (image);
            ui::drawWaveform (g, { 0.0f, 0.0f, 10.0f, (float) height }, s, 0.0, 400.0, style);
        }
        std::vector<int> alpha;
        for (int y = 0; y < height; ++y)
            alpha.push_back (image.getPixelAt (5, y).getAlpha());
        if (height % 2 == 1)
        {
            // the mid-band colour, 0.72 bright and a quarter brighter at the edge
            const auto c = image.getPixelAt (5, height / 2);
            EXPECT_NEAR (c.getFloatRed(), 0.71f * 0.9f, 0.02f);
            EXPECT_NEAR (c.getFloatGreen(), 0.944f * 0.9f, 0.02f);
            EXPECT_NEAR (c.getFloatBlue(), 0.346f * 0.9f, 0.02f);
        }
        return alpha;
    };
    // On exactly one row: 82 % opaque; straddling two rows: 41 % on each.
    const auto odd = alphaRows (21);
    EXPECT_NEAR (odd[10], 209, 2);
    EXPECT_EQ (odd[9], 0);
    EXPECT_EQ (odd[11], 0);
    const auto even = alphaRows (20);
    EXPECT_NEAR (even[9], 105, 2);
    EXPECT_NEAR (even[10], 105, 2);
    EXPECT_EQ (even[8], 0);
    EXPECT_EQ (even[11], 0);
}
