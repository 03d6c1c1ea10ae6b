#include "ui/workspace/TempoTapper.h"

#include "app/Translation.h"
#include "engine/AudioEngine.h"
#include "ui/theme/Icons.h"
#include "ui/theme/Theme.h"
#include "ui/widgets/Hints.h"
#include "ui/workspace/ToolWindow.h"

#include <cmath>

namespace kelv
{
namespace
{
constexpr double seriesGapMs = 2000.0;
constexpr size_t keptTaps = 8;
constexpr double lowestBpm = 10.0, highestBpm = 522.0;
constexpr double ticksPerBeat = 960.0;

double clampTempo (double bpm) { return std::clamp (bpm, lowestBpm, highestBpm); }
} // namespace

std::optional<double> tempoFromTaps (std::vector<double>& taps, double now)
{
    if (! taps.empty() && (now <= taps.back() || now - taps.back() > seriesGapMs))
        taps.clear();
    taps.push_back (now);
    if (taps.size() > keptTaps)
        taps.erase (taps.begin());
    if (taps.size() < 2)
        return std::nullopt;

    const double meanInterval = (taps.back() - taps.front()) / (double) (taps.size() - 1);
    const double tempo = std::round (60000.0 / meanInterval * 100.0) / 100.0;
    return clampTempo (tempo);
}

//==============================================================================
void TempoTapperPanel::HoldButton::buttonStateChanged()
{
    const bool down = isDown();
    if (down == wasDown)
        return;
    wasDown = down;
    if (onHoldChange)
        onHoldChange (down);
}

TempoTapperPanel::TempoTapperPanel (AudioEngine& engineToUse)
    : engine (engineToUse), applyTempo (tr ("Apply tempo")), sync (tr ("Sync")), slower (tr ("- nudge")), faster (tr ("nudge +"))
{
    for (auto* button : { (juce::Button*) &applyTempo, (juce::Button*) &sync, (juce::Button*) &slower, (juce::Button*) &faster })
    {
        addAndMakeVisible (*button);
        button->setWantsKeyboardFocus (false);
        button->setMouseClickGrabsKeyboardFocus (false);
    }
    applyTempo.setToggleState (true, juce::dontSendNotification);
    applyTempo.onClick = [this] {
        if (applyTempo.getToggleState() && measuredBpm > 0.0)
            setTempo (measuredBpm);
    };
    slower.onHoldChange = [this] (bool down) { nudge (down, false); };
    faster.onHoldChange = [this] (bool down) { nudge (down, true); };

    ui::setControlHint (applyTempo, tr ("Apply tempo: the song's tempo follows the taps (off: the tapper only measures)"), false, false);
    ui::setControlHint (sync, tr ("Sync: during playback each tap puts the playhead on the nearest beat"), false, false);
    ui::setControlHint (slower, tr ("Hold to run the song 4% slower and drift the beat back ([Left] key)"), false, false);
    ui::setControlHint (faster, tr ("Hold to run the song 4% faster and drift the beat forward ([Right] key)"), false, false);
    ui::setControlHint (*this, tr ("Tempo tapper: click the pad or press any key on each beat; the tempo follows from the second tap"), false, false);

    setWantsKeyboardFocus (true);
    setSize (240, 330);
    startTimerHz (30);
}

TempoTapperPanel::~TempoTapperPanel()
{
    stopTimer();
    if (nudging)
    {
        nudging = false;
        const double restore = savedTempo;
        engine.edit ([restore] (Song& s) { s.bpm = restore; }, false);
    }
}

void TempoTapperPanel::tap()
{
    if (const auto tempo = tempoFromTaps (taps, now()))
    {
        measuredBpm = *tempo;
        if (applyTempo.getToggleState())
            setTempo (*tempo);
    }
    if (sync.getToggleState() && engine.isPlaying())
    {
        const double beat = ticksPerBeat * std::round (engine.currentTick() / ticksPerBeat);
        engine.setPosition (std::max (0.0, beat));
    }
    flash = 1.0f;
    repaint();
}

void TempoTapperPanel::setTempo (double bpm)
{
    const double tempo = clampTempo (bpm);
    if (std::abs (tempo - engine.getSong().bpm) > 1e-9)
        engine.edit ([tempo] (Song& s) { s.bpm = tempo; }, true);
}

void TempoTapperPanel::nudge (bool active, bool goFaster)
{
    if (active && ! nudging)
    {
        nudging = true;
        savedTempo = engine.getSong().bpm;
        const double nudged = clampTempo (savedTempo * (goFaster ? 1.04 : 0.96));
        engine.edit ([nudged] (Song& s) { s.bpm = nudged; }, false);
    }
    else if (! active && nudging)
    {
        nudging = false;
        const double restore = savedTempo;
        engine.edit ([restore] (Song& s) { s.bpm = restore; }, false);
    }
}

double TempoTapperPanel::freshness() const
{
    if (taps.empty())
        return 0.0;
    return std::min (1.0, 1.0 - (now() - taps.back()) / seriesGapMs);
}

juce::String TempoTapperPanel::statusText() const
{
    const auto count = (int) taps.size();
    if (count == 0 || freshness() <= 0.0)
        return tr ("Click the pad or press any key on each beat");
    if (count == 1)
        return tr ("Waiting for more taps...");
    const juce::String number (count);
    if (count < 4)
        return trArgs ("Tapping... ({0} taps)", { number });

    const double mean = (taps.back() - taps.front()) / (double) (count - 1);
    for (size_t i = 1; i < taps.size(); ++i)
        if (std::abs ((taps[i] - taps[i - 1]) - mean) > 0.04 * mean)
            return trArgs ("Tapping... ({0} taps)", { number });
    return trArgs ("Stable ({0} taps)", { number });
}

juce::Rectangle<int> TempoTapperPanel::padArea() const
{
    return { 12, 12, std::max (0, getWidth() - 24), 140 };
}

void TempoTapperPanel::mouseDown (const juce::MouseEvent& e)
{
    const auto pad = padArea();
    const auto p = e.getPosition();
    if (! e.mods.isRightButtonDown() && p.x >= pad.getX() && p.x <= pad.getRight() && p.y >= pad.getY() && p.y <= pad.getBottom())
        tap();
}

bool TempoTapperPanel::keyPressed (const juce::KeyPress& key)
{
    const int code = key.getKeyCode();
    if (code == juce::KeyPress::escapeKey)
        return false;
    if (code == juce::KeyPress::leftKey || code == juce::KeyPress::rightKey)
        return true;
    tap();
    return true;
}

bool TempoTapperPanel::keyStateChanged (bool)
{
    const bool left = isKeyDown (juce::KeyPress::leftKey), right = isKeyDown (juce::KeyPress::rightKey);
    if (left != leftDown || right != rightDown)
    {
        leftDown = left;
        rightDown = right;
        nudge (left || right, right);
    }
    return false;
}

void TempoTapperPanel::timerCallback()
{
    if (flash > 0.0f)
        flash = std::max (0.0f, flash - 0.2f);
    if (flash == 0.0f && taps.empty())
        return;
    repaint();
    if (! taps.empty() && now() - taps.back() >= seriesGapMs)
        taps.clear();
}

void TempoTapperPanel::paint (juce::Graphics& g)
{
    const float w = (float) std::max (0, getWidth() - 24);
    g.fillAll (theme::boxFill);
    g.setColour (theme::controlFill.interpolatedWith (theme::accent, flash));
    g.fillRoundedRectangle (12.0f, 12.0f, w, 140.0f, 6.0f);
    g.setColour (theme::outline);
    g.drawRoundedRectangle (12.5f, 12.5f, std::max (0.0f, w - 1.0f), 139.0f, 6.0f, 1.0f);
    drawIcon (g, 48, { 12.0f + (w - 28.0f) / 2.0f, 46.0f, 28.0f, 28.0f }, theme::text);

    g.setColour (theme::text);
    g.setFont (juce::Font (20.0f, juce::Font::bold));
    g.drawText (tr ("TAP"), juce::Rectangle<float> (12.0f, 82.0f, w, 30.0f), juce::Justification::centred);

    g.setFont (juce::Font (juce::Font::getDefaultMonospacedFontName(), 22.0f, juce::Font::plain));
    if (measuredBpm > 0.0)
    {
        g.setColour (theme::text);
        g.drawText (juce::String (measuredBpm, 2) + " BPM", juce::Rectangle<float> (12.0f, 160.0f, w, 26.0f), juce::Justification::centred);
    }
    else
    {
        g.setColour (theme::textFaint);
        g.drawText ("--- BPM", juce::Rectangle<float> (12.0f, 160.0f, w, 26.0f), juce::Justification::centred);
    }

    g.setColour (theme::textDim);
    g.setFont (juce::Font (12.0f));
    g.drawText (statusText(), juce::Rectangle<float> (12.0f, 186.0f, w, 18.0f), juce::Justification::centred);

    g.setColour (theme::background);
    g.fillRoundedRectangle (12.0f, 206.0f, w, 4.0f, 2.0f);
    const double fresh = freshness();
    if (! taps.empty() && fresh > 0.0)
    {
        g.setColour (theme::accent.withAlpha (0.8f));
        g.fillRoundedRectangle (12.0f, 206.0f, std::max (0.0f, w * (float) fresh), 4.0f, 2.0f);
    }
}

void TempoTapperPanel::resized()
{
    auto area = getLocalBounds().reduced (12);
    const int width = area.getWidth();
    area.removeFromTop (202);
    auto nudgeRow = area.removeFromTop (30);
    auto left = nudgeRow.removeFromLeft (width / 2);
    slower.setBounds (left.reduced (2, 0));
    faster.setBounds (nudgeRow.reduced (2, 0));
    area.removeFromTop (6);
    auto toggles = area.removeFromTop (24);
    applyTempo.setBounds (toggles.removeFromLeft (width * 3 / 5));
    sync.setBounds (toggles);
}

void openTempoTapper (AudioEngine& engine)
{
    auto panel = std::make_unique<TempoTapperPanel> (engine);
    auto* raw = panel.get();
    openToolWindow (std::move (panel), tr ("Tempo tapper"), "tempo-tapper");
    raw->grabKeyboardFocus();
}

std::unique_ptr<TempoTapperPanel> makeTempoTapperForSnapshot (AudioEngine& engine, int count, double bpm)
{
    auto panel = std::make_unique<TempoTapperPanel> (engine);
    const double start = panel->now();
    const double interval = 60000.0 / std::max (bpm, 1.0);
    for (int i = 0; i < count; ++i)
        if (const auto tempo = tempoFromTaps (panel->taps, start - (count - 1 - i) * interval))
            panel->measuredBpm = *tempo;
    panel->repaint();
    return panel;
}
} // namespace kelv
