#include "VaylerFixtures.h"

#include "app/platform/Sha256.h"

#include <gtest/gtest.h>

#include <random>

using namespace kelv;
using namespace kelv::test;

TEST (VaylerSha256, KnownDigests)
{
    const std::string million (1000000, 'a');
    const struct
    {
        std::string text, digest;
    } cases[] = {
        { "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855" },
        { "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad" },
        { "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1" },
        { million, "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (sha256Hex (c.text.data(), c.text.size()), c.digest) << c.text.size();
}

TEST (VaylerVendorDigest, NormalisesSigningAndChecksum)
{
    const auto image = vaylerEngineFileBytes();
    const auto plain = vendorFileDigest (image);

    // A signed copy: a certificate appended, the directory entry pointing at it, another checksum.
    auto signedCopy = image;
    const size_t directories = 0x80 + 24 + 96, certificateEntry = directories + 32;
    vaylerPut32 (signedCopy, certificateEntry, (std::uint32_t) image.size());
    vaylerPut32 (signedCopy, certificateEntry + 4, 64);
    vaylerPut32 (signedCopy, 0x80 + 24 + 64, 0x12345);
    signedCopy.resize (image.size() + 64, 'C');
    EXPECT_EQ (vendorFileDigest (signedCopy), plain);

    // The unsigned image with a checksum, or a certificate offset of 0: the same digest.
    auto withChecksum = image;
    vaylerPut32 (withChecksum, 0x80 + 24 + 64, 0xBEEF);
    EXPECT_EQ (vendorFileDigest (withChecksum), plain);
    EXPECT_NE (vendorFileDigest (withChecksum), sha256Hex (withChecksum.data(), withChecksum.size()));
    auto otherByte = image;
    otherByte[0x900] = 7;
    EXPECT_NE (vendorFileDigest (otherByte), plain);

    // PE32+: the certificate entry sits 16 bytes further on.
    auto wide = image;
    vaylerPut16 (wide, 0x80 + 24, 0x20b);
    auto wideSigned = wide;
    vaylerPut32 (wideSigned, 0x80 + 24 + 112 + 32, (std::uint32_t) wide.size());
    wideSigned.resize (wide.size() + 16, 'X');
    EXPECT_EQ (vendorFileDigest (wideSigned), vendorFileDigest (wide));

    // A certificate offset inside the headers cuts nothing; the entry and checksum are still zeroed.
    auto inside = signedCopy;
    vaylerPut32 (inside, certificateEntry, 0x100);
    auto expected = inside;
    std::memset (expected.data() + certificateEntry, 0, 8);
    std::memset (expected.data() + 0x80 + 24 + 64, 0, 4);
    EXPECT_EQ (vendorFileDigest (inside), sha256Hex (expected.data(), expected.size()));

    // Headers that end past the file: the plain digest.
    for (size_t size : { (size_t) 0x80 + 168, (size_t) 0x80 + 167 })
    {
        std::vector<char> headers (image.begin(), image.begin() + (std::ptrdiff_t) size);
        vaylerPut32 (headers, 0x80 + 24 + 64, 0x77);
        EXPECT_EQ (vendorFileDigest (headers) == sha256Hex (headers.data(), headers.size()), size < 0x80 + 168) << size;
    }

    // Not an image, or shorter than 256 bytes: the plain digest.
    for (size_t size : { (size_t) 0, (size_t) 100, (size_t) 255, (size_t) 5000 })
    {
        std::vector<char> bytes (image.begin(), image.begin() + (std::ptrdiff_t) std::min (size, image.size()));
        if (size == 5000)
            bytes[0] = 'X';
        EXPECT_EQ (vendorFileDigest (bytes), sha256Hex (bytes.data(), bytes.size())) << size;
    }
}

TEST (VaylerDllData, LoadsTheTablesOfARecognisedFile)
{
    VaylerScratch scratch;
    const auto bytes = vaylerEngineFileBytes();
    const auto path = scratch.write ("a.dll", bytes);
    const auto data = vayler::loadDllData (path, { "", vendorFileDigest (bytes) });
    ASSERT_NE (data, nullptr);
    for (int slot = 0; slot < 29; ++slot)
    {
        const bool filled = std::find (std::begin (vayler::pickSlots), std::end (vayler::pickSlots), slot) != std::end (vayler::pickSlots);
        EXPECT_EQ (data->picks[(size_t) slot].size(), filled ? 801u : 0u) << slot;
    }
    std::int16_t second;
    std::memcpy (&second, bytes.data() + vaylerOffsetOf (vayler::pickAddresses[3]) + 4, 2);
    EXPECT_EQ (data->picks[15][0], 800);
    EXPECT_EQ (data->picks[15][2], second);
    EXPECT_EQ (data->chordShapes[6 * 5 + 1], 9); // row F: 5, 9, 12, 17
    EXPECT_EQ (data->chordShapes[6 * 5 + 4], -1);
    EXPECT_FLOAT_EQ (data->glideTimesFixed[6], 0.7f);
    EXPECT_FLOAT_EQ (data->glideTimesDynamic[0], 2.0f);

    // The whole-file digest alone also recognises it; neither digest refuses it.
    VaylerScratch other;
    const auto copy = other.write ("b.dll", bytes);
    EXPECT_NE (vayler::loadDllData (copy, { sha256Hex (bytes.data(), bytes.size()), "" }), nullptr);
    const auto third = other.write ("c.dll", bytes);
    EXPECT_EQ (vayler::loadDllData (third, { "", "" }), nullptr);
    EXPECT_EQ (vayler::loadDllData (third, { "abc", vendorFileDigest (bytes).substr (0, 63) }), nullptr);
    EXPECT_FALSE (vayler::engineFileAvailable (third)); // the release digests of this build are not these
}

TEST (VaylerDllData, RefusedFilesGiveNoTables)
{
    VaylerScratch scratch;
    const auto good = vaylerEngineFileBytes();
    auto shortFile = good;
    shortFile.resize (4095);
    auto countTwo = good;
    vaylerPut16 (countTwo, vaylerOffsetOf (vayler::pickAddresses[14]), 2);
    auto countPastEnd = good;
    vaylerPut16 (countPastEnd, vaylerOffsetOf (vayler::pickAddresses[14]), 30000);
    auto chordsOutside = good;
    vaylerPut32 (chordsOutside, 0x80 + 24 + 224 + 12, 0x15400); // the section starts after the chord block
    const struct
    {
        const char* what;
        std::vector<char> bytes;
    } cases[] = { { "4095 bytes", shortFile }, { "pick count 2", countTwo }, { "pick past the end", countPastEnd }, { "chords outside", chordsOutside } };
    for (const auto& c : cases)
    {
        const auto path = scratch.write (c.what, c.bytes);
        EXPECT_EQ (vayler::loadDllData (path, { sha256Hex (c.bytes.data(), c.bytes.size()), vendorFileDigest (c.bytes) }), nullptr) << c.what;
    }
    EXPECT_EQ (vayler::loadDllData (scratch.folder.getChildFile ("missing").getFullPathName().toStdString()), nullptr);
    EXPECT_EQ (vayler::loadDllData (""), nullptr);

    // Glide tables outside every section: zeros, and the load still succeeds.
    auto glideOutside = good;
    vaylerPut32 (glideOutside, 0x80 + 24 + 224 + 12, 0x15310);
    vaylerPut32 (glideOutside, 0x80 + 24 + 224 + 20, vaylerSectionFile + 0x310);
    const auto path = scratch.write ("glide outside", glideOutside);
    const auto data = vayler::loadDllData (path, { "", vendorFileDigest (glideOutside) });
    ASSERT_NE (data, nullptr);
    EXPECT_EQ (data->glideTimesFixed[0], 0.0f);
    EXPECT_EQ (data->glideTimesDynamic[6], 0.0f);
}

TEST (VaylerDllData, BackslashesAndTheCache)
{
    VaylerScratch scratch;
    auto bytes = vaylerEngineFileBytes();
    const auto path = scratch.write ("sub/e.dll", bytes);
    const vayler::EngineFileDigests digests { "", vendorFileDigest (bytes) };
    auto backslashed = path;
    std::replace (backslashed.begin(), backslashed.end(), '/', '\\');
    const auto viaBackslashes = vayler::loadDllData (backslashed, digests);
    ASSERT_NE (viaBackslashes, nullptr);

    auto held = vayler::loadDllData (path, digests);
    ASSERT_NE (held, nullptr);
    const auto firstSample = held->picks[1][1];
    // Rewritten on disk (a sample changed; the digest accepted for it): the held record is kept.
    vaylerPut16 (bytes, vaylerOffsetOf (vayler::pickAddresses[0]) + 2, (std::uint16_t) (firstSample + 1));
    scratch.write ("sub/e.dll", bytes);
    const vayler::EngineFileDigests both { "", vendorFileDigest (bytes) };
    EXPECT_EQ (vayler::loadDllData (path, both), held);
    held.reset();
    const auto reread = vayler::loadDllData (path, both);
    ASSERT_NE (reread, nullptr);
    EXPECT_EQ (reread->picks[1][1], (std::int16_t) (firstSample + 1));
    EXPECT_EQ (vayler::loadDllData (backslashed, both), viaBackslashes) << "keyed by the caller's spelling";
}

TEST (VaylerDllData, DamagedImagesNeverReadOutside)
{
    VaylerScratch scratch;
    std::mt19937 rng (7);
    const auto good = vaylerEngineFileBytes();
    for (int round = 0; round < 60; ++round)
    {
        auto bytes = good;
        switch (round % 5)
        {
            case 0: vaylerPut32 (bytes, 0x3C, rng()); break;
            case 1: vaylerPut32 (bytes, 0x80 + 24 + 224 + 8 + 4 * (rng() % 4), rng()); break;
            case 2: bytes.resize (rng() % bytes.size()); break;
            case 3: vaylerPut16 (bytes, 0x80 + 6, 0xFFFF); break;
            default:
                for (int k = 0; k < 200; ++k)
                    bytes[rng() % bytes.size()] = (char) rng();
        }
        const auto path = scratch.write ("f" + std::to_string (round), bytes);
        const auto data = vayler::loadDllData (path, { sha256Hex (bytes.data(), bytes.size()), vendorFileDigest (bytes) });
        if (data != nullptr)
            for (int slot : vayler::pickSlots)
            {
                const auto& p = data->picks[(size_t) slot];
                ASSERT_GE (p.size(), 4u);
                EXPECT_EQ ((size_t) p[0] + 1, p.size());
            }
    }
}

TEST (VaylerState, ValidityAndParameters)
{
    const struct
    {
        const char* what;
        std::vector<std::uint8_t> blob;
        bool valid;
    } cases[] = {
        { "version 0, 116 bytes", vaylerState ({}, 0), true },
        { "version 1, 120 bytes", vaylerState(), true },
        { "version 1, 119 bytes", [] { auto b = vaylerState(); b.pop_back(); return b; }(), false },
        { "version 2", [] { auto b = vaylerState(); b[0] = 2; return b; }(), false },
        { "3 bytes", { 0, 0, 0 }, false },
        { "empty", {}, false },
        { "bytes after the end", [] { auto b = vaylerState(); b.resize (300, 0xAB); return b; }(), true },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (vayler::isValidState (c.blob), c.valid) << c.what;
        EXPECT_EQ (vayler::stateParameters (c.blob).size(), c.valid ? 29u : 0u) << c.what;
    }
    const auto v0 = vaylerState ({ { 27, 1 } }, 0);
    EXPECT_EQ (vayler::stateParameters (v0)[28], 0);
    EXPECT_EQ (vayler::stateParameters (v0)[27], 1);
    EXPECT_FALSE (vayler::readParameter (v0, 28).has_value());
    EXPECT_EQ (vayler::readParameter (vaylerState ({ { 28, 99 } }), 28), 99.0f);

    auto blob = vaylerState();
    const auto before = blob;
    EXPECT_TRUE (vayler::writeParameter (blob, 26, 0.6f));
    EXPECT_EQ (vayler::readParameter (blob, 26), 1.0f);
    EXPECT_TRUE (vayler::writeParameter (blob, 26, -0.4f));
    EXPECT_EQ (vayler::readParameter (blob, 26), 0.0f);
    EXPECT_TRUE (vayler::writeParameter (blob, 3, -2.5f));
    EXPECT_EQ (vayler::readParameter (blob, 3), -3.0f) << "halves away from zero";
    EXPECT_EQ (blob.size(), before.size());
    EXPECT_FALSE (vayler::writeParameter (blob, 29, 1.0f));
    auto shortV0 = vaylerState ({}, 0);
    EXPECT_FALSE (vayler::writeParameter (shortV0, 28, 5.0f));
    EXPECT_EQ (shortV0, vaylerState ({}, 0));

    const int ranges[29] = { 6, 2, 65535, 65535, 65535, 65535, 65535, 65535, 65535, 65535, 65535, 65535, 3, 65535, 65535,
                             65535, 65535, 65535, 65535, 3, 15, 65535, 65535, 65535, 5, 65535, 1, 1, 127 };
    for (int i = 0; i < 29; ++i)
        EXPECT_EQ (vayler::parameterRange (i), ranges[i]) << i;
    EXPECT_EQ (vayler::parameterRange (-1), 1);
    EXPECT_EQ (vayler::parameterRange (29), 1);
    EXPECT_STREQ (vayler::parameterName (28), "Pitchbend 2");
    EXPECT_STREQ (vayler::parameterName (10), "");
}

TEST (VaylerState, RandomBlobsAreReadSafely)
{
    std::mt19937 rng (3);
    for (int round = 0; round < 400; ++round)
    {
        std::vector<std::uint8_t> blob (rng() % 140);
        for (auto& b : blob)
            b = (std::uint8_t) rng();
        if (! blob.empty() && round % 2 == 0)
            blob[0] = (std::uint8_t) (rng() % 2), std::fill (blob.begin() + 1, blob.begin() + std::min<std::ptrdiff_t> (4, (std::ptrdiff_t) blob.size()), 0);
        const auto params = vayler::stateParameters (blob);
        EXPECT_TRUE (params.empty() || params.size() == 29u);
        for (int i = -1; i < 31; ++i)
        {
            auto copy = blob;
            if (vayler::readParameter (blob, i).has_value())
                EXPECT_TRUE (vayler::writeParameter (copy, i, 1.0f));
            EXPECT_EQ (copy.size(), blob.size());
        }
    }
}
