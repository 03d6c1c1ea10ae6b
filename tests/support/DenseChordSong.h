#pragma once

#include "fx/EffectFactory.h"
#include "model/Song.h"

#include <functional>
#include <string>

namespace kelv::testing
{
/** channels channels, each on its own insert with an equaliser, a compressor and a reverb,
    playing chords of chordNotes notes, one chord every beatTicks ticks for beats beats.
    instrumentOf gives each channel's instrument; stagger delays each channel's chords by that
    many ticks per channel. */
inline Song denseChordSong (int channels, const std::function<int (int channel)>& instrumentOf, int beats = 16, int beatTicks = 960,
                            int chordNotes = 4, int stagger = 0)
{
    Song s;
    s.mixer = makeMixerInserts (channels);
    Pattern pat;
    for (int c = 0; c < channels; ++c)
    {
        ChannelDef ch;
        ch.name = "Chords " + std::to_string (c);
        ch.instrument = (std::uint8_t) instrumentOf (c);
        ch.mixer = 1 + c;
        ch.volume = 0.3f;
        s.channels.push_back (ch);
        for (auto kind : { EffectKind::eq, EffectKind::compressor, EffectKind::reverb })
            s.mixer[(size_t) ch.mixer].effects.push_back (initEffectSlot (kind));
        for (int beat = 0; beat < beats; ++beat)
            for (int k = 0; k < chordNotes; ++k)
            {
                Note n;
                n.channel = c;
                n.position = beat * beatTicks + c * stagger;
                n.length = beatTicks * 7 / 8;
                n.key = 40 + (c * 5 + beat * 2) % 24 + k * 4;
                n.velocity = 0.6f;
                pat.notes.push_back (n);
            }
    }
    s.patterns.push_back (pat);
    s.mode = 0;
    return s;
}
} // namespace kelv::testing
