#include "model/edit/RenderedFiles.h"

#include "model/AutoCrossfades.h"
#include "model/edit/EditHelpers.h"

#include <algorithm>
#include <cmath>

namespace kelv
{
using namespace edithelpers;

int Song::placeAudioFiles (const std::vector<RenderedFile>& files)
{
    int nextTrack = 0;
    for (const auto& c : playlist)
        nextTrack = std::max (nextTrack, c.track + 1);

    int placed = 0;

    for (const auto& file : files)
    {
        if (file.path.empty() || ! (file.lengthSamples > 0.0) || ! (file.sampleRate > 0.0))
            continue;

        ChannelDef channel;
        channel.name = fileBaseName (file.path);
        channel.instrument = 6;
        channel.sample = file.path;
        channel.mixer = 0;

        const auto& sampler = channel.samplerSettings;
        const double samplesPerTick = sampler.stretchBeats > 0.0f
                                          ? file.lengthSamples / ((double) sampler.stretchBeats * 960.0)
                                          : 60.0 / (std::max (bpm, 1.0) * 960.0) * file.sampleRate;

        const double semitones = (double) channel.misc.fineTune / 100.0 + std::clamp ((double) sampler.pitch, -24.0, 24.0);
        const double speed = sampler.keepPitch ? 1.0 : std::pow (2.0, semitones / 12.0);

        std::int64_t length = 1;
        if (samplesPerTick * speed > 0.0)
            length = std::max<std::int64_t> (std::llround (file.lengthSamples / (samplesPerTick * speed)), 1);

        channels.push_back (std::move (channel));

        Clip clip;
        clip.pattern = 0;
        clip.track = nextTrack;
        clip.start = 0;
        clip.length = length;
        clip.kind = Clip::audioClip;
        clip.channel = (std::int32_t) channels.size() - 1;
        clip.automation = -1;
        playlist.push_back (clip);

        ++nextTrack;
        ++placed;
    }

    if (placed > 0 && autoCrossfades)
        forEachClipList ([] (std::vector<Clip>& clips) { updateAutoCrossfades (clips, true); });

    return placed;
}
} // namespace kelv
