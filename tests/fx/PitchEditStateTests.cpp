// Time warp maps and renders, the edit and warp state chunks, and imported pitch-editor states.
#include "FxTestSignals.h"

#include "engine/samples/SampleData.h"
#include "fx/pitch/EditState.h"
#include "fx/pitch/PitchDetector.h"
#include "fx/pitch/TonovoDrState.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

namespace kelv
{
namespace
{
using namespace tonovofx;
using Bytes = std::vector<std::uint8_t>;

void putI32 (Bytes& b, std::int32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back ((std::uint8_t) ((std::uint32_t) v >> (8 * i)));
}

void putI64 (Bytes& b, std::int64_t v)
{
    for (int i = 0; i < 8; ++i)
        b.push_back ((std::uint8_t) ((std::uint64_t) v >> (8 * i)));
}

void putChunk (Bytes& b, std::int32_t type, const Bytes& data)
{
    putI32 (b, type);
    putI64 (b, (std::int64_t) data.size());
    b.insert (b.end(), data.begin(), data.end());
}

Bytes headerData (std::int32_t third)
{
    Bytes d;
    putI32 (d, 1);
    putI32 (d, 2);
    putI32 (d, third);
    return d;
}

Bytes xmlData (const std::string& xml, int trailingZeros = 0)
{
    Bytes d { 'x', 'y' };
    d.insert (d.end(), { 'V', 'C', '2', '!' });
    const std::uint32_t length = (std::uint32_t) (xml.size() + (size_t) trailingZeros);
    putI32 (d, (std::int32_t) length);
    d.insert (d.end(), xml.begin(), xml.end());
    d.insert (d.end(), (size_t) trailingZeros, 0);
    return d;
}

/** A DR blob: version, header, the XML and a source path. */
Bytes drBlob (const std::string& xml, std::int32_t third = 4, const std::string& source = "C:/take.wav")
{
    Bytes b;
    putI32 (b, 1);
    putChunk (b, 1, headerData (third));
    putChunk (b, 2, xmlData (xml, 3));
    putChunk (b, 3, Bytes (source.begin(), source.end()));
    return b;
}

const std::string pitchTrackXml =
    R"(<Doc><Tracks><Trk_0 Type="Pitch" FilePath="C:/a&amp;b.wav"><AudioObject OriginalFileLength="48000" SelfBPM="120" GlobalFormantShift="1">)"
    R"(<Pitch_0 iOrigStartSamplePos="100" iOrigEndSamplePos="1000" fOrigPitch="60.5" fCurPitch="60.5" fCurInvStretchFactor="0" fPitchSmoothInTime="661"/>)"
    R"(<Pitch_1 iOrigStartSamplePos="1000" iOrigEndSamplePos="2000" iCurStartSamplePos="1200" iCurEndSamplePos="2200" fOrigPitch="62" )"
    R"(fCurrentPitchOffset="1.5" fAdditionalPitchOffset="0.25" fDrift="0.5" bIsEnabled="0" fVibFreq="0.2"/>)"
    R"(</AudioObject></Trk_0></Tracks></Doc>)";

const std::string warpTrackXml =
    R"(<Doc><Tracks><Trk_3 TrackNum="7" Type="XTimelineWarpY"><AudioObject OriginalFileLength="4000">)"
    R"(<Pitch_0 iOrigStartSamplePos="0" iOrigEndSamplePos="1000" iCurStartSamplePos="0" iCurEndSamplePos="2000"/>)"
    R"(<Pitch_1 iOrigStartSamplePos="1000" iOrigEndSamplePos="3000" iCurStartSamplePos="2000" iCurEndSamplePos="5000"/>)"
    R"(</AudioObject></Trk_3></Tracks></Doc>)";

SampleData toneSample (double hz, double rate, size_t frames, bool stereo)
{
    SampleData s;
    s.sampleRate = rate;
    const auto t = fxtest::sine (hz, rate, frames);
    s.left = t.left;
    if (stereo)
        s.right = t.right;
    return s;
}

/** Every reader of outside bytes meets random, cut and grown versions of valid input. */
template <typename Read>
void fuzzReader (const Bytes& valid, Read read)
{
    std::mt19937 rng (7);
    for (size_t cut = 0; cut < valid.size(); ++cut)
        read (Bytes (valid.begin(), valid.begin() + (long) cut));
    for (int round = 0; round < 400; ++round)
    {
        Bytes b = valid;
        const int flips = 1 + (int) (rng() % 8);
        for (int f = 0; f < flips && ! b.empty(); ++f)
            b[rng() % b.size()] = (std::uint8_t) rng();
        if (round % 3 == 0)
            b.resize (b.size() + rng() % 64, (std::uint8_t) rng());
        read (b);
        Bytes noise (rng() % 300);
        for (auto& x : noise)
            x = (std::uint8_t) rng();
        if (noise.size() >= 4 && round % 2 == 0)
            std::memcpy (noise.data(), round % 4 == 0 ? "KVTO" : "KVZZ", 4);
        read (noise);
    }
}
} // namespace

TEST (PitchEditWarpMap, PointsAndMappingFollowTheMarkers)
{
    struct Case
    {
        std::vector<WarpMarker> markers;
        std::int64_t length;
        std::vector<std::pair<double, double>> points;
    };
    const Case cases[] = {
        { {}, 4000, { { 0, 0 }, { 4000, 4000 } } },
        { { { 1000, 2000 } }, 4000, { { 0, 0 }, { 1000, 2000 }, { 4000, 8000 } } },
        { { { 1000, 2000 }, { 5000, 6000 } }, 4000, { { 0, 0 }, { 1000, 2000 }, { 4000, 8000 } } }, // beyond the source
        { { { 1000, 2000 }, { 1500, 1800 } }, 4000, { { 0, 0 }, { 1000, 2000 }, { 4000, 8000 } } }, // not rising
        { { { 1000, 500 }, { 3000, 3500 } }, 4000, { { 0, 0 }, { 1000, 500 }, { 3000, 3500 }, { 4000, 5000 } } },
    };
    for (const auto& c : cases)
    {
        WarpModel m { c.length, c.markers };
        const auto points = warpPoints (m, c.length);
        ASSERT_EQ (points.size(), c.points.size());
        for (size_t i = 0; i < points.size(); ++i)
        {
            EXPECT_DOUBLE_EQ (points[i].source, c.points[i].first);
            EXPECT_DOUBLE_EQ (points[i].target, c.points[i].second);
        }
        EXPECT_EQ (warpedLength (m, c.length), std::llround (c.points.back().second));
    }
    const WarpModel one { 4000, { { 1000, 2000 } } };
    EXPECT_DOUBLE_EQ (sourceToTarget (one, 4000, 500.0), 1000.0);
    EXPECT_DOUBLE_EQ (sourceToTarget (one, 4000, -100.0), -200.0);   // before the start: the first stretch
    EXPECT_DOUBLE_EQ (sourceToTarget (one, 4000, 5000.0), 10000.0);  // after the end: the last stretch
    EXPECT_DOUBLE_EQ (targetToSource (one, 4000, 5000.0), 2500.0);
    EXPECT_DOUBLE_EQ (targetToSource (one, 4000, sourceToTarget (one, 4000, 1234.5)), 1234.5);

    WarpModel appended;
    appended.appendMarker (0, 10);
    appended.appendMarker (10, 10);
    appended.appendMarker (5, 20);
    appended.appendMarker (20, 30);
    EXPECT_EQ (appended.markers, (std::vector<WarpMarker> { { 10, 10 }, { 20, 30 } }));
}

TEST (PitchEditWarpRender, StretchesKeepPitchAndNearIdentityRendersNothing)
{
    for (const double rate : { 44100.0, 48000.0, 96000.0 })
    {
        SCOPED_TRACE (rate);
        const auto n = (std::int64_t) rate;
        const auto source = toneSample (330.0, rate, (size_t) n, true);
        EXPECT_EQ (renderTimeWarp (source, WarpModel { n, {} }), nullptr);
        // a marker 2 samples off its place renders nothing while the tail's drift stays within 2.5
        // samples, and renders once the drift grows past that
        const auto shortSource = toneSample (330.0, rate, 1200, false);
        EXPECT_EQ (renderTimeWarp (shortSource, WarpModel { 1200, { { 1000, 1002 } } }), nullptr);
        EXPECT_NE (renderTimeWarp (source, WarpModel { n, { { 1000, 1002 } } }), nullptr);
        EXPECT_EQ (renderTimeWarp (SampleData {}, WarpModel { 0, { { 1000, 3000 } } }), nullptr);
        // a marker asking for an output far longer than any sane warp is not rendered
        EXPECT_EQ (renderTimeWarp (source, WarpModel { n, { { 1000, (std::int64_t) 1 << 50 } } }), nullptr);

        const auto half = n / 2;
        const auto out = renderTimeWarp (source, WarpModel { n, { { half, n } } });
        ASSERT_NE (out, nullptr);
        EXPECT_EQ (out->frames(), 2 * n - half + half); // the tail keeps the slope 2
        EXPECT_FALSE (out->right.empty());
        EXPECT_NEAR (fxtest::zeroCrossingFrequency (std::vector<float> (out->left.begin() + n / 4, out->left.begin() + n), rate, 0) / 330.0, 1.0, 0.02);
    }
}

TEST (PitchEditWarpRender, NearUnityStretchIsResampledAndDegenerateStretchesAreSkipped)
{
    SampleData ramp;
    ramp.sampleRate = 48000.0;
    for (int i = 0; i < 3000; ++i)
        ramp.left.push_back ((float) i);
    // 1000 source frames onto 1001: linear resampling, ends exact
    const auto out = renderTimeWarp (ramp, WarpModel { 3000, { { 1000, 1001 }, { 1005, 1006 }, { 3000, 3004 } } });
    ASSERT_NE (out, nullptr);
    EXPECT_EQ (out->frames(), 3004);
    EXPECT_FLOAT_EQ (out->left[0], 0.0f);
    EXPECT_FLOAT_EQ (out->left[1000], 999.0f);
    EXPECT_NEAR (out->left[500], 500.0f * 999.0f / 1000.0f, 1e-3);
    EXPECT_FLOAT_EQ (out->left[1001], 1000.0f); // equal length: copied
}

TEST (PitchEditChunks, EditChunkRoundTripsAndOldVersionReads)
{
    EditModel m;
    m.length = 96000;
    m.formant = 1.25;
    m.center = 0.5;
    m.variation = 0.75;
    m.transition = 1.5;
    m.trackNum = 4;
    m.bpm = 128.0;
    for (int i = 0; i < 3; ++i)
    {
        Note n;
        n.origStart = n.start = i * 1000;
        n.origEnd = n.end = i * 1000 + 900;
        n.pitch = 60.0 + i;
        n.pitchOffset = 0.25 * i;
        n.rampIn = 0.1 * i;
        n.rampOut = -0.2;
        n.baseTransitionIn = 661.0;
        n.transitionIn = 330.0;
        n.on = i != 1;
        m.notes.push_back (n);
    }
    const auto bytes = encodeEditState (m);
    EXPECT_EQ (bytes.size(), 52u + 3u * 193u);
    const auto back = decodeEditState (bytes);
    ASSERT_TRUE (back.has_value());
    EXPECT_EQ (back->length, 96000);
    EXPECT_EQ (back->center, 0.5);
    EXPECT_EQ (back->transition, 1.5);
    EXPECT_EQ (back->trackNum, 0);
    EXPECT_EQ (back->bpm, 0.0);
    EXPECT_EQ (back->noteCount, 3);
    EXPECT_TRUE (back->edited);
    ASSERT_EQ (back->notes.size(), 3u);
    EXPECT_EQ (encodeEditState (*back), bytes);

    // version 1: 161-byte notes, no globals
    Bytes v1 (bytes.begin(), bytes.begin() + 24);
    v1[4] = 1;
    putI32 (v1, 1);
    v1.insert (v1.end(), bytes.begin() + 52, bytes.begin() + 52 + 161);
    const auto old = decodeEditState (v1);
    ASSERT_TRUE (old.has_value());
    EXPECT_EQ (old->center, 0.0);
    EXPECT_EQ (old->variation, 1.0);
    EXPECT_EQ (old->notes[0].rampOut, 0.0);
    EXPECT_EQ (old->notes[0].baseTransitionIn, 330.0);

    struct Bad
    {
        const char* what;
        Bytes bytes;
    };
    Bytes extra = bytes;
    extra.push_back (0);
    Bytes tooMany (bytes.begin(), bytes.begin() + 48);
    putI32 (tooMany, 100001);
    Bytes negative (bytes.begin(), bytes.begin() + 48);
    putI32 (negative, -1);
    Bytes v3 = bytes;
    v3[4] = 3;
    for (const auto& bad : { Bad { "extra byte", extra }, Bad { "cut in a note", Bytes (bytes.begin(), bytes.end() - 100) },
                             Bad { "100001 notes", tooMany }, Bad { "negative count", negative }, Bad { "version 3", v3 },
                             Bad { "cut header", Bytes (bytes.begin(), bytes.begin() + 30) } })
        EXPECT_FALSE (decodeEditState (bad.bytes).has_value()) << bad.what;
}

TEST (PitchEditChunks, WarpChunkChecksItsMarkers)
{
    const WarpModel m { 48000, { { 10, 10 }, { 20, 30 }, { 4000, 9000 } } };
    const auto bytes = encodeWarpState (m);
    const auto back = decodeWarpState (bytes);
    ASSERT_TRUE (back.has_value());
    EXPECT_EQ (back->length, 48000);
    EXPECT_EQ (back->markers, m.markers);

    const auto withMarkers = [] (std::int32_t version, std::vector<std::pair<std::int64_t, std::int64_t>> markers)
    {
        Bytes b { 'K', 'V', 'Z', 'Z' };
        putI32 (b, version);
        putI64 (b, 1000);
        putI32 (b, (std::int32_t) markers.size());
        for (auto [s, t] : markers)
        {
            putI64 (b, s);
            putI64 (b, t);
        }
        return b;
    };
    EXPECT_TRUE (decodeWarpState (withMarkers (1, { { 10, 10 }, { 20, 30 } })).has_value());
    EXPECT_FALSE (decodeWarpState (withMarkers (1, { { 10, 10 }, { 10, 20 } })).has_value());
    EXPECT_FALSE (decodeWarpState (withMarkers (1, { { 10, 10 }, { 20, 5 } })).has_value());
    EXPECT_FALSE (decodeWarpState (withMarkers (1, { { 0, 10 } })).has_value());
    EXPECT_FALSE (decodeWarpState (withMarkers (2, { { 10, 10 } })).has_value());
    auto cut = withMarkers (1, { { 10, 10 } });
    cut.pop_back();
    EXPECT_FALSE (decodeWarpState (cut).has_value());
}

TEST (PitchEditDrState, ReadsTracksNotesAndHeader)
{
    const auto state = parseDrState (drBlob (pitchTrackXml));
    ASSERT_TRUE (state.ok);
    EXPECT_EQ (state.sourcePath, "C:/take.wav");
    EXPECT_EQ (state.xml, pitchTrackXml); // trailing zeros dropped
    ASSERT_EQ (state.tracks.size(), 1u);
    const auto& t = state.tracks[0];
    EXPECT_EQ (t.trackNum, 0);
    EXPECT_FALSE (t.timeWarp);
    EXPECT_EQ (t.filePath, "C:/a&b.wav");
    EXPECT_EQ (t.length, 48000);
    EXPECT_EQ (t.bpm, 120.0);
    EXPECT_TRUE (t.edited);
    ASSERT_EQ (t.noteCount, 2);
    EXPECT_EQ (t.notes[0].start, 100);
    EXPECT_EQ (t.notes[0].end, 1000);
    EXPECT_EQ (t.notes[0].stretch, 1.0);
    EXPECT_EQ (t.notes[0].baseTransitionIn, 661.0);
    EXPECT_EQ (t.notes[1].start, 1200);
    EXPECT_DOUBLE_EQ (t.notes[1].pitchOffset, 1.75);
    EXPECT_EQ (t.notes[1].variation, 0.5);
    EXPECT_FALSE (t.notes[1].on);
    EXPECT_EQ (t.notes[1].vibratoPeriod, 0.2);

    float params[4] {};
    paramsFromDrState (state, params);
    EXPECT_EQ (params[0], 1.0f);
    paramsFromDrState (parseDrState (drBlob (pitchTrackXml, 3)), params);
    EXPECT_EQ (params[0], 0.0f);
}

TEST (PitchEditDrState, BlobEdgesAndAttributeRules)
{
    Bytes sixteen;
    putI32 (sixteen, 0);
    putChunk (sixteen, 1, {});
    EXPECT_FALSE (parseDrState (sixteen).ok);
    Bytes shortHeader;
    putI32 (shortHeader, 0);
    putChunk (shortHeader, 7, { 1, 2, 3 });
    putChunk (shortHeader, 1, Bytes (8, 0));
    EXPECT_FALSE (parseDrState (shortHeader).ok);
    auto oneMore = drBlob (pitchTrackXml);
    oneMore.push_back (0);
    EXPECT_FALSE (parseDrState (oneMore).ok);
    auto version2 = drBlob (pitchTrackXml);
    version2[0] = 2;
    EXPECT_FALSE (parseDrState (version2).ok);
    EXPECT_TRUE (parseDrState (drBlob ("<Doc/>")).ok);
    EXPECT_TRUE (parseDrState (drBlob ("<Doc/>")).tracks.empty());

    const std::string x = R"(<e LongName="5" Name="&amp;&lt;&bogus;&quot;" Num=" -1.5e2x" Bad="abc" Hex="0x10">)";
    EXPECT_EQ (readAttribute (x, 0, "Name").value_or ("?"), "5"); // the first name ending in the same letters
    EXPECT_EQ (readAttribute (x, 0, " Name").value_or ("?"), "&<&bogus;\"");
    EXPECT_EQ (readAttribute (x, 0, "Missing"), std::nullopt);
    EXPECT_EQ (readNumber (x, 0, "Num", 0.0), -150.0);
    EXPECT_EQ (readNumber (x, 0, "Bad", 3.0), 3.0);
    EXPECT_EQ (readNumber (x, 0, "Hex", 3.0), 3.0);
    EXPECT_EQ (readAttribute ("<e Name=\"unclosed", 0, "Name"), std::nullopt);
    EXPECT_EQ (findElements ("<Trk_1 <Trk_x <Trk_2 <Trk_", "Trk_", 0, 100), (std::vector<size_t> { 0, 14 }));

    // an audio object in the next track's region belongs to that track
    const auto two = parseDrState (drBlob (R"(<Tracks><Trk_0 Type="Pitch"></Trk_0><Trk_1><AudioObject><Pitch_0 iOrigStartSamplePos="5" iCurStartSamplePos="5"/></AudioObject></Trk_1></Tracks>)"));
    ASSERT_EQ (two.tracks.size(), 2u);
    EXPECT_TRUE (two.tracks[0].notes.empty());
    EXPECT_EQ (two.tracks[1].trackNum, 1);
    ASSERT_EQ (two.tracks[1].notes.size(), 1u);
    EXPECT_EQ (two.tracks[1].notes[0].end, 5);
    EXPECT_FALSE (two.tracks[1].edited);
}

TEST (PitchEditDrState, LoadersChooseOwnChunksThenTheMatchingTrack)
{
    const auto pitchBlob = drBlob (pitchTrackXml);
    const auto warpBlob = drBlob (warpTrackXml);
    ASSERT_TRUE (loadEditModel (pitchBlob).has_value());
    EXPECT_EQ (loadEditModel (pitchBlob)->notes.size(), 2u);
    EXPECT_FALSE (loadWarpModel (pitchBlob).has_value());
    EXPECT_FALSE (loadEditModel (warpBlob).has_value());
    const auto warp = loadWarpModel (warpBlob);
    ASSERT_TRUE (warp.has_value());
    EXPECT_EQ (warp->length, 4000);
    EXPECT_EQ (warp->markers, (std::vector<WarpMarker> { { 1000, 2000 }, { 3000, 5000 } }));
    EXPECT_EQ (parseDrState (warpBlob).tracks[0].trackNum, 7);

    EditModel identity;
    identity.timeWarp = true;
    Note n;
    n.origStart = n.start = 10;
    n.origEnd = n.end = 500;
    identity.notes = { n };
    const auto same = warpFromTrack (identity);
    ASSERT_TRUE (same.has_value());
    EXPECT_EQ (same->length, 500);
    EXPECT_EQ (renderTimeWarp (toneSample (200.0, 48000.0, 600, false), *same), nullptr);
    identity.timeWarp = false;
    EXPECT_FALSE (warpFromTrack (identity).has_value());

    EXPECT_FALSE (loadEditModel ({}).has_value());
    EXPECT_FALSE (loadWarpModel ({ 'K', 'V', 'T', 'O' }).has_value());
}

TEST (PitchEditDrState, ReadersSurviveRandomCutAndGrownBytes)
{
    EditModel m;
    m.notes.resize (2);
    fuzzReader (encodeEditState (m), [] (const Bytes& b) { (void) decodeEditState (b); });
    fuzzReader (encodeWarpState (WarpModel { 100, { { 1, 2 }, { 3, 4 } } }), [] (const Bytes& b) { (void) decodeWarpState (b); });
    for (const auto* xml : { &pitchTrackXml, &warpTrackXml })
        fuzzReader (drBlob (*xml), [] (const Bytes& b)
                    {
                        const auto s = parseDrState (b);
                        (void) loadEditModel (b);
                        (void) loadWarpModel (b);
                        for (const auto& t : s.tracks)
                            EXPECT_EQ ((size_t) t.noteCount, t.notes.size());
                    });
    // a chunk that claims more bytes than the blob holds
    Bytes huge;
    putI32 (huge, 0);
    putI32 (huge, 2);
    putI64 (huge, (std::int64_t) 1 << 62);
    huge.resize (64, 0);
    EXPECT_FALSE (parseDrState (huge).ok);
}
} // namespace kelv
