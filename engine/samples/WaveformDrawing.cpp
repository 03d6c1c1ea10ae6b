#include "engine/samples/WaveformDrawing.h"

#include "engine/samples/WaveformCache.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace kelv::wave
{
std::array<float, 3> bandWeights (float low, float mid, float high)
{
    const float wa = std::pow (std::max (low, 0.0f), 1.5f);
    const float wb = std::pow (1.6f * std::max (mid, 0.0f), 1.5f);
    const float wc = std::pow (3.2f * std::max (high, 0.0f), 1.5f);
    const float sum = wa + wb + wc;
    if (sum > 1e-12f)
        return { wa / sum, wb / sum, wc / sum };
    return { 0.0f, 1.0f, 0.0f };
}

std::array<float, 3> bandColour (const std::array<float, 3>& w)
{
    std::array<float, 3> c { w[0] + 0.7f * w[1] + 0.52f * w[2], 0.38f * w[0] + 0.88f * w[1] + 0.9f * w[2],
                             0.2f * w[0] + 0.42f * w[1] + w[2] };
    const float mean = (c[0] + c[1] + c[2]) / 3.0f;
    for (auto& v : c)
        v = mean + 1.3f * (v - mean);
    const float m = std::max ({ c[0], c[1], c[2] });
    if (m > 0.0f && m < 0.9f)
        for (auto& v : c)
            v *= 0.9f / m;
    for (auto& v : c)
        v = std::clamp (v, 0.0f, 1.0f);
    return c;
}
} // namespace kelv::wave

namespace kelv::ui
{
namespace
{
std::atomic<bool> spectralOption { false }, stereoOption { false };

uint8_t toByte (float v) { return (uint8_t) std::lround (std::clamp (v, 0.0f, 1.0f) * 255.0f); }

void drawSpectral (juce::Graphics& g, juce::Rectangle<float> area, juce::Rectangle<float> visible, float s,
                   const wave::Summary& summary, double startFrame, double framesPerUnit, const WaveformStyle& style)
{
    auto* cache = WaveformCache::getInstance();
    if (cache == nullptr)
        return;
    const int w = (int) std::ceil (s * visible.getWidth()), h = (int) std::ceil (s * area.getHeight());
    auto& image = cache->scratchImage();
    if (! image.isValid() || image.getWidth() < w || image.getHeight() < h)
        image = juce::Image (juce::Image::ARGB, std::max (w, image.isValid() ? image.getWidth() : 0),
                             std::max (h, image.isValid() ? image.getHeight() : 0), false, juce::SoftwareImageType());
    if (w < 1)
        return;

    const int lanes = (style.stereo && summary.channels == 2) ? 2 : 1;
    const double laneH = (double) h / lanes;
    const double f = framesPerUnit / s;
    const double x0 = (visible.getX() - area.getX()) * framesPerUnit + startFrame;
    bool anyValid = false;
    {
        juce::Image::BitmapData bitmap (image, 0, 0, w, h, juce::Image::BitmapData::writeOnly);
        for (int i = 0; i < w; ++i)
        {
            const double a = x0 + i * f, b = x0 + (i + 1) * f;
            const double lo = std::min (a, b), hi = std::max (a, b);
            for (int lane = 0; lane < lanes; ++lane)
            {
                const int r0 = (int) std::lround (lane * laneH), r1 = (int) std::lround ((lane + 1) * laneH);
                const auto col = summary.column (lo, hi, lanes == 2 ? lane : -1);
                if (! col.valid)
                {
                    for (int j = r0; j < r1; ++j)
                        *reinterpret_cast<juce::PixelARGB*> (bitmap.getPixelPointer (i, j)) = juce::PixelARGB (0, 0, 0, 0);
                    continue;
                }
                anyValid = true;
                const auto rgb = wave::bandColour (wave::bandWeights (col.low, col.mid, col.high));
                const double half = (r1 - r0) / 2.0, centre = r0 + half, amp = half - 0.5, gain = style.gain;
                const double yMin = centre - amp * std::clamp (gain * col.min, -1.0, 1.0);
                const double yMax = centre - amp * std::clamp (gain * col.max, -1.0, 1.0);
                double top = yMax, bottom = yMin;
                if (yMin - yMax < 1.0)
                {
                    const double mean = (yMin + yMax) / 2.0;
                    bottom = mean + 0.5;
                    top = mean - 0.5;
                }
                const double e = gain * col.rms;
                const double rmsHalf = amp * std::min (e, 1.0);
                const double rmsTop = std::max (centre - rmsHalf, top), rmsBottom = std::min (centre + rmsHalf, bottom);
                const double bright = 0.72 + 0.28 * std::min (2.5 * e, 1.0);
                for (int j = r0; j < r1; ++j)
                {
                    const double u = std::clamp (std::min (bottom, j + 1.0) - std::max (top, (double) j), 0.0, 1.0);
                    auto* px = reinterpret_cast<juce::PixelARGB*> (bitmap.getPixelPointer (i, j));
                    if (u <= 0.0)
                    {
                        *px = juce::PixelARGB (0, 0, 0, 0);
                        continue;
                    }
                    const double v = rmsTop < rmsBottom ? std::clamp (std::min (rmsBottom, j + 1.0) - std::max (rmsTop, (double) j), 0.0, 1.0) : 0.0;
                    const double edge = std::min (1.0, std::clamp (std::min (top + 1.0, j + 1.0) - std::max (top, (double) j), 0.0, 1.0)
                                                           + std::clamp (std::min (bottom, j + 1.0) - std::max (bottom - 1.0, (double) j), 0.0, 1.0));
                    const double alpha = std::min (1.0, v + (u - v) * (0.42 + 0.4 * edge));
                    const double boost = 1.0 + 0.25 * edge * (1.0 - v);
                    auto comp = [&] (float c) { return (float) std::min (c * bright * alpha * boost, alpha); };
                    *px = juce::PixelARGB (toByte ((float) alpha), toByte (comp (rgb[0])), toByte (comp (rgb[1])), toByte (comp (rgb[2])));
                }
            }
        }
    }
    if (! anyValid)
        return;
    juce::Graphics::ScopedSaveState state (g);
    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
    g.drawImage (image, (int) visible.getX(), (int) area.getY(), (int) visible.getWidth(), (int) area.getHeight(), 0, 0, w, h);
}
} // namespace

void setWaveformViewOptions (bool spectral, bool stereo)
{
    spectralOption = spectral;
    stereoOption = stereo;
}

bool waveformSpectralOption() { return spectralOption; }
bool waveformStereoOption() { return stereoOption; }

WaveformStyle waveformStyle (juce::Colour colour, float gain)
{
    WaveformStyle style;
    style.colour = colour;
    style.gain = gain;
    style.spectral = spectralOption;
    style.stereo = stereoOption;
    return style;
}

float waveformGainFor (const wave::Summary& summary)
{
    return summary.peak > 0.0f ? std::min (1.0f / summary.peak, 15.85f) : 1.0f;
}

void addWaveformOutline (juce::Path& path, float pixelScale, juce::Rectangle<float> area, juce::Rectangle<float> visible,
                         const wave::Summary& summary, double startFrame, double framesPerUnit, const WaveformStyle& style)
{
    const float s = pixelScale;
    const int n = (int) std::ceil (visible.getWidth() * s);
    if (n < 0)
        return;
    const int lanes = (style.stereo && summary.channels == 2) ? 2 : 1;
    const double laneHeight = area.getHeight() / (double) lanes;
    const double f = framesPerUnit / s;
    const double x0 = (visible.getX() - area.getX()) * framesPerUnit + startFrame;
    const double block = (double) summary.blockSize, length = (double) summary.length;
    std::vector<float> p ((size_t) n + 1), q ((size_t) n + 1);
    std::vector<bool> filled ((size_t) n + 1);
    auto x = [&] (int i) { return visible.getX() + (float) i / s; };

    for (int lane = 0; lane < lanes; ++lane)
    {
        const double yc = area.getY() + (lane + 0.5) * laneHeight;
        const double amp = 0.5 * laneHeight - 1.0;
        for (int i = 0; i <= n; ++i)
        {
            const double a = x0 + i * f, b = a + f;
            double lo = std::min (a, b), hi = std::max (a, b);
            bool empty = false;
            if (hi - lo < 1.5 * block)
            {
                const double mid = (a + b) / 2.0;
                empty = mid < 0.0 || mid >= length;
                lo = std::max (mid - 0.75 * block, 0.0);
                hi = std::min (mid + 0.75 * block, length);
            }
            else
            {
                empty = lo < 0.0;
            }
            p[(size_t) i] = 0.0f;
            filled[(size_t) i] = false;
            if (empty)
                continue;
            const auto col = summary.column (lo, hi, lanes == 2 ? lane : -1);
            if (! col.valid)
                continue;
            p[(size_t) i] = std::min (std::max (std::abs (col.min), std::abs (col.max)) * style.gain, 1.0f);
            filled[(size_t) i] = true;
        }
        for (int i = 0; i <= n; ++i)
        {
            const float prev = p[(size_t) std::max (i - 1, 0)], next = p[(size_t) std::min (i + 1, n)];
            q[(size_t) i] = std::max (p[(size_t) i], (2.0f * p[(size_t) i] + prev + next) / 4.0f);
        }
        int i = 0;
        while (i <= n)
        {
            if (! filled[(size_t) i])
            {
                ++i;
                continue;
            }
            const int first = i;
            while (i <= n && filled[(size_t) i])
                ++i;
            const int g = i; // first empty column, or n + 1
            auto top = [&] (int k) { return (float) (yc - std::max (q[(size_t) k] * amp, 0.5)); };
            auto bottom = [&] (int k) { return (float) (yc + std::max (q[(size_t) k] * amp, 0.5)); };
            path.startNewSubPath (x (first), top (first));
            for (int k = first + 1; k < g; ++k)
                path.lineTo (x (k), top (k));
            path.lineTo (x (g), top (g - 1));
            path.lineTo (x (g), bottom (g - 1));
            for (int k = g - 1; k >= first; --k)
                path.lineTo (x (k), bottom (k));
            path.closeSubPath();
        }
    }
}

bool waveformPath (juce::Path& path, float pixelScale, juce::Rectangle<float> area, juce::Rectangle<float> clip,
                   const wave::Summary& summary, double startFrame, double framesPerUnit, const WaveformStyle& style)
{
    if (style.spectral)
        return false;
    const auto visible = area.getIntersection (clip);
    if (visible.getWidth() <= 0 || visible.getHeight() <= 0 || framesPerUnit == 0.0 || summary.levels.empty() || area.getHeight() < 2.0f)
        return true;
    addWaveformOutline (path, std::clamp (pixelScale, 1.0f, 4.0f), area, visible, summary, startFrame, framesPerUnit, style);
    return true;
}

void drawWaveform (juce::Graphics& g, juce::Rectangle<float> area, const wave::Summary& summary, double startFrame,
                   double framesPerUnit, const WaveformStyle& style)
{
    const auto visible = area.getIntersection (g.getClipBounds().toFloat());
    if (visible.getWidth() <= 0 || visible.getHeight() <= 0 || framesPerUnit == 0.0 || summary.levels.empty() || area.getHeight() < 2.0f)
        return;
    const float s = std::clamp (g.getInternalContext().getPhysicalPixelScaleFactor(), 1.0f, 4.0f);
    if (style.spectral)
    {
        drawSpectral (g, area, visible, s, summary, startFrame, framesPerUnit, style);
        return;
    }
    juce::Graphics::ScopedSaveState state (g);
    g.reduceClipRegion (area.getSmallestIntegerContainer());
    juce::Path path;
    addWaveformOutline (path, s, area, visible, summary, startFrame, framesPerUnit, style);
    g.setColour (style.colour);
    g.fillPath (path);
}
} // namespace kelv::ui
