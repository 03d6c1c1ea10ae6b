// The Convolver's state, impulse decoding and preparation, effect and import conversion.

#include "ClassicFxChecks.h"

#include "fx/convolver/ConvolverEffect.h"
#include "fx/convolver/ConvolverState.h"
#include "fx/drmap/DrEffectConversion.h"
#include "tests/engine/samples/TestEncoders.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace kelv;
using namespace kelv::fxtest;
using namespace kelv::convolver;

namespace
{
using Bytes = std::vector<std::uint8_t>;

void put32 (Bytes& b, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back ((std::uint8_t) (v >> (8 * i)));
}
void put16 (Bytes& b, std::uint16_t v)
{
    b.push_back ((std::uint8_t) v);
    b.push_back ((std::uint8_t) (v >> 8));
}
void putText (Bytes& b, const char* t) { b.insert (b.end(), t, t + std::strlen (t)); }

/** A RIFF/WAVE file; samples are written as given (already encoded). */
Bytes wav (std::uint16_t tag, std::uint16_t channels, std::uint32_t rate, std::uint16_t bits, const Bytes& data, bool extensible = false,
           std::uint32_t claimedDataSize = 0)
{
    Bytes b;
    putText (b, "RIFF");
    put32 (b, 0);
    putText (b, "WAVE");
    putText (b, "fmt ");
    put32 (b, extensible ? 40 : 16);
    put16 (b, extensible ? 0xFFFE : tag);
    put16 (b, channels);
    put32 (b, rate);
    put32 (b, rate * channels * bits / 8);
    put16 (b, (std::uint16_t) (channels * bits / 8));
    put16 (b, bits);
    if (extensible)
    {
        put16 (b, 22);
        put16 (b, bits);
        put32 (b, 3);
        put16 (b, tag);
        b.insert (b.end(), 14, 0);
    }
    putText (b, "data");
    put32 (b, claimedDataSize != 0 ? claimedDataSize : (std::uint32_t) data.size());
    b.insert (b.end(), data.begin(), data.end());
    return b;
}

Bytes floatWav (const std::vector<float>& left, const std::vector<float>& right, std::uint32_t rate)
{
    Bytes data;
    for (size_t i = 0; i < left.size(); ++i)
        for (float v : { left[i], right[i] })
        {
            std::uint32_t bits;
            std::memcpy (&bits, &v, 4);
            put32 (data, bits);
        }
    return wav (3, 2, rate, 32, data);
}

struct StateSpec
{
    std::uint32_t versionWord = 15;
    std::int32_t dry = 1000, wet = 1000, inputSep = 0, wetSep = 0;
    bool external = false;
    std::string name;
    Bytes embedded;
    std::array<std::vector<double>, 5> envelopes;
    bool normalize = false;
    std::int32_t predelay = 0, selfConv = 0, stretch = 0, eq = 1000;
};

/** A Rurodi Convolver state laid out as DO Rodive saves it. */
Bytes drState (const StateSpec& s)
{
    Bytes b;
    put32 (b, s.versionWord);
    for (auto v : { s.dry, s.wet, s.inputSep, s.wetSep })
        put32 (b, (std::uint32_t) v);
    b.push_back (s.external ? 1 : 0);
    b.push_back ((std::uint8_t) s.name.size());
    putText (b, s.name.c_str());
    if (! s.external)
    {
        put32 (b, (std::uint32_t) s.embedded.size());
        b.insert (b.end(), s.embedded.begin(), s.embedded.end());
    }
    b.insert (b.end(), 36, 0);
    for (const auto& e : s.envelopes)
    {
        b.insert (b.end(), 8, 0);
        put32 (b, (std::uint32_t) e.size());
        for (double v : e)
        {
            b.insert (b.end(), 8, 0);
            std::uint64_t bits;
            std::memcpy (&bits, &v, 8);
            for (int i = 0; i < 8; ++i)
                b.push_back ((std::uint8_t) (bits >> (8 * i)));
            b.insert (b.end(), 8, 0);
        }
        b.insert (b.end(), 20, 0);
    }
    b.insert (b.end(), { 0, 0, 0, (std::uint8_t) (s.normalize ? 1 : 0) });
    const std::uint32_t version = s.versionWord >= 65536 ? s.versionWord >> 16 : s.versionWord;
    if (version >= 15)
        put32 (b, 0);
    for (auto v : { 0, s.predelay, s.selfConv, s.stretch })
        put32 (b, (std::uint32_t) v);
    if (version >= 11)
        put32 (b, (std::uint32_t) s.eq);
    return b;
}

PreparedImpulse prepared (const StateSpec& spec, const Impulse& impulse, int rate)
{
    auto state = parseDrState (drState (spec));
    EXPECT_TRUE (state);
    auto p = prepareImpulse (*state, impulse, rate);
    EXPECT_TRUE (p);
    return p ? *p : PreparedImpulse {};
}

Impulse testImpulse (size_t n, double rate)
{
    Impulse i;
    const auto s = noise (n, 3, 0.8f);
    i.left = s.left;
    i.right = s.right;
    i.sampleRate = rate;
    return i;
}

EffectSlot convolverSlot (const Bytes& fileBytes, StateSpec spec = {}, std::initializer_list<std::pair<int, float>> params = {})
{
    spec.embedded = fileBytes;
    auto slot = slotWith (EffectKind::convolver, params);
    slot.state = makeStateChunk (drState (spec), {});
    return slot;
}
} // namespace

TEST (ConvolverState, VersionsLayoutsAndRefusals)
{
    for (std::uint32_t word : { 15u, 0xF0003u })
    {
        StateSpec spec;
        spec.versionWord = word;
        const auto st = parseDrState (drState (spec));
        ASSERT_TRUE (st) << word;
        EXPECT_EQ (st->version, 15);
        EXPECT_EQ (st->valueCount, 5);
    }
    for (std::uint32_t word : { 9u, 0xF0004u })
    {
        StateSpec spec;
        spec.versionWord = word;
        EXPECT_FALSE (parseDrState (drState (spec))) << word;
    }
    StateSpec old;
    old.versionWord = 10;
    old.predelay = 300;
    const auto v10 = parseDrState (drState (old));
    ASSERT_TRUE (v10);
    EXPECT_EQ (v10->valueCount, 4);
    EXPECT_EQ (v10->eqAmount, 1000);
    EXPECT_EQ (v10->predelay, 300);

    // External: no embedded block is read even when bytes follow the name.
    StateSpec ext;
    ext.external = true;
    ext.name = "%DoRodiveData%\\Impulses\\hall.wav";
    ext.stretch = -200;
    auto bytes = drState (ext);
    const auto st = parseDrState (bytes);
    ASSERT_TRUE (st);
    EXPECT_TRUE (st->external);
    EXPECT_EQ (st->fileName, ext.name);
    EXPECT_EQ (st->stretch, -200);
    std::int32_t stored;
    std::memcpy (&stored, bytes.data() + st->valuesOffset + 12, 4);
    EXPECT_EQ (stored, -200) << "the value block is where the editor patches it";

    Bytes shortName (22, 0);
    shortName[0] = 15;
    shortName[21] = 255;
    EXPECT_FALSE (parseDrState (shortName));
}

TEST (ConvolverState, ChunkRoundTripAndRefusals)
{
    for (auto [dr, file] : { std::pair { Bytes { 1, 2, 3 }, Bytes { 9, 8 } }, std::pair { Bytes {}, Bytes {} } })
    {
        const auto chunk = makeStateChunk (dr, file);
        Bytes a { 7 }, b { 7 };
        ASSERT_TRUE (splitStateChunk (chunk, a, b));
        EXPECT_EQ (a, dr);
        EXPECT_EQ (b, file);
    }
    auto chunk = makeStateChunk ({ 1, 2, 3 }, { 4, 5 });
    Bytes a { 7 }, b { 7 };
    auto truncated = chunk;
    truncated.pop_back();
    EXPECT_FALSE (splitStateChunk (truncated, a, b));
    chunk[4] = 2;
    EXPECT_FALSE (splitStateChunk (chunk, a, b));
    EXPECT_EQ (a, Bytes { 7 }) << "outputs untouched";
}

TEST (ConvolverState, DecodesWavAndWavPack)
{
    // 16-bit mono: both channels alike.
    const auto mono = decodeImpulse (wav (1, 1, 48000, 16, { 0x00, 0x40, 0x00, 0xC0 }));
    ASSERT_TRUE (mono);
    EXPECT_EQ (mono->left, (std::vector<float> { 0.5f, -0.5f }));
    EXPECT_EQ (mono->right, mono->left);
    EXPECT_EQ (mono->sampleRate, 48000.0);

    // 24-bit stereo, and a data chunk that claims more than there is.
    const auto deep = decodeImpulse (wav (1, 2, 44100, 24, { 0x00, 0x00, 0x40, 0x00, 0x00, 0xE0 }, false, 600));
    ASSERT_TRUE (deep);
    EXPECT_EQ (deep->left, (std::vector<float> { 0.5f }));
    EXPECT_EQ (deep->right, (std::vector<float> { -0.25f }));

    // Extensible with a float sub-format.
    const auto ext = decodeImpulse (wav (3, 1, 96000, 32, { 0x00, 0x00, 0x80, 0x3E }, true));
    ASSERT_TRUE (ext);
    EXPECT_EQ (ext->left, (std::vector<float> { 0.25f }));

    const auto empty = decodeImpulse (wav (1, 1, 48000, 16, {}));
    ASSERT_TRUE (empty);
    EXPECT_TRUE (empty->left.empty());

    EXPECT_FALSE (decodeImpulse ({}));
    EXPECT_FALSE (decodeImpulse ({ 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13 }));
    EXPECT_FALSE (decodeImpulse (wav (2, 1, 48000, 16, { 0, 0 })));

    const auto packed = test::encodeWavPack ({ { 0.0f, 0.5f, -0.25f } }, 32000);
    const auto wv = decodeImpulse (Bytes (packed.begin(), packed.end()));
    ASSERT_TRUE (wv);
    EXPECT_EQ (wv->sampleRate, 32000.0);
    ASSERT_EQ (wv->left.size(), 3u);
    EXPECT_NEAR (wv->left[1], 0.5f, 1e-4);
    EXPECT_EQ (wv->right, wv->left);
}

TEST (ConvolverState, RandomAndTruncatedBytesNeverCrash)
{
    StateSpec spec;
    spec.embedded = floatWav ({ 0.1f, 0.2f }, { 0.3f, 0.4f }, 48000);
    spec.envelopes[1] = { 0.5, 0.5 };
    const auto state = drState (spec);
    const auto chunk = makeStateChunk (state, spec.embedded);
    const auto packed = test::encodeWavPack ({ { 0.0f, 0.5f, -0.25f } }, 32000);
    const Bytes wavPack (packed.begin(), packed.end());
    unsigned x = 5;
    Bytes a, b;
    const Bytes* valids[] = { &state, &chunk, &spec.embedded, &wavPack };
    for (const Bytes* valid : valids)
        for (size_t cut = 0; cut <= valid->size(); ++cut)
        {
            Bytes part (valid->begin(), valid->begin() + (std::ptrdiff_t) cut);
            (void) parseDrState (part);
            (void) splitStateChunk (part, a, b);
            (void) decodeImpulse (part);
            for (int flip = 0; flip < 3 && ! part.empty(); ++flip)
            {
                x = x * 1664525u + 1013904223u;
                part[(x >> 8) % part.size()] ^= (std::uint8_t) (x >> 24);
                (void) parseDrState (part);
                (void) splitStateChunk (part, a, b);
                (void) decodeImpulse (part);
            }
        }
    // Oversized lengths: a claimed name, embedded block, envelope and chunk far past the end.
    auto huge = state;
    huge[21] = 255;
    huge.insert (huge.begin() + 22, { 0xFF, 0xFF, 0xFF, 0x7F });
    EXPECT_FALSE (parseDrState (huge));
    auto hugeChunk = chunk;
    hugeChunk[8] = hugeChunk[9] = hugeChunk[10] = hugeChunk[11] = 0xFF;
    EXPECT_FALSE (splitStateChunk (hugeChunk, a, b));
}

TEST (ImpulsePreparation, EnvelopesDecideWhatCanBePrepared)
{
    const auto check = [] (int envelope, std::vector<double> values, std::int32_t eq, bool expected)
    {
        StateSpec spec;
        spec.envelopes[(size_t) envelope] = std::move (values);
        spec.eq = eq;
        EXPECT_EQ (isPreparable (*parseDrState (drState (spec))), expected) << envelope;
    };
    check (0, { 0.6 }, 1000, false);
    check (0, { 0.5, 0.5 }, 1000, true);
    check (2, { 0.5, 0.7 }, 1000, false);
    check (3, { 0.9, 0.9 }, 1000, true);
    check (1, { 0.2, 0.4 }, 1000, false);
    check (4, { 0.2, 0.4 }, 0, true);
    check (4, { 0.2, 0.4 }, 1000, false);
}

TEST (ImpulsePreparation, LevelEqNormalizeAndStretch)
{
    const auto source = testImpulse (4800, 48000.0);
    const auto peakOf = [] (const PreparedImpulse& p) { return std::max (peak (p.left), peak (p.right)); };
    const double plain = peakOf (prepared ({}, source, 48000));

    StateSpec level;
    level.envelopes[1] = { 0.25 };
    EXPECT_NEAR (peakOf (prepared (level, source, 48000)), plain * 0.5, 1e-6);
    StateSpec eq;
    eq.envelopes[4] = { 1.0 };
    EXPECT_NEAR (peakOf (prepared (eq, source, 48000)), plain * 4.0, 1e-5);
    eq.envelopes[4] = { 0.0 };
    EXPECT_EQ (peakOf (prepared (eq, source, 48000)), 0.0);

    // Normalize: the loudest 300 ms window reaches an RMS of 0.05 over both channels.
    StateSpec norm;
    norm.normalize = true;
    const auto n = prepared (norm, testImpulse (48000, 48000.0), 48000);
    EXPECT_NEAR (std::sqrt ((rms (n.left, 0, 14400) * rms (n.left, 0, 14400) + rms (n.right, 0, 14400) * rms (n.right, 0, 14400)) / 2.0), 0.05, 0.003);

    // Stretch +1000 doubles the length at the same rate; -1000 halves it.
    StateSpec longer;
    longer.stretch = 1000;
    EXPECT_NEAR ((double) prepared (longer, source, 48000).left.size(), 9600.0, 2.0);
    StateSpec shorter;
    shorter.stretch = -1000;
    EXPECT_NEAR ((double) prepared (shorter, testImpulse (4410, 44100.0), 44100).left.size(), 2205.0, 2.0);

    // A tone keeps its pitch in time when the response is resampled for another rate.
    Impulse tone;
    tone.sampleRate = 44100.0;
    for (int i = 0; i < 44100; ++i)
        tone.left.push_back ((float) std::sin (twoPi * 1000.0 * i / 44100.0) * 0.5f);
    tone.right = tone.left;
    const auto at96 = prepared ({}, tone, 96000);
    EXPECT_NEAR ((double) at96.left.size(), 96000.0, 2.0);
    EXPECT_NEAR (zeroCrossingFrequency (at96.left, 96000.0, 1000), 1000.0, 1.0);
}

TEST (ImpulsePreparation, PredelayAndLeadingSilence)
{
    Impulse starts;
    starts.sampleRate = 48000.0;
    starts.left = { 1.0f, 0.5f, 0.25f };
    starts.right = starts.left;
    StateSpec pre;
    pre.predelay = 1000;
    const auto delayed = prepared (pre, starts, 48000);
    ASSERT_EQ (delayed.left.size(), 24001u + 3u);
    EXPECT_EQ (delayed.left[24000], 0.0f);
    EXPECT_EQ (delayed.left[24001], 1.0f);
    EXPECT_EQ (delayed.tailLength, 3 + 24000);

    Impulse quietStart = starts;
    quietStart.left.insert (quietStart.left.begin(), 600, 1e-9f);
    quietStart.right = quietStart.left;
    const auto trimmed = prepared ({}, quietStart, 48000);
    ASSERT_EQ (trimmed.left.size(), quietStart.left.size());
    EXPECT_EQ (trimmed.left[0], 0.0f);
    EXPECT_EQ (trimmed.left[512], 1e-9f);
    EXPECT_EQ (trimmed.left[600], 1.0f);

    Impulse silent;
    silent.sampleRate = 48000.0;
    silent.left.assign (100, 1e-9f);
    silent.right = silent.left;
    const auto one = prepared ({}, silent, 48000);
    EXPECT_EQ (one.left, (std::vector<float> { 0.0f }));
}

TEST (ConvolverEffect, PassesThroughWithoutAResponseOrWetGain)
{
    const auto input = noise (4000, 2);
    auto out = renderFresh ([] { return createNativeEffect (EffectKind::convolver); }, slotWith (EffectKind::convolver, { { 0, 0.3f } }), input,
                            48000.0, 256);
    EXPECT_EQ (out.left, input.left);

    const auto h = testImpulse (3000, 48000.0);
    const auto slot = convolverSlot (floatWav (h.left, h.right, 48000), {}, { { 0, 1.0f }, { 1, 0.0f } });
    out = renderFresh ([&] { return createEffectForSlot (slot); }, slot, input, 48000.0, 256);
    EXPECT_EQ (out.left, input.left);
    EXPECT_EQ (out.right, input.right);
}

TEST (ConvolverEffect, PureConvolutionWithoutLatencyAtEveryRateAndSplit)
{
    for (double rate : classicRates)
    {
        // A response at the running rate with its peak at tap 700: the output peak lands there.
        Impulse h;
        h.sampleRate = rate;
        h.left.assign (5000, 0.0f);
        h.left[700] = 1.0f;
        h.left[4000] = -0.5f;
        h.right = h.left;
        h.right[700] = 0.5f;
        const auto slot = convolverSlot (floatWav (h.left, h.right, (std::uint32_t) rate), {}, { { 0, 0.0f }, { 1, 1.0f } });
        const EffectMaker make = [&] { return createEffectForSlot (slot); };
        const float wetGain = (float) (44100.0 / rate);
        const auto out = renderFresh (make, slot, impulse (6000), rate, 256);
        EXPECT_NEAR (out.left[700], wetGain, 1e-5) << rate;
        EXPECT_NEAR (out.right[700], 0.5f * wetGain, 1e-5) << rate;
        EXPECT_NEAR (out.left[4000], -0.5f * wetGain, 1e-5) << rate;
        EXPECT_NEAR (peak (std::vector<float> (out.left.begin(), out.left.begin() + 700)), 0.0, 1e-6);
        EXPECT_EQ (createEffectForSlot (slot)->latencySamples(), 0);
        expectSameForAnySplit (make, slot, noise (20000, 7), 1e-6f);
    }
}

TEST (ConvolverEffect, InputSeparationMergesToMono)
{
    Impulse unit;
    unit.sampleRate = 44100.0;
    unit.left = { 1.0f };
    unit.right = { 1.0f };
    const auto slot = convolverSlot (floatWav (unit.left, unit.right, 44100), {}, { { 0, 0.0f }, { 1, 1.0f }, { 2, 1.0f } });
    Stereo s (64);
    std::fill (s.left.begin(), s.left.end(), 1.0f);
    const auto out = renderFresh ([&] { return createEffectForSlot (slot); }, slot, s, 44100.0, 64);
    EXPECT_NEAR (out.left[10], 0.5f, 1e-6);
    EXPECT_NEAR (out.right[10], 0.5f, 1e-6);
}

TEST (ConvolverEffect, ParameterTexts)
{
    expectTexts ({
        { EffectKind::convolver, 0, 0.5f, "-12.7dB" },       { EffectKind::convolver, 1, 0.5f, "-30.3dB" },
        { EffectKind::convolver, 0, 0.0f, "-INFdB" },        { EffectKind::convolver, 0, 1.0f, "0.0dB" },
        { EffectKind::convolver, 2, 0.5f, "Original" },      { EffectKind::convolver, 3, 1.0f, "100% merged" },
        { EffectKind::convolver, 2, 0.0f, "100% separated" }, { EffectKind::convolver, 3, 0.75f, "50% merged" },
        { EffectKind::convolver, 4, 0.75f, "" },
    });
}

TEST (ConvolverConversion, EmbeddedAndExternalResponses)
{
    const auto file = floatWav ({ 0.5f, 0.25f }, { 0.5f, 0.25f }, 48000);
    StateSpec embedded;
    embedded.embedded = file;
    embedded.dry = 1200;
    embedded.inputSep = -5000;
    const auto slot = nativeSlotFromDrState ("Rurodi Convolver", drState (embedded), 120.0);
    ASSERT_TRUE (slot);
    EXPECT_EQ (slot->kind, (std::uint8_t) EffectKind::convolver);
    EXPECT_EQ (slot->params[0], 1.0f);
    EXPECT_EQ (slot->params[2], 0.0f);
    Bytes dr, fileBytes;
    ASSERT_TRUE (splitStateChunk (slot->state, dr, fileBytes));
    EXPECT_EQ (dr, drState (embedded));
    EXPECT_TRUE (fileBytes.empty());

    std::vector<std::string> asked;
    const DrFileReader reader = [&] (const std::string& path)
    {
        asked.push_back (path);
        return path == "Data\\Impulses\\room.wav" || path == "Impulses\\plate.wav" ? file : Bytes {};
    };
    StateSpec ext;
    ext.external = true;
    for (auto [name, converts] : { std::pair { "%DoRodiveData%\\Impulses\\room.wav", true }, std::pair { "%DoRodiveFactoryData%\\Impulses\\plate.wav", true },
                                   std::pair { "C:\\Impulses\\room.wav", false }, std::pair { "%Other%\\room.wav", false },
                                   std::pair { "%DoRodiveData%\\missing.wav", false } })
    {
        ext.name = name;
        const auto converted = nativeSlotFromDr ("Rurodi Convolver", drState (ext), 120.0, reader);
        ASSERT_TRUE (converted);
        EXPECT_EQ (converted->kind == (std::uint8_t) EffectKind::convolver, converts) << name;
        if (converts)
        {
            ASSERT_TRUE (splitStateChunk (converted->state, dr, fileBytes));
            EXPECT_EQ (fileBytes, file);
        }
    }
    EXPECT_EQ (asked, (std::vector<std::string> { "Data\\Impulses\\room.wav", "Impulses\\plate.wav", "Data\\missing.wav" }));
    EXPECT_FALSE (slotFromDrState (drState (ext), {})) << "no reader, no external file";

    StateSpec shaped = embedded;
    shaped.envelopes[1] = { 0.2, 0.8 };
    EXPECT_FALSE (slotFromDrState (drState (shaped), {}));
}
