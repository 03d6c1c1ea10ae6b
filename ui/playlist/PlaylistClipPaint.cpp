// Painters of single clips and of the batch of narrow clips.
#include "ui/playlist/PlaylistComponent.h"

#include "app/platform/Text.h"
#include "engine/AudioEngine.h"
#include "engine/samples/WaveformCache.h"
#include "engine/samples/WaveformDrawing.h"
#include "model/Scheduling.h"
#include "model/Song.h"
#include "ui/theme/Theme.h"

#include <cmath>

namespace kelv
{
namespace
{
const juce::Colour bandTarget { 0xff4b525a };

float perceivedBrightness (juce::Colour c)
{
    return (0.299f * c.getFloatRed() + 0.587f * c.getFloatGreen() + 0.114f * c.getFloatBlue());
}

/** Samples of the channel's file per tick, as the audio clip plays them. */
double samplesPerTick (const Song& song, const ChannelDef& channel, const wave::Summary& summary, const Clip& clip)
{
    const auto& sampler = channel.samplerSettings;
    double perTick = summary.length > 0 && sampler.stretchBeats > 0.0f
                         ? (double) summary.length / (sampler.stretchBeats * 960.0)
                         : 60.0 / (juce::jmax (song.bpm, 1.0) * 960.0) * summary.sampleRate;
    if (! sampler.keepPitch)
        perTick *= std::pow (2.0, ((double) channel.misc.fineTune / 100.0 + juce::jlimit (-24.0, 24.0, (double) sampler.pitch)) / 12.0);
    return perTick / juce::jlimit (0.01, 100.0, clip.speed);
}

/** The notes of a pattern clip as (tick, length, key), repeated when stretched clips loop. */
template <typename Fn>
void forEachClipNote (const Song& song, const Clip& clip, double firstVisible, double lastVisible, Fn&& fn)
{
    const auto& pattern = song.patterns[(size_t) clip.pattern];
    const auto n = juce::jmax ((std::int64_t) 1, pattern.lengthTicks (song.beatsPerBar));
    const bool repeat = stretchedClipsLoop.load() && clip.length > 0 && n < clip.length + clip.offset;
    const std::int64_t firstPass = repeat ? clip.offset / n : 0;
    const std::int64_t lastPass = repeat ? (clip.length + clip.offset - 1) / n : 0;
    for (auto r = firstPass; r <= lastPass; ++r)
    {
        const auto base = clip.start + r * n - clip.offset;
        if (repeat && ((double) (base + n) < firstVisible || (double) base > lastVisible))
            continue;
        for (const auto& note : pattern.notes)
        {
            if (repeat && note.position >= n)
                continue;
            const auto t = base + note.position;
            if (t + note.length <= clip.start || t >= clip.start + clip.length)
                continue;
            fn (t, note.length, note.key);
        }
    }
}
} // namespace

juce::Rectangle<float> PlaylistComponent::paintClipBody (juce::Graphics& g, juce::Rectangle<float> r, juce::Colour colour,
                                                          const juce::String& label, int kind) const
{
    const float b = juce::jlimit (0.0f, 13.0f, r.getHeight() - 8.0f);
    const auto body = colour.interpolatedWith (theme::background, 0.72f);
    const auto band = colour.interpolatedWith (bandTarget, 0.5f);
    const float x = r.getX(), y = r.getY(), w = r.getWidth();
    if (w < 8.0f)
    {
        g.setColour (body);
        g.fillRect (r);
        if (b >= 4.0f)
        {
            g.setColour (band);
            g.fillRect (x, y, w, b);
        }
        return { x, y + b, w, juce::jmax (r.getHeight() - b, 0.0f) };
    }
    g.setColour (body);
    g.fillRoundedRectangle (r, 3.0f);
    if (b >= 4.0f)
    {
        g.setColour (band);
        g.fillRoundedRectangle (x, y, w, b, 3.0f);
        const float m = juce::jmin (b / 2.0f, 3.0f);
        g.fillRect (x, y + m, w, b - m);
        const float k = juce::jmin (w / 2.0f, 3.0f);
        g.setColour (band.brighter (0.06f));
        g.fillRect (x + k, y + 1.0f, juce::jmax (w - 2.0f * k, 0.0f), juce::jmax (0.45f * b - 1.0f, 0.0f));
        g.setColour (theme::darkest.withAlpha (0.35f));
        g.fillRect (x, y + b - 1.0f, w, 1.0f);
    }
    if (w > 18.0f && b >= 9.0f)
    {
        float t = x + 3.0f, u = juce::jmax (juce::jmax (w - 3.0f, 0.0f) - 2.0f, 0.0f);
        const auto ink = perceivedBrightness (band) > 0.62f ? theme::darkest : theme::white.withAlpha (0.92f);
        if (w >= 40.0f)
        {
            const float gw = juce::jmin (u, 13.0f), cx = t + gw / 2.0f, cy = y + b / 2.0f;
            g.setColour (ink.withMultipliedAlpha (0.8f));
            if (kind == 0)
            {
                g.fillRect (cx - 4.0f, cy - 3.5f, 5.0f, 1.5f);
                g.fillRect (cx - 2.0f, cy - 0.5f, 5.0f, 1.5f);
                g.fillRect (cx, cy + 2.5f, 5.0f, 1.5f);
            }
            else if (kind == 1)
            {
                const float tops[] = { -1.0f, -3.0f, -4.5f, -2.5f, -1.5f }, heights[] = { 2.0f, 6.0f, 9.0f, 5.0f, 3.0f };
                for (int i = 0; i < 5; ++i)
                    g.fillRect (cx - 4.5f + 2.0f * (float) i, cy + tops[i], 1.2f, heights[i]);
            }
            else
            {
                juce::Path curve;
                curve.startNewSubPath (cx - 4.5f, cy + 3.5f);
                curve.quadraticTo (cx + 1.0f, cy + 3.5f, cx + 4.5f, cy - 3.5f);
                g.strokePath (curve, juce::PathStrokeType (1.3f));
            }
            t += gw;
            u -= gw;
        }
        g.setColour (ink);
        g.setFont (juce::Font (11.0f, juce::Font::bold));
        g.drawText (label, juce::Rectangle<float> (t + 2.0f, y, juce::jmax (u - 2.0f, 0.0f), b).toNearestInt(),
                    juce::Justification::centredLeft, true);
    }
    return { x, y + b, w, juce::jmax (r.getHeight() - b, 0.0f) };
}

void PlaylistComponent::paintClipFrame (juce::Graphics& g, juce::Rectangle<float> r, bool selected, bool currentPattern) const
{
    const auto frame = currentPattern ? theme::text.withAlpha (0.55f) : theme::darkest.withAlpha (0.85f);
    if (r.getWidth() < 8.0f && ! selected)
    {
        g.setColour (frame);
        g.fillRect (r.getRight() - 1.0f, r.getY(), 1.0f, r.getHeight());
        return;
    }
    const auto outline = juce::Rectangle<float> (r.getX() + 0.5f, r.getY() + 0.5f, juce::jmax (r.getWidth() - 1.0f, 0.0f),
                                                 juce::jmax (r.getHeight() - 1.0f, 0.0f));
    g.setColour (selected ? theme::lassoOutline : frame);
    g.drawRoundedRectangle (outline, 3.0f, selected ? 2.0f : (currentPattern ? 1.2f : 1.0f));
}

void PlaylistComponent::paintPatternClip (juce::Graphics& g, const Clip& clip, juce::Rectangle<float> r) const
{
    const auto& s = song();
    const bool valid = juce::isPositiveAndBelow (clip.pattern, (int) s.patterns.size());
    const auto colour = clipTone (patternColour (s, clip.pattern));
    const auto label = valid ? platform::toText (s.patterns[(size_t) clip.pattern].name) : juce::String();
    const auto q = paintClipBody (g, r, colour, label, 0);
    if (! valid || r.getWidth() <= 6.0f || q.getHeight() < 4.0f || s.patterns[(size_t) clip.pattern].notes.empty())
        return;
    const auto& notes = s.patterns[(size_t) clip.pattern].notes;
    int lo = 127, hi = 0;
    for (const auto& n : notes)
    {
        lo = juce::jmin (lo, (int) n.key);
        hi = juce::jmax (hi, (int) n.key);
    }
    const float span = hi - lo < 5 ? 6.0f : (float) (hi - lo + 2);
    const float inset = q.getHeight() >= 12.0f ? 3.0f : 1.0f;
    const auto area = juce::Rectangle<float> (q.getX() + 1.0f, q.getY() + inset, juce::jmax (q.getWidth() - 2.0f, 0.0f),
                                              juce::jmax (q.getHeight() - 2.0f * inset, 0.0f));
    juce::Graphics::ScopedSaveState state (g);
    g.reduceClipRegion (area.getSmallestIntegerContainer());
    g.setColour (colour.interpolatedWith (theme::white, 0.7f));
    const float nh = juce::jlimit (1.5f, 2.5f, area.getHeight() / (span + 1.0f));
    const bool rounded = nh > 2.0f && r.getWidth() > 60.0f;
    const float minWidth = rounded ? 2.0f : 1.0f;
    const float middle = (float) (lo + hi) / 2.0f;
    forEachClipNote (s, clip, xToTick ((int) area.getX()), xToTick ((int) area.getRight()), [&] (std::int64_t t, std::int64_t length, int key) {
        const float x = (float) tickToX ((double) t);
        const float w = juce::jmax ((float) (length * pixelsPerTick) - 1.0f, minWidth);
        if (x > area.getRight() || x + w < area.getX())
            return;
        const float y = area.getBottom() - ((float) key + span / 2.0f - middle + 0.5f) / (span + 1.0f) * area.getHeight() - nh / 2.0f;
        if (rounded)
            g.fillRoundedRectangle (x, y, w, nh, juce::jmin (nh / 2.0f, 1.0f));
        else
            g.fillRect (x, y, w, nh);
    });
}

void PlaylistComponent::paintAudioClip (juce::Graphics& g, const Clip& clip, juce::Rectangle<float> r) const
{
    const auto& s = song();
    if (! juce::isPositiveAndBelow (clip.channel, (int) s.channels.size()))
        return;
    const auto& channel = s.channels[(size_t) clip.channel];
    const auto colour = clipColourForChannel (channel);
    const auto q = paintClipBody (g, r, colour, platform::toText (channel.name), 1);

    auto summary = channel.sample.empty() ? nullptr : ui::WaveformCache::getInstance()->get (platform::toText (channel.sample));
    if (summary != nullptr && q.getWidth() >= 3.0f && q.getHeight() >= 3.0f)
    {
        const float inset = q.getHeight() >= 14.0f ? 2.0f : 1.0f;
        const auto area = juce::Rectangle<float> (q.getX(), q.getY() + inset, q.getWidth(), juce::jmax (q.getHeight() - 2.0f * inset, 0.0f));
        const double perTick = samplesPerTick (s, channel, *summary, clip);
        double first = ((q.getX() - r.getX()) / pixelsPerTick + (double) clip.offset) * perTick;
        double perPixel = perTick / pixelsPerTick;
        if (channel.samplerSettings.reverse != clip.reversed)
        {
            first = (double) summary->length - first;
            perPixel = -perPixel;
        }
        auto style = ui::waveformStyle (colour.interpolatedWith (theme::white, 0.7f),
                                        juce::jmin (4.0f, ui::waveformGainFor (*summary)) * clip.gain);
        if (! style.spectral && clip.gain > 1.0f)
            style.gain = juce::jmin (style.gain, 8.0f);
        ui::drawWaveform (g, area, *summary, first, perPixel, style);
    }
    paintClipFrame (g, r, false, false);

    const auto fadeIn = clip.autoFadeIn > 0 ? clip.autoFadeIn : clip.fadeIn;
    const auto fadeOut = clip.autoFadeOut > 0 ? clip.autoFadeOut : clip.fadeOut;
    if (fadeIn > 0 || fadeOut > 0)
    {
        const auto shade = theme::darkest.withAlpha (0.45f);
        const auto curve = colour.interpolatedWith (theme::white, 0.7f).withAlpha (0.9f);
        if (fadeIn > 0)
            paintFade (g, q, q.getX(), r.getX() + (float) (fadeIn * pixelsPerTick), true, clip.autoFadeIn > 0, shade, curve);
        if (fadeOut > 0)
            paintFade (g, q, r.getRight() - (float) (fadeOut * pixelsPerTick), q.getRight(), false, clip.autoFadeOut > 0, shade, curve);
    }
}

void PlaylistComponent::paintFade (juce::Graphics& g, juce::Rectangle<float> q, float xFrom, float xTo, bool fadeIn,
                                   bool automatic, juce::Colour shade, juce::Colour curveColour) const
{
    const float top = q.getY(), h = q.getHeight();
    auto curveFor = [&] (bool in) {
        juce::Path p;
        const float distance = std::abs (xTo - xFrom);
        const int n = ! automatic ? 1 : (distance <= 5.0f ? 2 : juce::jlimit (2, 48, (int) (distance / 3.0f)));
        for (int i = 0; i <= n; ++i)
        {
            const float f = (float) i / (float) n;
            const float o = in ? f : 1.0f - f;
            const float level = automatic ? 0.5f - 0.5f * std::cos (juce::MathConstants<float>::pi * o) : o;
            const juce::Point<float> point (xFrom + f * (xTo - xFrom), top + h - level * h);
            if (i == 0)
                p.startNewSubPath (point);
            else
                p.lineTo (point);
        }
        return p;
    };
    auto curve = curveFor (fadeIn);
    auto region = curve;
    region.lineTo (xTo, top);
    region.lineTo (xFrom, top);
    region.closeSubPath();
    g.setColour (shade);
    g.fillPath (region);
    g.setColour (curveColour);
    g.strokePath (curve, juce::PathStrokeType (1.2f));
    if (automatic)
    {
        g.setColour (curveColour.withMultipliedAlpha (0.6f));
        g.strokePath (curveFor (! fadeIn), juce::PathStrokeType (1.0f));
    }
}

void PlaylistComponent::paintAutomationClip (juce::Graphics& g, const Clip& clip, juce::Rectangle<float> r) const
{
    const auto& s = song();
    if (! juce::isPositiveAndBelow (clip.automation, (int) s.automations.size()))
        return;
    const auto& automation = s.automations[(size_t) clip.automation];
    const bool targeted = automation.target.type != 0;
    const auto colour = targeted ? automationClipColour.withSaturation (automationClipColour.getSaturation() * 0.75f)
                                                   .withBrightness (automationClipColour.getBrightness() * 0.8f)
                                 : theme::textFaint;
    paintClipBody (g, r, colour, platform::toText (automation.name), 2);
    paintClipFrame (g, r, false, false);

    const float o = r.getY() + juce::jmin (0.4f * r.getHeight(), 14.0f);
    const float k = juce::jmax (juce::jmax (r.getHeight() + r.getY() - o, 0.0f) - 4.0f, 0.0f);
    auto yOf = [&] (float v) { return o + 2.0f + k - v * k; };
    auto valueAtX = [&] (float x) { return automation.valueAt (xToTick ((int) std::floor (x)) + (x - std::floor (x)) / pixelsPerTick - (double) clip.start + (double) clip.offset); };
    const auto region = g.getClipBounds().toFloat();
    const float x0 = juce::jmax (r.getX() + 1.0f, region.getX());
    const float x1 = juce::jmin (r.getX() + 1.0f + juce::jmax (r.getWidth() - 2.0f, 0.0f), region.getRight());
    if (x1 > x0)
    {
        juce::Path curve;
        curve.startNewSubPath (x0, yOf (valueAtX (x0)));
        for (float x = x0 + 2.0f; x < x1; x += 2.0f)
            curve.lineTo (x, yOf (valueAtX (x)));
        curve.lineTo (x1, yOf (valueAtX (x1)));
        g.setColour (targeted ? automationClipColour.brighter (0.3f) : theme::textDim);
        g.strokePath (curve, juce::PathStrokeType (1.5f));
    }
    if (r.getWidth() <= 24.0f)
        return;
    const auto& points = automation.points;
    auto pointX = [&] (size_t i) { return (float) tickToX ((double) (clip.start + points[i].tick - clip.offset)); };
    if (k >= 10.0f)
    {
        g.setColour (automationClipColour.brighter (0.2f).withAlpha (0.9f));
        for (size_t i = 0; i + 1 < points.size(); ++i)
        {
            const float a = pointX (i), b = pointX (i + 1), middle = (a + b) / 2.0f;
            if (b - a < 16.0f || middle < x0 || middle > x1)
                continue;
            const double tick = (double) (points[i].tick + points[i + 1].tick) / 2.0;
            g.fillRoundedRectangle (juce::Rectangle<float> (6.0f, 6.0f).withCentre ({ middle, yOf (automation.valueAt (tick)) }), 1.2f);
        }
    }
    for (size_t i = 0; i < points.size(); ++i)
    {
        const auto tick = points[i].tick + clip.start - clip.offset;
        if (tick < clip.start || tick > clip.start + clip.length)
            continue;
        const juce::Point<float> centre (pointX (i), yOf (points[i].value));
        g.setColour (theme::darkest);
        g.fillEllipse (juce::Rectangle<float> (7.0f, 7.0f).withCentre (centre));
        g.setColour (automationClipColour.brighter (0.5f));
        g.fillEllipse (juce::Rectangle<float> (5.0f, 5.0f).withCentre (centre));
    }
}

void PlaylistComponent::addSmallClip (SmallClips& batch, float, const Clip& clip, juce::Rectangle<float> r, bool currentPattern) const
{
    const auto& s = song();
    const bool audio = clip.kind == Clip::audioClip && juce::isPositiveAndBelow (clip.channel, (int) s.channels.size());
    const auto c0 = audio ? clipColourForChannel (s.channels[(size_t) clip.channel]) : clipTone (patternColour (s, clip.pattern));
    const float strip = juce::jlimit (0.0f, 13.0f, r.getHeight() - 8.0f);
    const float body = juce::jmax (0.0f, r.getHeight() - strip);
    auto add = [] (auto& map, juce::Colour colour, juce::Rectangle<float> rect) {
        if (rect.getWidth() > 0.0f && rect.getHeight() > 0.0f)
            map[colour.getARGB()].addWithoutMerging (rect);
    };
    add (batch.fills, c0.interpolatedWith (theme::background, 0.72f), { r.getX(), r.getY() + strip, r.getWidth(), body });
    if (strip >= 4.0f)
        add (batch.fills, c0.interpolatedWith (bandTarget, 0.5f), { r.getX(), r.getY(), r.getWidth(), strip });
    add (batch.edges, currentPattern ? theme::text.withAlpha (0.55f) : theme::darkest.withAlpha (0.85f),
         { r.getRight() - 1.0f, r.getY(), 1.0f, r.getHeight() });
    ++batch.count;

    if (clip.kind == Clip::patternClip && juce::isPositiveAndBelow (clip.pattern, (int) s.patterns.size())
        && ! s.patterns[(size_t) clip.pattern].notes.empty() && body >= 4.0f)
    {
        const auto& notes = s.patterns[(size_t) clip.pattern].notes;
        int lo = 127, hi = 0;
        for (const auto& n : notes)
        {
            lo = juce::jmin (lo, (int) n.key);
            hi = juce::jmax (hi, (int) n.key);
        }
        const float range = (float) juce::jmax (4, hi - lo);
        const float inset = body >= 12.0f ? 3.0f : 1.0f;
        const float areaH = juce::jmax (0.0f, body - 2.0f * inset);
        const float h = juce::jlimit (1.5f, 2.5f, areaH / (range + 3.0f));
        const auto noteColour = c0.interpolatedWith (theme::white, 0.7f);
        const float base = r.getY() + strip + inset + areaH;
        forEachClipNote (s, clip, -1.0e18, 1.0e18, [&] (std::int64_t t, std::int64_t length, int key) {
            const float x0 = juce::jmax (r.getX(), (float) tickToX ((double) t));
            const float x1 = juce::jmin (x0 + juce::jmax ((float) (length * pixelsPerTick) - 1.0f, 1.0f), r.getX() + juce::jmax (r.getWidth(), 0.0f) - 1.0f);
            if (x0 >= x1)
                return;
            const float y = base - ((float) key - (float) (lo + hi) / 2.0f + (range + 2.0f) / 2.0f + 0.5f) / (range + 3.0f) * areaH - h / 2.0f;
            add (batch.notes, noteColour, { x0, y, x1 - x0, h });
        });
    }
}

void PlaylistComponent::drawSmallClips (juce::Graphics& g, const SmallClips& batch) const
{
    for (const auto* map : { &batch.fills, &batch.notes, &batch.edges })
        for (const auto& [argb, rects] : *map)
        {
            g.setColour (juce::Colour (argb));
            g.fillRectList (rects);
        }
}
} // namespace kelv
