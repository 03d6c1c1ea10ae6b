#include "instruments/NoteEffectProcessor.h"

#include <gtest/gtest.h>

namespace kelv
{
TEST (NoteEffectKinds, TitlesAndNames)
{
    EXPECT_STREQ (nfx::kindName ((nfx::Kind) 7), "NFX");
    EXPECT_STREQ (nfx::kindName ((nfx::Kind) 255), "NFX");
    EXPECT_STREQ (nfx::kindName (nfx::Kind::sequencer), "NFX Sequencer");
    EXPECT_STREQ (nfx::kindName (nfx::Kind::scriptKind), "NFX Script");
    EXPECT_EQ (nfx::kindFromName ("nfx keyboard splitter"), nfx::Kind::keyboardSplitter);
    EXPECT_FALSE (nfx::kindFromName ("NFX Script ").has_value());
    EXPECT_FALSE (nfx::kindFromName ("").has_value());
}

TEST (NoteEffectKinds, VoiceKeysAndProgramChanges)
{
    struct Case
    {
        int key, channel, voice;
    };
    for (const auto& c : { Case { 60, 1, 188 }, Case { 127, 15, 2047 }, Case { 60, 16, 60 }, Case { 200, 0, 72 } })
        EXPECT_EQ (nfx::voiceKey (c.key, c.channel), c.voice) << c.key << " " << c.channel;
    const auto pc = nfx::programChangeEvent (200, 5);
    EXPECT_EQ (pc.type, nfx::typeProgram);
    EXPECT_EQ (pc.offset, 5);
    EXPECT_EQ (pc.output, 0);
    EXPECT_EQ (pc.voiceId, 0);
    EXPECT_EQ (pc.key, 60);
    EXPECT_EQ (pc.value, 127.0f);
    EXPECT_EQ (pc.velocity, 0.78125f);
    EXPECT_EQ (pc.releaseVelocity, 0.5f);
    EXPECT_EQ (nfx::programChangeEvent (-3, 0).value, 0.0f);
}

TEST (NoteEffectKinds, SortPutsNoteOffsFirstAndKeepsOrder)
{
    nfx::EventBuffer buffer;
    auto add = [&] (int type, int time, int key)
    {
        auto& e = buffer.events[(size_t) buffer.count++];
        e.type = (std::uint8_t) type;
        e.offset = time;
        e.key = key;
    };
    add (0, 10, 1);
    add (1, 10, 2);
    add (0, 5, 3);
    add (2, 10, 4);
    add (1, 10, 5);
    nfx::sortEvents (buffer);
    std::vector<int> keys;
    for (int i = 0; i < buffer.count; ++i)
        keys.push_back (buffer.events[(size_t) i].key);
    EXPECT_EQ (keys, (std::vector<int> { 3, 2, 5, 1, 4 }));
}
} // namespace kelv
