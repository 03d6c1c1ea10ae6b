#pragma once

#include "engine/AudioEngine.h"
#include "model/NewProjectTemplates.h"
#include "model/Song.h"
#include "ui/playlist/PlaylistComponent.h"
#include "ui/theme/EditorGlobals.h"
#include "ui/theme/LookAndFeel.h"
#include "ui/theme/MenuKey.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <optional>

namespace kelv::playlisttest
{
constexpr int bar = 3840;
constexpr int beatSnapId = 7; // "Beat" in the playlist's snap box ("Main" is 1, option i is i + 2)

inline Pattern patternWithNotes (const std::string& name, std::initializer_list<int> keys)
{
    Pattern p;
    p.name = name;
    std::int64_t at = 0;
    for (int key : keys)
    {
        Note n;
        n.position = at;
        n.length = 480;
        n.key = key;
        p.notes.push_back (n);
        at += 480;
    }
    return p;
}

inline Clip patternClip (int pattern, int track, std::int64_t start, std::int64_t length)
{
    Clip c;
    c.kind = Clip::patternClip;
    c.pattern = pattern;
    c.track = track;
    c.start = start;
    c.length = length;
    return c;
}

inline Clip audioClip (int channel, int track, std::int64_t start, std::int64_t length)
{
    auto c = patternClip (0, track, start, length);
    c.kind = Clip::audioClip;
    c.channel = channel;
    return c;
}

/** Two one-bar patterns on tracks 0 and 1 and a two-bar audio clip on track 2. */
inline Song testSong()
{
    Song s;
    s.patterns = { patternWithNotes ("Drums", { 36, 38, 42, 38 }), patternWithNotes ("Bass", { 40, 43, 45, 47, 48 }) };
    ChannelDef audio;
    audio.name = "Vocal take";
    audio.instrument = 6;
    s.channels.push_back (audio);
    s.playlist = { patternClip (0, 0, 0, bar), patternClip (1, 1, bar, bar), audioClip (0, 2, 0, 2 * bar) };
    return s;
}

struct PlaylistFixture : public ::testing::Test
{
    PlaylistFixture()
    {
        juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
        newProjectOptions().playlistTracks = 16;
        engine.setGestureSource ([this] { return pressedAt; });
        engine.setSong (testSong());
        playlist = std::make_unique<PlaylistComponent> (engine);
        playlist->setSize (1000, 500);
        playlist->getSnapBox().setSelectedId (beatSnapId, juce::dontSendNotification);
    }

    ~PlaylistFixture() override
    {
        playlist.reset();
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }

    juce::MouseEvent event (juce::Point<int> at, juce::ModifierKeys mods, juce::Point<int> down)
    {
        auto source = juce::Desktop::getInstance().getMainMouseSource();
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (source, at.toFloat(), mods, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, playlist.get(), playlist.get(), now,
                                 down.toFloat(), now, 1, false);
    }

    /** A press, a drag in steps and a release, as one held button. */
    void gesture (juce::Point<int> from, juce::Point<int> to, juce::ModifierKeys mods, int steps = 4)
    {
        pressedAt = ++pressTime;
        playlist->mouseDown (event (from, mods, from));
        for (int i = 1; i <= steps; ++i)
            playlist->mouseDrag (event (from + (to - from) * i / steps, mods, from));
        playlist->mouseUp (event (to, mods.withoutMouseButtons(), from));
        pressedAt.reset();
    }

    /** The y in the middle of a track row. */
    int rowY (int track) const { return playlist->trackTopY (track) + playlist->trackHeight (track) / 2; }
    int barX (double bars) const { return (int) playlist->tickToX (bars * bar); }
    const Song& song() const { return engine.getSong(); }

    theme::LookAndFeel lookAndFeel;
    AudioEngine engine { false };
    std::optional<double> pressedAt;
    double pressTime = 1000.0;
    std::unique_ptr<PlaylistComponent> playlist;
};

inline const juce::ModifierKeys left { juce::ModifierKeys::leftButtonModifier };
inline const juce::ModifierKeys right { juce::ModifierKeys::rightButtonModifier };

/** Writes a mono 44.1 kHz WAV file: level `level` for the first `loudFrames` frames, then silence. */
inline void writeTestWav (const juce::File& file, int frames, int loudFrames, float level)
{
    file.deleteFile();
    juce::WavAudioFormat wav;
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), 44100.0, 1, 24, {}, 0));
    stream.release();
    juce::AudioBuffer<float> buffer (1, frames);
    buffer.clear();
    for (int i = 0; i < juce::jmin (frames, loudFrames); ++i)
        buffer.setSample (0, i, (i % 2 == 0) ? level : -level / 2.0f);
    writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
}

/** The texts of a menu's items without their key-letter marks, top level only. */
inline juce::StringArray menuTexts (const juce::PopupMenu& menu)
{
    juce::StringArray out;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        out.add (theme::splitMenuKey (it.getItem().text).text);
    return out;
}

/** The item with this text, searched through submenus too; null when there is none. */
inline const juce::PopupMenu::Item* findMenuItem (const juce::PopupMenu& menu, const juce::String& text)
{
    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
        if (theme::splitMenuKey (it.getItem().text).text == text)
            return &it.getItem();
    return nullptr;
}

/** The item reached through a path of texts: submenus first, the item last. */
inline const juce::PopupMenu::Item* menuItemAt (const juce::PopupMenu& menu, std::initializer_list<juce::String> path)
{
    const juce::PopupMenu* level = &menu;
    const juce::PopupMenu::Item* found = nullptr;
    for (const auto& text : path)
    {
        if (level == nullptr)
            return nullptr;
        found = nullptr;
        for (juce::PopupMenu::MenuItemIterator it (*level); it.next();)
            if (theme::splitMenuKey (it.getItem().text).text == text)
            {
                found = &it.getItem();
                break;
            }
        if (found == nullptr)
            return nullptr;
        level = found->subMenu.get();
    }
    return found;
}

/** Runs the item at a path of texts; false when it is missing or disabled. */
inline bool chooseMenuItem (const juce::PopupMenu& menu, std::initializer_list<juce::String> path)
{
    const auto* item = menuItemAt (menu, path);
    if (item == nullptr || ! item->isEnabled || ! item->action)
        return false;
    item->action();
    return true;
}
} // namespace kelv::playlisttest
