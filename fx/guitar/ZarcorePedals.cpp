#include "fx/guitar/ZarcorePedals.h"

#include "fx/core/Biquad.h"
#include "fx/dsp/ClassicMath.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace kelv::zarcore
{
namespace
{
    float zeroTiny (double v) noexcept { return std::abs (v) < 1e-9 ? 0.0f : (float) v; }

    void sinCos (double w, double& s, double& c) noexcept
    {
        if (std::abs (w) < 0x1.0p-27)
        {
            c = 1.0 - w * w / 2.0;
            s = w;
        }
        else
        {
            s = std::sin (w);
            c = std::cos (w);
        }
    }

    /** Resonant band-pass: y = p0·(x − x2) + p1·y1 − p2·y2. */
    struct ResonantBandPass
    {
        float p0 = 0, p1 = 0, p2 = 0, x1 = 0, x2 = 0, y1 = 0, y2 = 0;

        void design (float f, float q, float rate) noexcept
        {
            double s, c;
            sinCos (2.0 * M_PI * f / rate, s, c);
            const double g = 1.0 / (1.0 + s / (2.0 * q));
            p0 = zeroTiny (0.5 * s * g);
            p1 = zeroTiny (2.0 * c * g);
            p2 = zeroTiny ((1.0 - s / (2.0 * q)) * g);
        }
        void clear() noexcept { x1 = x2 = y1 = y2 = 0.0f; }
        float step (float x) noexcept
        {
            const float y = p0 * (x - x2) + p1 * y1 - p2 * y2;
            x2 = x1;
            x1 = x;
            y2 = y1;
            y1 = y;
            return y;
        }
    };

    /** Drive pedal: two resonant bands through an 8x oversampled clipper with comb and tap echoes. */
    class DistModelA final : public PedalFx
    {
    public:
        void prepare (double sampleRate) override
        {
            fs = (float) sampleRate;
            comb.assign ((size_t) std::max (1, (int) (8.0 * fs * 0.001)), 0.0f);
            taps.assign ((size_t) std::max (1, (int) (8.0 * fs * 0.0002)), 0.0f);
            band200.design (200.0f, 0.99f, fs);
            band1000.design (1000.0f, 0.99f, fs);
            lowPass.design (false, 500.0f, 4.0f, fs);
            prepared = true;
            applyKnobs();
            reset();
        }
        void reset() noexcept override
        {
            std::fill (comb.begin(), comb.end(), 0.0f);
            std::fill (taps.begin(), taps.end(), 0.0f);
            combIndex = tapIndex = 0;
            band200.clear();
            band1000.clear();
            lowPass.clear();
            highPass.clear();
            peak.clear();
            for (auto& h : history)
                h[0] = h[1] = h[2] = h[3] = 0.0f;
        }
        void setKnob (int index, float value) noexcept override
        {
            if (index < 0 || index > 3)
                return;
            knobs[index] = value;
            if (prepared)
                applyKnobs();
        }
        void process (float* left, float* right, int count) noexcept override
        {
            for (int i = 0; i < count; ++i)
            {
                const float m = flushTiny (left[i] + right[i]);
                push (0, flushTiny (band200.step (m) * 0.05f));
                push (1, flushTiny (band1000.step (m) * 5.0f));
                float y = 0.0f;
                for (int s = 0; s < 8; ++s)
                {
                    const float t = (float) s / 8.0f;
                    const float ea = shape (k, hermite (history[0], t)), eb = shape (k, hermite (history[1], t));
                    const float c = comb[(size_t) combIndex];
                    comb[(size_t) combIndex] = eb - 0.25f * c;
                    combIndex = (combIndex + 1) % (int) comb.size();
                    float h = ea + 0.7f * c;
                    if (tapLength > 0)
                    {
                        const float u = taps[(size_t) tapIndex];
                        taps[(size_t) tapIndex] = h;
                        tapIndex = (tapIndex + 1) % tapLength;
                        h -= 0.3f * u;
                    }
                    y = lowPass.step (flushTiny (h));
                }
                y = highPass.step (flushTiny (y * outputScale));
                left[i] = right[i] = peak.step (y);
            }
        }

    private:
        float fs = 44100.0f, knobs[4] { 0.5f, 0.5f, 0.5f, 0.5f };
        float k = 1.0f, outputScale = 1.0f;
        int tapLength = 0, combIndex = 0, tapIndex = 0;
        bool prepared = false;
        std::vector<float> comb, taps;
        ResonantBandPass band200, band1000;
        TwoPoleFilter lowPass, highPass;
        ShelfPeak peak;
        float history[2][4] {}; // oldest first

        void applyKnobs() noexcept
        {
            const float d = knobs[0];
            k = 99.0f * d * d + 1.0f;
            outputScale = 1.0f / (8.0f * d + 1.0f);
            tapLength = std::min ((int) ((float) taps.size() * knobs[1]), (int) taps.size() - 1);
            if (tapLength < 1)
                tapLength = 0;
            tapIndex = 0;
            highPass.design (true, 85.0f, 30.0f * knobs[2] + 1.0f, fs);
            peak.set (ShelfPeak::peaking, 2500.0f, 3.0f, (knobs[3] - 0.5f) * 20.0f);
            peak.update (fs);
        }
        void push (int lane, float v) noexcept
        {
            auto& h = history[lane];
            h[0] = h[1];
            h[1] = h[2];
            h[2] = h[3];
            h[3] = v;
        }
        /** Catmull-Rom between h[1] and h[2] at fraction t. */
        static float hermite (const float* h, float t) noexcept
        {
            const float c1 = 0.5f * (h[2] - h[0]);
            const float c2 = h[0] - 2.5f * h[1] + 2.0f * h[2] - 0.5f * h[3];
            const float c3 = 0.5f * (h[3] - h[0]) + 1.5f * (h[1] - h[2]);
            return ((c3 * t + c2) * t + c1) * t + h[1];
        }
    };

    class TubeDrive final : public PedalFx
    {
    public:
        void prepare (double sampleRate) override
        {
            fs = (float) sampleRate;
            lowPass.design (false, 4000.0f, 0.5f, fs);
            low.update (fs);
            high.update (fs);
            reset();
        }
        void reset() noexcept override
        {
            lowPass.clear();
            low.clear();
            high.clear();
            dc = 0.0f;
        }
        void setKnob (int index, float v) noexcept override
        {
            if (index == 0)
                low.set (ShelfPeak::lowShelf, 200.0f, 2.5f, -28.0f * (1.0f - v));
            else if (index == 1)
                high.set (ShelfPeak::highShelf, 7000.0f, 2.0f, -28.0f * (1.0f - v));
            else if (index == 2)
                drive = 10.0f * v * v * v + 0.01f;
            low.update (fs);
            high.update (fs);
        }
        void process (float* left, float* right, int count) noexcept override
        {
            const float norm = 0.5f / shape (8.0f, drive / 2.0f);
            for (int i = 0; i < count; ++i)
            {
                float x = flushTiny ((left[i] + right[i]) * drive);
                x = lowPass.step (low.step (x));
                float y = shape (8.0f, x);
                dc += (y - dc) * 0.01f;
                y = flushTiny (y - dc);
                left[i] = right[i] = norm * high.step (y);
            }
        }

    private:
        float fs = 44100.0f, drive = 10.0f * 0.125f + 0.01f, dc = 0.0f;
        TwoPoleFilter lowPass;
        ShelfPeak low { 44100.0f, -14.0f, 200.0f, 2.5f, true, ShelfPeak::lowShelf };
        ShelfPeak high { 44100.0f, -14.0f, 7000.0f, 2.0f, true, ShelfPeak::highShelf };
    };

    class NoiseGate final : public PedalFx
    {
    public:
        void prepare (double sampleRate) override
        {
            fs = (float) sampleRate;
            hold = (int) (0.1 * sampleRate);
            for (int k = 0; k < 3; ++k)
                setKnob (k, knobs[k]);
            reset();
        }
        void reset() noexcept override
        {
            quiet[0] = quiet[1] = 0;
            gain[0] = gain[1] = 0.0f;
        }
        void setKnob (int index, float v) noexcept override
        {
            if (index < 0 || index > 2)
                return;
            knobs[index] = v;
            if (index == 0)
                opening = 8.82f / ((2.0f * v * v + 0.05f) * fs);
            else if (index == 1)
                closing = 8.82f / ((2.0f * v * v + 0.05f) * fs);
            else
                threshold = dsp::powf (10.0f, -3.2f * (1.0f - v));
        }
        void process (float* left, float* right, int count) noexcept override
        {
            float* io[2] { left, right };
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < count; ++i)
                {
                    float& g = gain[c];
                    if (std::abs (io[c][i]) <= threshold)
                    {
                        if (++quiet[c] > hold)
                            g -= g * closing;
                        else
                            g += (1.0f - g) * opening;
                    }
                    else
                    {
                        quiet[c] = 0;
                        g += (1.0f - g) * opening;
                    }
                    g = std::max (g, 1e-7f);
                    io[c][i] *= g;
                }
        }

    private:
        float fs = 44100.0f, knobs[3] { 0.5f, 0.5f, 0.5f };
        float opening = 0, closing = 0, threshold = 0;
        int hold = 4410, quiet[2] {};
        float gain[2] {};
    };

    class Compressor final : public PedalFx
    {
    public:
        void prepare (double sampleRate) override
        {
            fs = (float) sampleRate;
            for (int k = 0; k < 4; ++k)
                setKnob (k, knobs[k]);
            reset();
        }
        void reset() noexcept override { gain[0] = gain[1] = 0.0f; }
        void setKnob (int index, float v) noexcept override
        {
            if (index < 0 || index > 3)
                return;
            knobs[index] = v;
            if (index == 0)
                threshold = dsp::powf (10.0f, -3.2f * (1.0f - v));
            else if (index == 1)
                firmness = 1.0f / ((1.0f - v) * 30.0f + 1.0f);
            else if (index == 2)
                attack = 8.82f / ((2.0f * v * v + 0.1f) * fs);
            else
                release = 8.82f / ((4.8f * v * v + 0.2f) * fs);
        }
        void process (float* left, float* right, int count) noexcept override
        {
            float* io[2] { left, right };
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < count; ++i)
                {
                    const float a = std::abs (io[c][i]);
                    const float target = a > threshold ? threshold / ((a - threshold) * firmness + threshold) : 1.0f;
                    gain[c] += (target - gain[c]) * (target < 1.0f ? attack : release);
                    io[c][i] *= gain[c];
                }
        }

    private:
        float fs = 44100.0f, knobs[4] { 0.5f, 0.5f, 0.5f, 0.5f };
        float threshold = 0, firmness = 0, attack = 0, release = 0, gain[2] {};
    };

    class Equalizer final : public PedalFx
    {
    public:
        Equalizer()
        {
            static constexpr float frequencies[4] { 300.0f, 700.0f, 1800.0f, 7000.0f };
            static constexpr int types[4] { ShelfPeak::lowShelf, ShelfPeak::peaking, ShelfPeak::peaking, ShelfPeak::highShelf };
            for (int b = 0; b < 4; ++b)
                for (auto& channel : bands)
                    channel[b].set (types[b], frequencies[b], 0.985f, 0.0f);
        }
        void prepare (double sampleRate) override
        {
            fs = (float) sampleRate;
            for (auto& channel : bands)
                for (auto& band : channel)
                    band.update (fs);
            reset();
        }
        void reset() noexcept override
        {
            for (auto& channel : bands)
                for (auto& band : channel)
                    band.clear();
        }
        void setKnob (int index, float v) noexcept override
        {
            if (index < 0 || index > 3)
                return;
            const float d = 2.0f * v - 1.0f;
            for (auto& channel : bands)
            {
                channel[index].setGain (10.0f * d * std::abs (d));
                channel[index].update (fs);
            }
        }
        void process (float* left, float* right, int count) noexcept override
        {
            for (int b = 0; b < 4; ++b)
                for (int c = 0; c < 2; ++c)
                {
                    float* x = c == 0 ? left : right;
                    for (int i = 0; i < count; ++i)
                        x[i] = bands[c][b].step (x[i]);
                }
        }

    private:
        float fs = 44100.0f;
        ShelfPeak bands[2][4];
    };
} // namespace

float shape (float k, float x) noexcept
{
    if (x >= 0.0f)
        return 1.0f - (1.0f - x) * dsp::powf (10.0f, -k * x);
    return (1.0f + x) * dsp::powf (10.0f, k * x) - 1.0f;
}

void ShelfPeak::set (int newType, float hz, float octaves, float db) noexcept
{
    if (newType != type || hz != frequency || octaves != bandwidth || db != gainDb)
        dirty = true;
    type = newType;
    frequency = hz;
    bandwidth = octaves;
    gainDb = db;
}

void ShelfPeak::setGain (float db) noexcept { set (type, frequency, bandwidth, db); }

void ShelfPeak::update (float sampleRate) noexcept
{
    if (sampleRate == rate && ! dirty)
        return;
    rate = sampleRate;
    dirty = false;
    const double w = std::clamp ((double) frequency * 6.283185 / rate, 0.0, 3.0);
    const double sw = std::sin (w), cw = std::cos (w);
    const double alpha = sw * std::sinh (0.3465736 * bandwidth * w / sw);
    const double a = std::pow (10.0, gainDb / 20.0);
    const auto c = type == peaking ? dsp::peakingAlpha (a, cw, alpha)
                                   : (type == lowShelf ? dsp::lowShelfAlpha (a, cw, alpha) : dsp::highShelfAlpha (a, cw, alpha));
    const double nb0 = c.b0, nb1 = c.b1, nb2 = c.b2, na0 = 1.0, na1 = c.a1, na2 = c.a2;
    b0 = zeroTiny (nb0 / na0);
    b1 = zeroTiny (nb1 / na0);
    b2 = zeroTiny (nb2 / na0);
    a1 = zeroTiny (na1 / na0);
    a2 = zeroTiny (na2 / na0);
}

float ShelfPeak::step (float x) noexcept
{
    x = flushTiny (x);
    const float y = flushTiny (b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2);
    x2 = x1;
    x1 = x;
    y2 = y1;
    y1 = y;
    return y;
}

void TwoPoleFilter::design (bool isHighPass, float f, float q, float rate) noexcept
{
    highPass = isHighPass;
    double s, c;
    sinCos (2.0 * M_PI * f / rate, s, c);
    b0 = zeroTiny ((highPass ? 1.0 + c : 1.0 - c) / (2.0 + s / q));
    a1 = zeroTiny (-2.0 * q * c / (q + s));
    a2 = zeroTiny ((q - s) / (q + s));
}

float TwoPoleFilter::step (float x) noexcept
{
    const float y = highPass ? b0 * (x - 2.0f * x1 + x2) - a1 * y1 - a2 * y2 : b0 * (x + 2.0f * x1 + x2) - a1 * y1 - a2 * y2;
    x2 = x1;
    x1 = x;
    y2 = y1;
    y1 = y;
    return y;
}

std::unique_ptr<PedalFx> createPedal (int kind)
{
    switch (kind)
    {
        case 1: return std::make_unique<DistModelA>();
        case 7: return std::make_unique<NoiseGate>();
        case 8: return std::make_unique<Equalizer>();
        case 9: return std::make_unique<Compressor>();
        case 5: return createReverbPedal();
        default:
            if (kind >= 11)
                return std::make_unique<TubeDrive>();
            return createModulationPedal (kind); // none for an empty box
    }
}
} // namespace kelv::zarcore
