// Clip operations shared by the clip menu, the gain menu, the actions and the mouse: normalising,
// reversing, pitching, stretching and unique copies of clips, and opening a clip's source.
#include "ui/playlist/PlaylistComponent.h"

#include "app/Translation.h"
#include "app/platform/Text.h"
#include "engine/AudioEngine.h"
#include "engine/samples/SampleData.h"
#include "model/Song.h"
#include "model/edit/ClipQueries.h"
#include "model/edit/EditHelpers.h"
#include "ui/mainwindow/UiOptions.h"

#include <cmath>

namespace kelv
{
namespace
{
constexpr int uniqueAskedFrom = 20;
constexpr float maxNormalizeGain = 15.848933f; // +24 dB

/** Whether a pattern holds anything the step grid cannot show. */
bool needsPianoRoll (const Pattern& pattern)
{
    return std::any_of (pattern.notes.begin(), pattern.notes.end(),
                        [] (const Note& n) { return n.position % 240 != 0 || n.key != 60 || n.length > 240; });
}
} // namespace

double audioFramesPerTick (const ChannelDef& channel, std::int64_t frames, double sampleRate, double bpm, double speed)
{
    const auto& sampler = channel.samplerSettings;
    const double base = frames > 0 && sampler.stretchBeats > 0.0f ? (double) frames / (sampler.stretchBeats * 960.0)
                                                                  : 60.0 / (juce::jmax (bpm, 1.0) * 960.0) * sampleRate;
    const double ratio = sampler.keepPitch ? 1.0 : std::pow (2.0, (channel.misc.fineTune / 100.0 + juce::jlimit (-24.0, 24.0, (double) sampler.pitch)) / 12.0);
    return base * ratio / juce::jlimit (0.01, 100.0, speed);
}

std::int64_t PlaylistComponent::sampleLengthTicks (const ChannelDef& channel, double speed) const
{
    const auto sample = loadSample (engine.getFormats(), platform::toText (channel.sample));
    if (sample == nullptr || sample->frames() <= 0)
        return 0;
    const double fpt = audioFramesPerTick (channel, sample->frames(), sample->sampleRate, song().bpm, speed);
    return fpt > 0.0 ? (std::int64_t) std::llround ((double) sample->frames() / fpt) : 0;
}

void PlaylistComponent::normalizeClips (const std::vector<int>& clips)
{
    const auto& s = song();
    std::vector<std::pair<int, float>> gains;
    for (int index : clips)
    {
        if (! edithelpers::validIndex (s.playlist, index))
            continue;
        const auto& clip = s.playlist[(size_t) index];
        if (clip.kind != Clip::audioClip || ! edithelpers::validIndex (s.channels, clip.channel))
            continue;
        const auto& channel = s.channels[(size_t) clip.channel];
        const auto sample = loadSample (engine.getFormats(), platform::toText (channel.sample));
        const auto frames = sample != nullptr ? sample->frames() : 0;
        if (frames <= 0)
            continue;
        const double fpt = audioFramesPerTick (channel, frames, sample->sampleRate, s.bpm, clip.speed);
        auto u = (std::int64_t) juce::jlimit (0.0, (double) frames, (double) clip.offset * fpt);
        const auto v = (std::int64_t) ((double) (clip.offset + clip.length) * fpt);
        auto w = v < u ? u : juce::jmin (v, frames);
        if (channel.samplerSettings.reverse != clip.reversed)
            std::tie (u, w) = std::pair { frames - w, frames - u };
        float peak = 0.0f;
        for (int c = 0; c < 2; ++c)
            if (const auto* data = sample->channelData (c))
                for (auto f = u; f < w; ++f)
                    peak = juce::jmax (peak, std::abs (data[f]));
        if (peak > 0.000001f)
            gains.emplace_back (index, juce::jmin (1.0f / peak, maxNormalizeGain));
    }
    if (gains.empty())
        return;
    engine.edit (
        [gains] (Song& song) {
            for (const auto& [index, gain] : gains)
                if (edithelpers::validIndex (song.playlist, index))
                    song.playlist[(size_t) index].gain = gain;
        },
        true);
}

void PlaylistComponent::reverseSelectedAudioClips()
{
    const auto list = selectedClips;
    const auto& s = song();
    std::vector<std::int64_t> lengths;
    for (int index : list)
    {
        const bool audio = edithelpers::validIndex (s.playlist, index) && s.playlist[(size_t) index].kind == Clip::audioClip
                           && edithelpers::validIndex (s.channels, s.playlist[(size_t) index].channel);
        lengths.push_back (audio ? sampleLengthTicks (s.channels[(size_t) s.playlist[(size_t) index].channel], s.playlist[(size_t) index].speed) : 0);
    }
    engine.edit (
        [list, lengths] (Song& song) {
            for (size_t i = 0; i < list.size(); ++i)
            {
                if (! edithelpers::validIndex (song.playlist, list[i]) || song.playlist[(size_t) list[i]].kind != Clip::audioClip)
                    continue;
                auto& clip = song.playlist[(size_t) list[i]];
                clip.reversed = ! clip.reversed;
                if (lengths[i] > 0)
                {
                    clip.offset = juce::jmax ((std::int64_t) 0, lengths[i] - clip.offset - clip.length);
                    clip.offsetFraction = 0.0f;
                }
            }
        },
        true);
    repaint();
}

void PlaylistComponent::pitchSelectedAudioClips (int semitones)
{
    const auto list = selectedClips;
    engine.edit (
        [list, semitones] (Song& song) {
            for (int index : list)
                if (edithelpers::validIndex (song.playlist, index) && song.playlist[(size_t) index].kind == Clip::audioClip)
                {
                    auto& clip = song.playlist[(size_t) index];
                    clip.pitch = juce::jlimit (-12.0f, 12.0f, clip.pitch + (float) semitones);
                }
        },
        true);
    repaint();
}

void PlaylistComponent::makeSelectionUnique()
{
    if (selectedClips.empty())
        return;
    const auto list = selectedClips;
    if ((int) list.size() < uniqueAskedFrom)
    {
        makeClipsUniqueNow (list);
        return;
    }
    juce::Component::SafePointer<PlaylistComponent> safe (this);
    juce::AlertWindow::showOkCancelBox (juce::MessageBoxIconType::QuestionIcon, tr ("Make all selected clips unique?"),
                                        trArgs ("Are you sure you want to make all {0} selected clips unique?", { juce::String ((int) list.size()) }),
                                        tr ("Yes"), tr ("No"), this, juce::ModalCallbackFunction::create ([safe, list] (int result) {
                                            if (result == 1 && safe != nullptr)
                                                safe->makeClipsUniqueNow (list);
                                        }));
}

void PlaylistComponent::makeClipsUniqueNow (const std::vector<int>& list)
{
    engine.edit (
        [list] (Song& song) {
            std::vector<int> audio, others;
            for (int index : list)
            {
                const bool isAudio = edithelpers::validIndex (song.playlist, index) && song.playlist[(size_t) index].kind == Clip::audioClip;
                (isAudio ? audio : others).push_back (index);
            }
            makeClipsUnique (song, others);
            std::vector<int> channels;
            for (int index : audio)
                if (const int ch = song.playlist[(size_t) index].channel; std::find (channels.begin(), channels.end(), ch) == channels.end())
                    channels.push_back (ch);
            for (int ch : channels)
            {
                std::vector<int> ofChannel;
                for (int index : audio)
                    if (song.playlist[(size_t) index].channel == ch)
                        ofChannel.push_back (index);
                makeAudioClipsUnique (song, ofChannel);
            }
        },
        true);
    repaint();
}

void PlaylistComponent::askToMakeClipsUnique (std::vector<int> clips, std::vector<int> channels)
{
    if (channels.empty())
        return;
    const int ch = channels.front();
    channels.erase (channels.begin());
    const auto& s = song();
    if (! edithelpers::validIndex (s.channels, ch))
    {
        askToMakeClipsUnique (std::move (clips), std::move (channels));
        return;
    }
    std::vector<ClipPlace> places;
    for (int i : clips)
        if (edithelpers::validIndex (s.playlist, i))
            places.push_back ({ i, s.playlist[(size_t) i].track, s.playlist[(size_t) i].start });
    juce::Component::SafePointer<PlaylistComponent> safe (this);
    juce::AlertWindow::showOkCancelBox (
        juce::MessageBoxIconType::InfoIcon, tr ("Make clip unique?"),
        trArgs ("The clip \"{0}\" is also used on another audio track.\n\nDo you want to make this instance unique and then route it to this audio track?",
                { platform::toText (s.channels[(size_t) ch].name) }),
        tr ("Yes"), tr ("No"), this, juce::ModalCallbackFunction::create ([safe, clips, channels, places, ch] (int result) {
            if (safe == nullptr)
                return;
            if (result == 1)
                safe->routeClipsOfChannelUnique (places, ch);
            safe->askToMakeClipsUnique (clips, channels);
        }));
}

void PlaylistComponent::routeClipsOfChannelUnique (const std::vector<ClipPlace>& places, int channel)
{
    const auto& s = song();
    std::vector<std::int32_t> list;
    for (const auto& place : places)
        if (edithelpers::validIndex (s.playlist, place.clip))
        {
            const auto& c = s.playlist[(size_t) place.clip];
            if (c.track == place.track && c.start == place.start && c.channel == channel)
                list.push_back (place.clip);
        }
    if (! list.empty())
        engine.edit ([list] (Song& song) { song.routeTrackAudioClips (list, true); }, true);
}

void PlaylistComponent::stretchAudioChannel (int clip, double beats, bool keepPitch)
{
    const auto& s = song();
    if (! edithelpers::validIndex (s.playlist, clip) || s.playlist[(size_t) clip].kind != Clip::audioClip
        || ! edithelpers::validIndex (s.channels, s.playlist[(size_t) clip].channel))
        return;
    const int ch = s.playlist[(size_t) clip].channel;
    auto changed = s.channels[(size_t) ch];
    const auto oldLength = sampleLengthTicks (changed, 1.0);
    changed.samplerSettings.stretchBeats = (float) beats;
    changed.samplerSettings.keepPitch = beats <= 0.0 && changed.samplerSettings.pitch == 0.0f && changed.misc.fineTune == 0.0f ? false : keepPitch;
    const auto newLength = sampleLengthTicks (changed, 1.0);
    const auto settings = changed.samplerSettings;
    engine.edit (
        [ch, settings, oldLength, newLength] (Song& song) {
            if (! edithelpers::validIndex (song.channels, ch))
                return;
            song.channels[(size_t) ch].samplerSettings = settings;
            if (oldLength <= 0 || newLength <= 0 || oldLength == newLength)
                return;
            const double k = (double) newLength / (double) oldLength;
            for (auto& c : song.playlist)
            {
                if (c.kind != Clip::audioClip || c.channel != ch)
                    continue;
                const double p = ((double) c.offset + c.offsetFraction) * k;
                c.offset = std::llround (p);
                c.offsetFraction = (float) (p - (double) c.offset);
                c.length = juce::jmax ((std::int64_t) 1, (std::int64_t) std::llround ((double) c.length * k));
                c.fadeIn = std::llround ((double) c.fadeIn * k);
                c.fadeOut = std::llround ((double) c.fadeOut * k);
            }
        },
        true);
    sortClips ({});
}

void PlaylistComponent::reverseAudioChannel (int clip)
{
    const auto& s = song();
    if (! edithelpers::validIndex (s.playlist, clip) || s.playlist[(size_t) clip].kind != Clip::audioClip
        || ! edithelpers::validIndex (s.channels, s.playlist[(size_t) clip].channel))
        return;
    const int ch = s.playlist[(size_t) clip].channel;
    const auto length = sampleLengthTicks (s.channels[(size_t) ch], 1.0);
    engine.edit (
        [ch, length] (Song& song) {
            if (! edithelpers::validIndex (song.channels, ch))
                return;
            auto& reverse = song.channels[(size_t) ch].samplerSettings.reverse;
            reverse = ! reverse;
            if (length > 0)
                for (auto& c : song.playlist)
                    if (c.kind == Clip::audioClip && c.channel == ch)
                        c.offset = juce::jmax ((std::int64_t) 0, length - c.offset - c.length);
        },
        true);
}

void PlaylistComponent::openClipSource (int clip, bool alternate)
{
    const auto& s = song();
    if (! edithelpers::validIndex (s.playlist, clip))
        return;
    const auto& c = s.playlist[(size_t) clip];
    if (c.kind != Clip::patternClip)
        return;
    const int pattern = c.pattern;
    const bool valid = edithelpers::validIndex (s.patterns, pattern);
    if (valid && pattern != s.currentPattern)
        engine.edit ([pattern] (Song& song) { song.currentPattern = pattern; }, false);
    const int mode = viewOptions().editPatternsIn.load();
    bool pianoRoll = mode == 2 || (mode != 1 && valid && needsPianoRoll (song().patterns[(size_t) pattern]));
    if (alternate)
        pianoRoll = ! pianoRoll;
    const auto& open = pianoRoll ? onShowPianoRoll : onShowChannelDeck;
    if (open)
        open();
}
} // namespace kelv
