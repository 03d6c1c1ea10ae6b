#include "model/Song.h"

#include "fx/EffectFactory.h"

#include <algorithm>
#include <cmath>

namespace kelv
{
namespace
{
    Pattern namedPattern (const char* name)
    {
        Pattern p;
        p.name = name;
        return p;
    }
} // namespace

Song songForExport (const Song& source, bool songMode, std::int64_t tailTicks, std::int64_t& endTick)
{
    Song song = source;
    song.blocksToClips();
    if (song.patterns.empty())
        song.patterns.push_back (namedPattern ("Pattern 1"));

    if (songMode && ! song.playlist.empty())
    {
        endTick = 0;
        for (auto& c : song.playlist)
            endTick = std::max (endTick, c.start + c.length);
    }
    else
    {
        const int p = std::clamp (song.currentPattern, 0, (int) song.patterns.size() - 1);
        const auto length = song.patterns[(size_t) p].lengthTicks (song.beatsPerBar);
        Clip clip;
        clip.pattern = p;
        clip.track = 0;
        clip.start = 0;
        clip.length = length;
        song.playlist = { clip };
        endTick = length;
    }

    if (tailTicks > 0)
    {
        song.patterns.push_back (namedPattern ("(tail)"));
        Clip tail;
        tail.pattern = (int) song.patterns.size() - 1;
        tail.track = 0;
        tail.start = endTick;
        tail.length = tailTicks + barLengthTicks (song.beatsPerBar);
        song.playlist.push_back (tail);
    }
    song.mode = 1;
    song.loopStart = song.loopEnd = 0;
    return song;
}

Song songForInsertBounce (const Song& source, int n)
{
    Song song = source;
    if (n <= 0 || n >= (int) song.mixer.size())
        return song;
    for (auto& ins : song.mixer)
        ins.solo = false;
    auto& bounced = song.mixer[(size_t) n];
    bounced.sends.clear();
    bounced.toMaster = true;
    bounced.muted = false;
    bounced.solo = true;
    // Solo silences the other inserts, not the channels that feed the master directly.
    for (auto& channel : song.channels)
        if (channel.mixer == 0)
            channel.muted = true;
    auto& master = song.mixer[0];
    master.effects.clear();
    master.volume = 0.8f;
    master.pan = 0.0f;
    master.muted = false;
    song.mode = 1;
    return song;
}

int Song::placeInsertRender (int n, const std::string& path, std::int64_t lengthTicks)
{
    if (n <= 0 || n >= (int) mixer.size() || (int) mixer.size() >= maxInserts + 1)
        return -1;
    Insert added;
    added.name = mixer[(size_t) n].name + " (audio)";
    added.toMaster = mixer[(size_t) n].toMaster;
    added.masterLevel = mixer[(size_t) n].masterLevel;
    added.sends = mixer[(size_t) n].sends;
    mixer[(size_t) n].muted = true;
    mixer.push_back (std::move (added));
    const int m = (int) mixer.size() - 1;

    ChannelDef channel;
    channel.name = mixer[(size_t) m].name;
    channel.instrument = 6;
    channel.sample = path;
    channel.mixer = m;
    channel.volume = ChannelDef::unityClipVolume;
    channels.push_back (std::move (channel));

    int track = 0;
    for (auto& c : playlist)
        track = std::max (track, c.track + 1);
    Clip clip;
    clip.kind = Clip::audioClip;
    clip.channel = (int) channels.size() - 1;
    clip.pattern = 0;
    clip.track = track;
    clip.start = 0;
    clip.length = lengthTicks;
    playlist.push_back (clip);
    return m;
}

int Song::firstChannelOfPattern (int p) const noexcept
{
    if (p < 0 || p >= (int) patterns.size())
        return -1;
    int best = -1;
    for (auto& n : patterns[(size_t) p].notes)
        if (n.channel >= 0 && n.channel < (int) channels.size() && (best < 0 || n.channel < best))
            best = n.channel;
    return best;
}

Song makeDefaultSong()
{
    Song song;
    song.mixer = makeMixerInserts (16);

    struct Row
    {
        const char* name;
        std::uint8_t kind;
        float volume;
        float pan;
    };
    const Row rows[] = { { "Kick", 0, 0.9f, 0.0f }, { "Clap", 3, 0.8f, 0.0f }, { "Hat", 2, 0.7f, 0.1f },
                         { "Snare", 1, 0.8f, 0.0f }, { "Synth", 4, 0.78f, 0.0f } };
    for (int i = 0; i < 5; ++i)
    {
        ChannelDef c;
        c.name = rows[i].name;
        c.instrument = rows[i].kind;
        c.volume = rows[i].volume;
        c.pan = rows[i].pan;
        c.mixer = i + 1;
        song.channels.push_back (std::move (c));
    }

    EffectSlot limiter = initEffectSlot (EffectKind::limiter);
    limiter.params.fill (0.0f);
    limiter.params[0] = std::nextafter (0.975f, 0.0f);
    limiter.params[1] = 0.0f;
    limiter.params[2] = 0.5f;
    limiter.on = true;
    limiter.mix = 1.0f;
    limiter.idleBypass = true;
    song.mixer[0].effects.push_back (std::move (limiter));

    Pattern beat = namedPattern ("Pattern 1");
    for (int step : { 0, 4, 8, 12 })
        beat.toggleStep (0, step, false);
    for (int step : { 4, 12 })
        beat.toggleStep (1, step, false);
    for (int step : { 2, 6, 10, 14 })
        beat.toggleStep (2, step, false);
    song.patterns.push_back (std::move (beat));
    return song;
}
} // namespace kelv
