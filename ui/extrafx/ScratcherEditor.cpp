#include "ui/extrafx/ScratcherEditor.h"

#include "app/Translation.h"
#include "engine/AudioEngine.h"
#include "engine/samples/AudioFormats.h"
#include "engine/samples/SampleData.h"
#include "fx/scratcher/ScratcherEffect.h"
#include "model/EffectSlot.h"
#include "ui/browser/DragDescriptions.h"
#include "ui/theme/LookAndFeel.h"
#include "ui/theme/Theme.h"
#include "ui/widgets/FileChoosers.h"
#include "ui/widgets/Hints.h"
#include "ui/widgets/SmallDialogs.h"

#include <algorithm>
#include <cmath>

namespace kelv::drextra
{
namespace
{
constexpr int knobParams[] = { 4, 5, 2, 3, 7, 9, 10, 11, 12 };

void drawSegment (juce::Graphics& g, juce::Rectangle<float> box, bool lit, bool hover)
{
    theme::fillRounded (g, box, 4.0f, lit ? theme::accent : (hover ? theme::controlHover : theme::controlFill));
    g.setColour (theme::outline);
    g.drawRoundedRectangle (box.reduced (0.5f), 4.0f, 1.0f);
}
} // namespace

bool isAudioFileName (const juce::String& path)
{
    const auto name = path.fromLastOccurrenceOf ("/", false, false).fromLastOccurrenceOf ("\\", false, false);
    const int dot = name.lastIndexOfChar ('.');
    if (dot < 0 || dot == name.length() - 1)
        return false;
    const auto extension = name.substring (dot + 1).toLowerCase();
    for (const char* accepted : { "wav", "aif", "aiff", "flac", "ogg", "mp3", "wv", "speech" })
        if (extension == accepted)
            return true;
    return false;
}

//==============================================================================
TransportSelector::TransportSelector (const VisualTarget& t) : target (t)
{
    setRepaintsOnMouseActivity (true);
}

void TransportSelector::mouseUp (const juce::MouseEvent& e)
{
    if (! getLocalBounds().contains (e.getPosition()) || getWidth() < 3)
        return;
    const int d = (int) (e.position.x / ((float) getWidth() / 3.0f));
    const int direction = d < 1 ? -1 : (d < 2 ? 0 : 1);
    target.edit ([v = scratcher::transportValue (direction)] (EffectSlot& s) { s.params[8] = v; }, true);
    if (auto* parent = getParentComponent())
        parent->repaint();
}

void TransportSelector::paint (juce::Graphics& g)
{
    const auto* slot = target.currentSlot();
    const int active = scratcher::transportOf (slot != nullptr ? slot->params[8] : 0.5f) + 1;
    const float sw = std::max (((float) getWidth() - 4.0f) / 3.0f, 0.0f);
    const char* labels[] = { "Backwards", "Stopped", "Forwards" };
    g.setFont (juce::Font (12.0f, juce::Font::bold));
    for (int i = 0; i < 3; ++i)
    {
        const juce::Rectangle<float> box (3.0f + (float) i * sw, 3.0f, std::max (sw - 2.0f, 0.0f), std::max ((float) getHeight() - 6.0f, 0.0f));
        drawSegment (g, box, i == active, isMouseOver());
        g.setColour (i == active ? theme::text : theme::textDim);
        g.drawText (tr (labels[i]), box, juce::Justification::centred, true);
    }
}

//==============================================================================
ScratcherEditor::ScratcherEditor (const VisualTarget& t, bool thumbnail)
    : transport (t), hold (t, 6, tr ("Off"), tr ("On"), tr ("Hold")), mute (t, 1, tr ("Off"), tr ("On"), tr ("Mute")), target (t),
      forThumbnail (thumbnail)
{
    ui::setControlHint (transport, tr ("Transport") + ": " + tr ("Backwards") + " / " + tr ("Stopped") + " / " + tr ("Forwards"), false, false);
    for (const int index : knobParams)
        knobs.push_back (makeExtraKnob (t, EffectKind::rurodiScratcher, index));

    timecodeBox.addItem (tr ("Off"), 1);
    for (int position = 1; position <= 8; ++position)
    {
        juce::String name = position == 8 ? tr ("Timecode CD") : juce::String (scratcher::timecodeName (position));
        const int type = scratcher::timecodeTypeOfStep (position);
        if (type != -1 && ! scratcher::isTimecodeDecoded (type))
            name += " " + tr ("(not decoded yet)");
        timecodeBox.addItem (name, position + 1);
    }
    ui::setControlHint (timecodeBox, tr ("Timecode type: a timecode vinyl or CD on this insert's input moves the platter"), false, false);
    timecodeBox.onChange = [this] {
        const int position = std::max (timecodeBox.getSelectedId() - 1, 0);
        const int type = scratcher::timecodeTypeOfStep (position);
        scratcher::ensureTimecodeTable (type, false);
        target.edit ([v = scratcher::timecodeValue (type)] (EffectSlot& s) { s.params[14] = v; }, true);
    };
    riaaButton.setButtonText (tr ("RIAA preamp"));
    ui::setControlHint (riaaButton, tr ("RIAA preamp: for a turntable plugged straight into a line input (phono level)"), false, false);
    riaaButton.onClick = [this] {
        target.edit ([on = riaaButton.getToggleState()] (EffectSlot& s) { s.params[15] = on ? 1.0f : 0.0f; }, true);
    };
    load.setButtonText (tr ("Load sample..."));
    ui::setControlHint (load, tr ("The sample on the platter (or drop a file here)"), false, false);
    load.onClick = [this] { chooseSample(); };

    addAndMakeVisible (transport);
    for (auto& knob : knobs)
        addAndMakeVisible (*knob);
    for (juce::Component* c : std::initializer_list<juce::Component*> { &hold, &mute, &load, &timecodeBox, &riaaButton })
        addAndMakeVisible (c);
    syncControls();
    setSize (620, 360);
    reloadSample();
    if (! forThumbnail)
        startTimer (30);
}

ScratcherEditor::~ScratcherEditor()
{
    stopTimer();
}

void ScratcherEditor::syncControls()
{
    const auto* slot = target.currentSlot();
    const int type = slot != nullptr ? scratcher::timecodeTypeOf (slot->params[14]) : -1;
    const bool riaa = slot != nullptr && slot->params[15] >= 0.5f;
    const int id = scratcher::stepOfTimecodeType (type) + 1;
    if (timecodeBox.getSelectedId() != id)
        timecodeBox.setSelectedId (id, juce::dontSendNotification);
    if (riaaButton.getToggleState() != riaa)
        riaaButton.setToggleState (riaa, juce::dontSendNotification);
}

void ScratcherEditor::reloadSample()
{
    const auto* slot = target.currentSlot();
    shownPath = slot != nullptr ? slot->sample : std::string();
    peaks.clear();
    status.clear();
    if (shownPath.empty() || target.engine == nullptr)
        return;
    const auto path = juce::String::fromUTF8 (shownPath.c_str());
    const auto name = juce::File::isAbsolutePath (path) ? juce::File (path).getFileName() : path;
    status = name;
    const auto sample = loadSample (target.engine->getFormats(), path);
    if (sample == nullptr)
    {
        status = trArgs ("Could not read {0}", { name });
        return;
    }
    const int cols = stripArea.getWidth() >= 1 ? stripArea.getWidth() : 600;
    const auto count = sample->frames();
    const float* left = sample->channelData (0);
    const float* right = sample->channelData (1);
    peaks.resize ((size_t) cols);
    for (int i = 0; i < cols; ++i)
    {
        const auto a = (std::int64_t) std::floor ((double) i * (double) count / cols);
        const auto b = std::min (std::max (a + 1, (std::int64_t) std::floor ((double) (i + 1) * (double) count / cols)), count);
        float low = 0.0f, high = 0.0f;
        for (auto f = a; f < b; ++f)
        {
            const float v = (left[f] + right[f]) * 0.5f;
            low = std::min (low, v);
            high = std::max (high, v);
        }
        peaks[(size_t) i] = { low, high };
    }
}

void ScratcherEditor::chooseSample()
{
    if (target.engine == nullptr)
        return;
    const auto* slot = target.currentSlot();
    const auto current = slot != nullptr ? juce::String::fromUTF8 (slot->sample.c_str()) : juce::String();
    const auto start = juce::File::isAbsolutePath (current) && juce::File (current).existsAsFile() ? juce::File (current) : juce::File();
    ui::makeChooser (chooser, tr ("Load sample"), start, audioFileWildcard (target.engine->getFormats()));
    juce::Component::SafePointer<ScratcherEditor> safe (this);
    ui::launchChooser (chooser, juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                       [safe] (const juce::FileChooser& fc) {
                           if (safe != nullptr && fc.getResult().existsAsFile())
                               safe->useSample (fc.getResult());
                       });
}

void ScratcherEditor::useSample (const juce::File& file)
{
    if (target.engine == nullptr)
        return;
    if (loadSample (target.engine->getFormats(), file.getFullPathName()) != nullptr)
    {
        target.edit ([path = file.getFullPathName().toStdString()] (EffectSlot& s) { s.sample = path; }, true);
        reloadSample();
        repaint();
    }
    else
        showMessageAsync (juce::MessageBoxIconType::WarningIcon, tr ("Load sample"), trArgs ("Could not read {0}", { file.getFileName() }));
}

float ScratcherEditor::platterPosition() const
{
    if (forThumbnail)
        return fixedPosition;
    const auto* slot = target.currentSlot();
    if (slot != nullptr && slot->params[6] >= 0.5f && scratching)
        return slot->params[0];
    if (target.effect)
        if (const auto live = target.effect())
            return live->readout (0);
    return slot != nullptr ? slot->params[0] : 0.0f;
}

void ScratcherEditor::setHover (bool on)
{
    dropHover = on;
    repaint();
}

bool ScratcherEditor::isInterestedInFileDrag (const juce::StringArray& files)
{
    return files.size() == 1 && isAudioFileName (files[0]);
}

void ScratcherEditor::fileDragEnter (const juce::StringArray&, int, int) { setHover (true); }
void ScratcherEditor::fileDragExit (const juce::StringArray&) { setHover (false); }
void ScratcherEditor::itemDragEnter (const SourceDetails&) { setHover (true); }
void ScratcherEditor::itemDragExit (const SourceDetails&) { setHover (false); }

void ScratcherEditor::filesDropped (const juce::StringArray& files, int, int)
{
    dropHover = false;
    if (files.size() == 1 && isAudioFileName (files[0]))
        useSample (juce::File (files[0]));
    repaint();
}

bool ScratcherEditor::isInterestedInDragSource (const SourceDetails& details)
{
    const auto description = details.description.toString();
    return isFileDrag (description) && isAudioFileName (fileFromDrag (description).getFullPathName());
}

void ScratcherEditor::itemDropped (const SourceDetails& details)
{
    dropHover = false;
    const auto file = fileFromDrag (details.description.toString());
    if (file.existsAsFile())
        useSample (file);
    repaint();
}

void ScratcherEditor::mouseDown (const juce::MouseEvent& e)
{
    const auto* slot = target.currentSlot();
    const bool onPlatter = e.position.getDistanceFrom (platterArea.getCentre()) <= platterArea.getWidth() / 2.0f;
    dragOnStrip = stripArea.toFloat().contains (e.position);
    if (slot == nullptr || ! (onPlatter || dragOnStrip))
        return;
    holdBefore = slot->params[6];
    startPosition = holdBefore >= 0.5f ? slot->params[0] : platterPosition();
    startRotations = scratcher::rotationsOf (slot->params[13]);
    downPosition = e.position;
    scratching = true;
    target.edit ([p = startPosition] (EffectSlot& s) {
        s.params[0] = p;
        s.params[6] = 1.0f;
    }, false);
    repaint();
}

void ScratcherEditor::mouseDrag (const juce::MouseEvent& e)
{
    const auto* slot = target.currentSlot();
    if (! scratching || slot == nullptr)
        return;
    const float delta = dragOnStrip ? e.position.x - downPosition.x : downPosition.y - e.position.y;
    float q = startPosition + delta * 0.0025f * slot->params[7] * (e.mods.isCtrlDown() ? 0.25f : 1.0f);
    int turns = startRotations;
    while (q > 1.0f && turns < 18)
    {
        q -= 1.0f;
        ++turns;
    }
    while (q < 0.0f && turns > 0)
    {
        q += 1.0f;
        --turns;
    }
    q = std::clamp (q, 0.0f, 1.0f);
    target.edit ([q, r = scratcher::stepToValue (13, turns)] (EffectSlot& s) {
        s.params[0] = q;
        s.params[13] = r;
    }, false);
    repaint();
}

void ScratcherEditor::mouseUp (const juce::MouseEvent&)
{
    if (! scratching)
        return;
    scratching = false;
    target.edit ([h = holdBefore] (EffectSlot& s) { s.params[6] = h; }, true);
    repaint();
}

void ScratcherEditor::timerCallback()
{
    const auto* slot = target.currentSlot();
    if (slot != nullptr && slot->sample != shownPath)
        reloadSample();
    syncControls();
    repaint (platterArea.expanded (4.0f).getSmallestIntegerContainer());
    repaint (stripArea);
}

void ScratcherEditor::resized()
{
    const int x0 = 10, y0 = 10, W = std::max (getWidth() - 20, 0), H = std::max (getHeight() - 20, 0);
    int y = y0, free = H;
    const auto takeHeight = [&] (int wanted) {
        const int h = std::min (wanted, free);
        const int top = y;
        y += h;
        free -= h;
        return std::pair<int, int> { top, h };
    };
    const auto [topY, h1] = takeHeight (26);
    const int loadWidth = std::min (130, W);
    load.setBounds (x0 + W - loadWidth, topY, loadWidth, h1);
    statusArea = { x0, topY, W - loadWidth, h1 };
    takeHeight (4);
    const auto [stripY, stripH] = takeHeight (54);
    stripArea = { x0, stripY, W, stripH };
    takeHeight (8);
    const int A = std::min (30, free);
    const int my = y, M0 = free - A;
    const int rowY = y0 + H - A;

    const int cw = std::min (W / 3, 210);
    timecodeBox.setBounds (x0, rowY + 3, cw, std::max (A - 6, 0));
    const int D = W - cw;
    const int E = std::min ({ D / 3, D, 130 });
    riaaButton.setBounds (x0 + W - E, rowY, E, A);
    const int D2 = D - E, F = std::min (D2, 300);
    transport.setBounds (x0 + cw + (D2 - F) / 2, rowY - (30 - A) / 2, F, 30);

    const int m = M0 - std::min (4, M0);
    const int H3 = std::min (m / 3, 78);
    const int I = std::min (m, H3), K = std::min (m - I, H3), L = m - I - K, Mh = std::min (L, L / 2);
    const int G = std::min (84, W);
    knobs[0]->setBounds (x0, my, G, I);
    knobs[1]->setBounds (x0, my + I, G, K);
    hold.setBounds (x0, my + I + K, G, Mh);
    mute.setBounds (x0, my + I + K + Mh, G, L - Mh);
    const int N = std::min (84, W - G);
    const int rx = x0 + W - N;
    knobs[2]->setBounds (rx, my, N, I);
    knobs[3]->setBounds (rx, my + I, N, K);
    knobs[4]->setBounds (rx, my + I + K, N, std::min (L, H3));
    const int l = W - G - N;
    const int O = std::min (124, l);
    smoothingArea = { x0 + W - N - O, my, O, m };
    const int P = std::min (m, 16), Q = std::min (l, 62), R = m - P;
    const int S = R > 123 ? 62 : R / 2;
    const int U = std::min (R, S), S2 = std::min (R - U, S);
    const int sx = smoothingArea.getX();
    knobs[5]->setBounds (sx, my + P, Q, U);
    knobs[6]->setBounds (sx + Q, my + P, O - Q, U);
    knobs[7]->setBounds (sx, my + P + U, Q, S2);
    knobs[8]->setBounds (sx + Q, my + P + U, O - Q, S2);
    const float diameter = (float) std::min (m, l - O);
    platterArea = { (float) x0 + (float) G + (float) (l - O) / 2.0f - diameter / 2.0f + 4.0f, (float) my + (float) m / 2.0f - diameter / 2.0f + 4.0f,
                    std::max (diameter - 8.0f, 0.0f), std::max (diameter - 8.0f, 0.0f) };
}

void ScratcherEditor::paint (juce::Graphics& g)
{
    g.fillAll (theme::darkest);
    g.setFont (juce::Font (12.0f, juce::Font::bold));
    g.setColour (status.isEmpty() ? theme::textFaint : theme::text);
    g.drawText (status.isEmpty() ? tr ("No sample: load one or drop a file") : status, statusArea.reduced (2, 0), juce::Justification::centredLeft, true);

    const auto strip = stripArea.toFloat();
    theme::fillRounded (g, strip, 4.0f, theme::background);
    g.setColour (theme::border);
    g.drawRoundedRectangle (strip.reduced (0.5f), 4.0f, 1.0f);
    const float position = platterPosition();
    if (! peaks.empty())
    {
        const float mid = strip.getY() + strip.getHeight() / 2.0f, s = 0.45f * strip.getHeight();
        g.setColour (theme::accent.withAlpha (0.75f));
        for (size_t i = 0; i < peaks.size(); ++i)
            g.drawVerticalLine (stripArea.getX() + (int) i, mid - peaks[i].second * s, mid - peaks[i].first * s + 1.0f);
        g.setColour (theme::text);
        g.drawVerticalLine ((int) (position * strip.getWidth() + strip.getX()), strip.getY() + 2.0f, strip.getBottom() - 2.0f);
    }

    const auto platter = platterArea;
    const float w = platter.getWidth();
    const auto centre = platter.getCentre();
    g.setColour (juce::Colour (0xFF15161Au));
    g.fillEllipse (platter);
    g.setColour (juce::Colour (0xFF2A2C33u));
    for (int k = 0; k < 10; ++k)
    {
        const float d = (0.42f + 0.055f * (float) k) * w;
        g.drawEllipse (juce::Rectangle<float> (d, d).withCentre (centre), 1.0f);
    }
    g.setColour (theme::border);
    g.drawEllipse (platter.reduced (0.5f), 1.5f);
    g.setColour (theme::accent);
    g.fillEllipse (juce::Rectangle<float> (0.33f * w, 0.33f * w).withCentre (centre));
    g.setColour (juce::Colour (0xFF15161Au));
    g.fillEllipse (juce::Rectangle<float> (0.035f * w, 0.035f * w).withCentre (centre));
    const double angle = position * 2.0 * juce::MathConstants<double>::pi;
    const auto at = [&] (float r) {
        return juce::Point<float> (centre.x + (float) std::sin (angle) * r, centre.y - (float) std::cos (angle) * r);
    };
    g.setColour (theme::text);
    g.drawLine ({ at (0.36f * w / 2.0f), at (0.95f * w / 2.0f) }, 3.0f);

    if (scratching)
    {
        g.setColour (theme::accent.withAlpha (0.8f));
        g.drawEllipse (platter.reduced (2.0f), 3.0f);
    }
    if (dropHover)
    {
        g.setColour (theme::accent);
        g.drawRect (getLocalBounds(), 2);
    }
    g.setFont (juce::Font (11.0f));
    g.setColour (theme::labelText);
    g.drawText (tr ("Smoothing"), smoothingArea.withHeight (16), juce::Justification::centred, false);
    if (const auto* slot = target.currentSlot())
    {
        const int turns = scratcher::rotationsOf (slot->params[13]);
        if (turns != 9)
            g.drawText (tr ("Rotations") + " " + (turns > 9 ? "+" : "") + juce::String (turns - 9),
                        juce::Rectangle<float> (platter.getX(), platter.getBottom() - 8.0f, platter.getWidth(), 16.0f).toNearestInt(),
                        juce::Justification::centred, false);
    }
}
} // namespace kelv::drextra
