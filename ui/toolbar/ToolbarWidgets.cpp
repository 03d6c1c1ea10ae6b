#include "ui/toolbar/ToolbarWidgets.h"

#include "app/Translation.h"
#include "engine/AudioEngine.h"
#include "ui/theme/Theme.h"

#include <fstream>
#include <unistd.h>

namespace kelv::toolbar
{
namespace
{
void paintDisplayBox (juce::Graphics& g, juce::Rectangle<int> area)
{
    g.setColour (theme::darkest);
    g.fillRoundedRectangle (area.toFloat().reduced (0.5f), 4.0f);
    g.setColour (theme::controlOutline);
    g.drawRoundedRectangle (area.toFloat().reduced (0.5f), 4.0f, 1.0f);
}
} // namespace

TimeDisplay::TimeDisplay (AudioEngine& e) : engine (e) {}

juce::String TimeDisplay::text() const
{
    const auto tick = (std::int64_t) juce::jmax (0.0, engine.currentTick());
    const auto bar = engine.getSong().barTicks();
    const auto inBar = tick % bar;
    return juce::String (tick / bar + 1) + ":" + juce::String (inBar / 960 + 1).paddedLeft ('0', 2) + ":"
           + juce::String (inBar % 960).paddedLeft ('0', 3);
}

void TimeDisplay::refresh()
{
    const auto tick = engine.currentTick();
    if (tick != shownTick)
    {
        shownTick = tick;
        repaint();
    }
}

void TimeDisplay::paint (juce::Graphics& g)
{
    paintDisplayBox (g, getLocalBounds());
    g.setColour (theme::text);
    g.setFont (juce::Font (juce::Font::getDefaultMonospacedFontName(), (float) juce::jmin (22, getHeight() - 6), juce::Font::bold));
    g.drawFittedText (text(), getLocalBounds().reduced (6, 2), juce::Justification::centred, 1, 0.7f);
}

SongPositionBar::SongPositionBar (AudioEngine& e) : engine (e) {}

void SongPositionBar::refresh()
{
    const auto& song = engine.getSong();
    const auto length = (double) juce::jmax<std::int64_t> (song.lengthTicks(), song.barTicks());
    const auto fraction = (float) juce::jlimit (0.0, 1.0, engine.currentTick() / length);
    if (fraction != shownFraction)
    {
        shownFraction = fraction;
        repaint();
    }
}

void SongPositionBar::paint (juce::Graphics& g)
{
    const auto area = getLocalBounds().toFloat();
    g.setColour (theme::darkest);
    g.fillRoundedRectangle (area, 2.0f);
    g.setColour (theme::accent);
    g.fillRoundedRectangle (area.withWidth (juce::jmax (2.0f, area.getWidth() * juce::jmax (0.0f, shownFraction))), 2.0f);
}

MasterKnob::MasterKnob (AudioEngine& e, int m) : engine (e), mode (m) {}

void MasterKnob::refresh()
{
    const auto& song = engine.getSong();
    const float value = mode == 0 ? (song.mixer.empty() ? 0.8f : song.mixer[0].volume) : song.masterPitch;
    if (value != shownValue)
    {
        shownValue = value;
        repaint();
    }
}

void MasterKnob::paint (juce::Graphics& g)
{
    auto area = getLocalBounds().reduced (2);
    g.setColour (theme::textDim);
    g.setFont (10.0f);
    g.drawText (mode == 0 ? tr ("VOL") : tr ("PITCH"), area.removeFromTop (12), juce::Justification::centred);
    const float fraction = mode == 0 ? juce::jlimit (0.0f, 1.0f, shownValue / 1.25f)
                                     : juce::jlimit (0.0f, 1.0f, (shownValue + 1.0f) * 0.5f);
    const auto track = area.removeFromTop (juce::jmin (8, area.getHeight())).toFloat().reduced (2.0f, 1.0f);
    g.setColour (theme::controlOn);
    g.fillRoundedRectangle (track, 2.0f);
    g.setColour (theme::valueLight);
    g.fillRoundedRectangle (track.withWidth (track.getWidth() * fraction), 2.0f);
}

void PerformanceMeter::setLoad (double cpuLoad, std::int64_t memoryBytes, int polyphony)
{
    if (cpuLoad == load && memoryBytes / (1 << 20) == memory / (1 << 20) && polyphony == voices)
        return;
    load = cpuLoad, memory = memoryBytes, voices = polyphony;
    repaint();
}

void PerformanceMeter::setGlitchCounts (std::int64_t underruns, std::int64_t missed, double, const juce::StringArray&, int xruns)
{
    const auto total = xruns < 0 ? underruns + missed : (std::int64_t) xruns;
    if (total != glitches)
    {
        glitches = total;
        repaint();
    }
}

void PerformanceMeter::paint (juce::Graphics& g)
{
    paintDisplayBox (g, getLocalBounds());
    auto area = getLocalBounds().reduced (8, 4);
    g.setFont (11.0f);
    const auto row = [&] (const juce::String& label, const juce::String& value) {
        auto line = area.removeFromTop (juce::jmax (12, getHeight() / 3 - 3));
        g.setColour (theme::labelText);
        g.drawText (label, line, juce::Justification::centredLeft);
        g.setColour (theme::text);
        g.drawText (value, line, juce::Justification::centredRight);
    };
    row (tr ("CPU"), juce::String (juce::roundToInt (load * 100.0)) + "%");
    row (tr ("MEM"), juce::String (memory / (1 << 20)) + " MB");
    row (tr ("POLY"), juce::String (voices));
}

void MidiActivityLight::update (int activityCount, const juce::StringArray& names)
{
    inputNames = names;
    if (lastCount >= 0 && activityCount != lastCount)
        ticksLeft = 6;
    lastCount = activityCount;
    if (ticksLeft > 0 && --ticksLeft == 0)
        repaint();
    else if (ticksLeft == 5)
        repaint();
}

void MidiActivityLight::paint (juce::Graphics& g)
{
    const auto side = (float) juce::jmin (getWidth(), getHeight()) * 0.4f;
    g.setColour (ticksLeft > 0 ? theme::accentBright : theme::controlOn);
    g.fillEllipse (juce::Rectangle<float> (side, side).withCentre (getLocalBounds().toFloat().getCentre()));
}

void MidiActivityLight::mouseUp (const juce::MouseEvent&)
{
    if (onClick)
        onClick();
}

OutputMonitor::OutputMonitor (AudioEngine& e) : engine (e) {}

void OutputMonitor::refresh()
{
    const bool now = engine.isPlaying();
    if (now != playing)
    {
        playing = now;
        repaint();
    }
}

void OutputMonitor::paint (juce::Graphics& g)
{
    paintDisplayBox (g, getLocalBounds());
    auto area = getLocalBounds().reduced (6).toFloat();
    const int bars = juce::jmax (1, (int) area.getWidth() / 4);
    for (int i = 0; i < bars; ++i)
    {
        const float h = area.getHeight() * (playing ? 0.3f + 0.4f * (float) ((i * 37) % 11) / 11.0f : 0.05f);
        g.setColour (theme::accent.withAlpha (0.7f));
        g.fillRect (area.getX() + (float) i * 4.0f, area.getBottom() - h, 3.0f, h);
    }
}

void OutputMonitor::mouseUp (const juce::MouseEvent&)
{
    if (onClick)
        onClick();
}
} // namespace kelv::toolbar

namespace kelv
{
std::int64_t processMemoryUsage()
{
    std::ifstream statm ("/proc/self/statm");
    long pages = 0, resident = 0;
    if (! (statm >> pages >> resident))
        return 0;
    return (std::int64_t) resident * (std::int64_t) sysconf (_SC_PAGESIZE);
}
} // namespace kelv
