#include "ui/widgets/SmallDialogs.h"

#include "app/Translation.h"
#include "engine/AudioEngine.h"
#include "engine/samples/SampleData.h"
#include "instruments/InstrumentKind.h"
#include "ui/project/SecondaryWindows.h"
#include "ui/theme/Theme.h"

#include <cmath>

namespace kelv
{
class SamplePitchWindow final : public juce::AlertWindow
{
public:
    SamplePitchWindow (float pitch, bool keepLength, bool audioClip)
        : juce::AlertWindow (tr ("Pitch"),
                             audioClip ? tr ("Transposes this audio clip's file (every clip of it follows).")
                                       : tr ("Transposes the sample. The Piano Roll's keys still play it chromatically "
                                             "around its root note."),
                             juce::MessageBoxIconType::NoIcon)
    {
        const double semitones = std::round ((double) pitch);
        const double cents = std::round (((double) pitch - semitones) * 100.0);
        addTextEditor ("semitones", juce::String ((int) semitones), tr ("Semitones (-24 to +24)"));
        addTextEditor ("cents", juce::String ((int) cents), tr ("Cents (-100 to +100)"));

        keep.setButtonText (tr ("Keep length (stretch engine)"));
        keep.setToggleState (keepLength, juce::dontSendNotification);
        keep.setSize (340, 24);
        addCustomComponent (&keep);

        note.setText (tr ("Off: resample, like a tape: higher is shorter, lower is longer."), juce::dontSendNotification);
        note.setFont (juce::Font (12.0f));
        note.setColour (juce::Label::textColourId, theme::textDim);
        note.setSize (340, 18);
        addCustomComponent (&note);

        addButton (tr ("OK"), 1, juce::KeyPress (juce::KeyPress::returnKey));
        addButton (tr ("Reset"), 2);
        addButton (tr ("Cancel"), 0, juce::KeyPress (juce::KeyPress::escapeKey));

        if (auto* field = getTextEditor ("semitones"))
            field->selectAll();
    }

    ~SamplePitchWindow() override = default;

    juce::ToggleButton keep;
    juce::Label note;
};

std::unique_ptr<juce::AlertWindow> makeSamplePitchWindow (float pitch, bool keepLength, bool audioClip)
{
    return std::make_unique<SamplePitchWindow> (pitch, keepLength, audioClip);
}

double readPitchField (const juce::String& text)
{
    return text.trim().replaceCharacter (',', '.').retainCharacters ("+-0123456789.").getDoubleValue();
}

float samplePitchOfWindow (juce::AlertWindow& window, int result)
{
    if (result != 1)
        return 0.0f;

    const double semitones = juce::jlimit (-24.0, 24.0, readPitchField (window.getTextEditorContents ("semitones")));
    const double cents = readPitchField (window.getTextEditorContents ("cents"));
    const double centsPart = cents < -100.0 ? -1.0 : std::min (cents, 100.0) / 100.0;
    return (float) juce::jlimit (-24.0, 24.0, semitones + centsPart);
}

bool samplePitchKeepsLength (juce::AlertWindow& window)
{
    auto* w = dynamic_cast<SamplePitchWindow*> (&window);
    return w != nullptr && w->keep.getToggleState();
}

std::int64_t samplePlayLengthTicks (const Song& song, int channel, float pitch, bool keepLength, std::int64_t frames,
                                    double sampleRate)
{
    const auto& ch = song.channels[(size_t) channel];
    const double stretchBeats = ch.samplerSettings.stretchBeats;
    const double framesPerTick = stretchBeats > 0.0 ? (double) frames / (stretchBeats * 960.0)
                                                    : sampleRate * 60.0 / (std::max (song.bpm, 1.0) * 960.0);
    const double speed = keepLength ? 1.0
                                    : std::pow (2.0, (ch.misc.fineTune / 100.0 + juce::jlimit (-24.0, 24.0, (double) pitch)) / 12.0);
    const double product = framesPerTick * speed;
    return product > 0.0 ? (std::int64_t) std::llround ((double) frames / product) : 0;
}

void applySamplePitch (Song& song, int channel, float pitch, bool keepLength, std::int64_t frames, double sampleRate)
{
    if (channel < 0 || channel >= (int) song.channels.size())
        return;

    auto& ch = song.channels[(size_t) channel];
    pitch = std::isfinite (pitch) ? juce::jlimit (-24.0f, 24.0f, pitch) : 0.0f; // the sampler range
    const bool stretchedSource = ch.instrument == (std::uint8_t) InstrumentKind::audioClip && frames > 0;
    const auto before = stretchedSource ? samplePlayLengthTicks (song, channel, ch.samplerSettings.pitch,
                                                                 ch.samplerSettings.keepPitch, frames, sampleRate)
                                        : 0;

    ch.samplerSettings.pitch = pitch;
    ch.samplerSettings.keepPitch = keepLength;

    if (! stretchedSource)
        return;

    const auto after = samplePlayLengthTicks (song, channel, pitch, keepLength, frames, sampleRate);
    if (before <= 0 || after <= 0 || before == after)
        return;

    const double r = (double) after / (double) before;
    for (auto& clip : song.playlist)
    {
        if (clip.kind != Clip::audioClip || clip.channel != channel)
            continue;

        const double offset = ((double) clip.offset + clip.offsetFraction) * r;
        clip.offset = std::llround (offset);
        clip.offsetFraction = (float) (offset - (double) clip.offset);
        clip.length = std::max<std::int64_t> (1, std::llround ((double) clip.length * r));
        clip.fadeIn = std::llround ((double) clip.fadeIn * r);
        clip.fadeOut = std::llround ((double) clip.fadeOut * r);
    }
}

void showSamplePitchDialog (AudioEngine& engine, int channel)
{
    const auto& song = engine.getSong();
    if (channel < 0 || channel >= (int) song.channels.size())
        return;

    const auto& ch = song.channels[(size_t) channel];
    const auto samplePath = ch.sample;
    auto window = makeSamplePitchWindow (ch.samplerSettings.pitch, ch.samplerSettings.keepPitch,
                                         ch.instrument == (std::uint8_t) InstrumentKind::audioClip);
    auto* enginePtr = &engine;

    showModalDialog (std::move (window), [enginePtr, channel, samplePath] (juce::AlertWindow& w, int result) {
        if (result == 0)
            return;

        const float pitch = samplePitchOfWindow (w, result);
        const bool keep = samplePitchKeepsLength (w);
        std::int64_t frames = 0;
        double rate = 0.0;

        if (! samplePath.empty())
            if (auto sample = loadSample (enginePtr->getFormats(), samplePath))
            {
                frames = sample->frames();
                rate = sample->sampleRate;
            }

        enginePtr->edit ([=] (Song& s) { applySamplePitch (s, channel, pitch, keep, frames, rate); }, true);
    });
}
} // namespace kelv
