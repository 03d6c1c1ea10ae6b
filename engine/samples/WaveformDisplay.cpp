#include "engine/samples/WaveformDisplay.h"

#include "app/Translation.h"
#include "engine/samples/WaveformDrawing.h"
#include "ui/theme/Palette.h"

namespace kelv::ui
{
WaveformDisplay::WaveformDisplay()
{
    setOpaque (true);
    if (auto* cache = WaveformCache::getInstance())
        cache->addChangeListener (this);
}

WaveformDisplay::~WaveformDisplay()
{
    if (auto* cache = WaveformCache::getInstanceWithoutCreating())
        cache->removeChangeListener (this);
}

void WaveformDisplay::changeListenerCallback (juce::ChangeBroadcaster*)
{
    repaint();
}

void WaveformDisplay::setSource (const juce::String& newPath, SamplesProvider newProvider)
{
    if (newPath == path)
        return;
    path = newPath;
    provider = std::move (newProvider);
    repaint();
}

void WaveformDisplay::setRange (float start, float end)
{
    if (start == rangeStart && end == rangeEnd)
        return;
    rangeStart = start;
    rangeEnd = end;
    repaint();
}

void WaveformDisplay::setReversed (bool shouldBeReversed)
{
    if (shouldBeReversed == reversed)
        return;
    reversed = shouldBeReversed;
    repaint();
}

void WaveformDisplay::setCaption (const juce::String& text)
{
    caption = text;
    repaint();
}

void WaveformDisplay::setEmptyText (const juce::String& text)
{
    emptyText = text;
    repaint();
}

void WaveformDisplay::paint (juce::Graphics& g)
{
    const auto palette = theme::paletteSnapshot();
    const auto bounds = getLocalBounds().toFloat();
    auto inner = bounds.reduced (1.0f);
    inner.setSize (std::max (0.0f, inner.getWidth()), std::max (0.0f, inner.getHeight()));

    g.fillAll (palette[0]);
    g.setColour (palette[7]);
    g.drawRect (bounds, 1.0f);
    g.setColour (palette[24]);
    g.fillRect (juce::Rectangle<float> (inner.getX(), inner.getY() + inner.getHeight() / 2.0f - 0.5f, inner.getWidth(), 1.0f));

    auto* cache = WaveformCache::getInstance();
    const auto summary = cache != nullptr ? cache->get (path, provider) : nullptr;
    g.setFont (juce::Font (12.0f));

    if (summary != nullptr)
    {
        const auto style = waveformStyle (juce::Colour (0xff5a87b8).brighter (0.3f), waveformGainFor (*summary));
        const double length = (double) summary->length;
        if (inner.getWidth() > 0.0f)
        {
            if (reversed)
                drawWaveform (g, inner, *summary, length, -length / inner.getWidth(), style);
            else
                drawWaveform (g, inner, *summary, 0.0, length / inner.getWidth(), style);
        }

        if (rangeStart > 0.0f || rangeEnd < 1.0f)
        {
            const float ra = reversed ? 1.0f - rangeEnd : rangeStart;
            const float rb = reversed ? 1.0f - rangeStart : rangeEnd;
            const float xa = inner.getX() + juce::jlimit (0.0f, 1.0f, ra) * inner.getWidth();
            const float xb = inner.getX() + juce::jlimit (0.0f, 1.0f, rb) * inner.getWidth();
            g.setColour (palette[0].withAlpha (0.7f));
            g.fillRect (juce::Rectangle<float> (inner.getX(), inner.getY(), xa - inner.getX(), inner.getHeight()));
            g.fillRect (juce::Rectangle<float> (xb, inner.getY(), inner.getRight() - xb, inner.getHeight()));
            g.setColour (palette[12]);
            g.fillRect (juce::Rectangle<float> (xa - 0.5f, inner.getY(), 1.5f, inner.getHeight()));
            g.fillRect (juce::Rectangle<float> (xb - 1.0f, inner.getY(), 1.5f, inner.getHeight()));
        }

        auto text = caption;
        if (text.isEmpty())
            text = juce::File (path).getFileName() + "  " + juce::String (length / summary->sampleRate, 2) + " s" + "  "
                   + (summary->channels == 2 ? tr ("stereo") : tr ("mono"));
        const float h = std::max (0.0f, std::min (bounds.getHeight() - 6.0f, 16.0f));
        const float w = std::max (0.0f, std::min ((float) std::round (g.getCurrentFont().getStringWidthFloat (text)) + 8.0f,
                                                  std::max (bounds.getWidth() - 12.0f, 0.0f)));
        g.setColour (palette[0].withAlpha (0.6f));
        g.fillRect (juce::Rectangle<float> (bounds.getX() + 6.0f, bounds.getY() + 3.0f, w, h));
        g.setColour (palette[10]);
        g.drawText (text, juce::Rectangle<float> (bounds.getX() + 10.0f, bounds.getY() + 3.0f, std::max (bounds.getWidth() - 16.0f, 0.0f), h),
                    juce::Justification::centredLeft, true);
        return;
    }

    juce::String text;
    if (path.isEmpty())
        text = emptyText;
    else if (cache != nullptr && cache->hasFailed (path))
        text = tr ("Could not read this audio file");
    else
        text = tr ("Analysing...");
    g.setColour (palette[11]);
    g.drawText (text, bounds, juce::Justification::centred, true);
}
} // namespace kelv::ui
