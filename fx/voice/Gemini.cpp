// The vocal doubler: four delayed, detuned and drifting voices beside the direct signal, with
// shared shelves on the voices. Allocation happens in prepare only.

#include "fx/voice/Gemini.h"

#include "fx/voice/VoiceTools.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace kelv::dyn
{
double dbFromParam (float x, bool wide) noexcept
{
    const double v = std::clamp ((double) x, 0.0, 1.0);
    return wide ? 100.0 * v - 88.0 : 42.0 * v - 30.0;
}

float paramFromDb (double db, bool wide) noexcept
{
    return (float) std::clamp (wide ? (db + 88.0) / 100.0 : (db + 30.0) / 42.0, 0.0, 1.0);
}
} // namespace kelv::dyn

namespace kelv::voicetools::gemini
{
double panDegrees (float x) noexcept { return 90.0 * std::clamp ((double) x, 0.0, 1.0) - 45.0; }
bool eqLawMeasured (const float* params) noexcept { return params[54] >= 0.5f; }
double freqHz (float x) noexcept { return 16.0 * std::pow (1334.8125, std::clamp ((double) x, 0.0, 1.0)); }
float paramFromFreq (double hz) noexcept
{
    return (float) std::clamp (std::log (std::max (hz, 1.0) / 16.0) / 7.196546111532202, 0.0, 1.0);
}

namespace
{
    struct Section
    {
        double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    };

    struct OlderCorners
    {
        double zero, pole;
    };

    OlderCorners olderCorners (double shelfHz, double g, bool high) noexcept
    {
        const double big = std::max (g, 1.0 / g);
        if (high)
            return g >= 1.0 ? OlderCorners { shelfHz, big * shelfHz } : OlderCorners { big * shelfHz, shelfHz };
        return g >= 1.0 ? OlderCorners { shelfHz, shelfHz / big } : OlderCorners { shelfHz / big, shelfHz };
    }

    Section designShelf (double rate, double shelfHz, float gainParam, bool high, bool measured) noexcept
    {
        auto warp = [rate] (double f) { return std::tan (M_PI * std::min (f, 0.49 * rate) / rate); };
        Section s;
        if (measured)
        {
            const double g = std::pow (10.0, dyn::dbFromParam (gainParam, true) / 20.0), w = std::sqrt (g);
            const double k = warp (high ? 1.557 * shelfHz : shelfHz / 1.5605);
            const double c0 = high ? (k + w) / (k + 1.0) : (w * k + 1.0) / (k + 1.0);
            const double c1 = high ? (k - w) / (k + 1.0) : (w * k - 1.0) / (k + 1.0);
            const double p = (k - 1.0) / (k + 1.0);
            return { c0 * c0, 2.0 * c0 * c1, c1 * c1, 2.0 * p, p * p };
        }
        const double g = std::pow (10.0, dyn::dbFromParam (gainParam, false) / 20.0);
        const auto corners = olderCorners (shelfHz, g, high);
        const double kz = warp (corners.zero), kp = warp (corners.pole);
        const double scale = high ? 1.0 : g;
        s.b0 = scale * (kz + 1.0) / kz * kp / (kp + 1.0);
        s.b1 = scale * (kz - 1.0) / kz * kp / (kp + 1.0);
        s.a1 = (kp - 1.0) / (kp + 1.0);
        return s;
    }

    struct Voice
    {
        std::vector<float> line;
        int write = 0;
        double t1 = 495.0, t2 = -1.0, window = 0.0, drift = 0.0;
        float last = 0.0f;
        Section feedback;
        double z1 = 0.0, z2 = 0.0;
    };

    double run (const Section& s, double x, double& z1, double& z2) noexcept
    {
        const double y = s.b0 * x + z1;
        z1 = s.b1 * x - s.a1 * y + z2;
        z2 = s.b2 * x - s.a2 * y;
        return y;
    }

    /** Reads of a line whose write index points past the newest sample. */
    struct LineReader
    {
        const std::vector<float>& line;
        int write;

        void locate (double d, int& j, double& t) const noexcept
        {
            const auto n = (int) line.size();
            d = std::clamp (d, 1.0, (double) (n - 4));
            const double whole = std::floor (d);
            j = ((write - (int) whole) % n + n) % n;
            t = d - whole;
        }
        float at (int i) const noexcept
        {
            const auto n = (int) line.size();
            return line[(size_t) (((i % n) + n) % n)];
        }
        double linear (double d) const noexcept
        {
            int j;
            double t;
            locate (d, j, t);
            return at (j) + (at (j - 1) - at (j)) * t;
        }
        double cubic (double d) const noexcept
        {
            int j;
            double t;
            locate (d, j, t);
            const double y0 = at (j), y1 = at (j - 1), y2 = at (j - 2), ym = at (j + 1);
            const double c1 = 0.5 * (y1 - ym), c2 = ym - 2.5 * y0 + 2.0 * y1 - 0.5 * y2, c3 = 0.5 * (y2 - ym) + 1.5 * (y0 - y1);
            return y0 + t * (c1 + t * (c2 + t * c3));
        }
    };

    class Gemini final : public Effect
    {
    public:
        void prepare (double sampleRate) noexcept override
        {
            rate = sampleRate > 0.0 ? sampleRate : 48000.0;
            for (auto& v : voices)
                v.line.assign ((size_t) std::ceil (0.25 * rate) + 8, 0.0f);
            for (auto& d : direct)
                d.assign ((size_t) std::ceil (0.03 * rate) + 8, 0.0f);
            reset();
        }

        void reset() noexcept override
        {
            for (auto& v : voices)
            {
                std::fill (v.line.begin(), v.line.end(), 0.0f);
                v.write = 0;
                v.t1 = 495.0;
                v.t2 = -1.0;
                v.window = v.drift = 0.0;
                v.last = 0.0f;
                v.z1 = v.z2 = 0.0;
            }
            for (auto& d : direct)
                std::fill (d.begin(), d.end(), 0.0f);
            directWrite[0] = directWrite[1] = 0;
            for (auto& s : shelfState)
                s = {};
            cacheValid = false;
        }

        void process (float* left, float* right, int n, const float* p, double) noexcept override
        {
            if (voices[0].line.empty())
                return;
            static constexpr int cached[6] { 6, 7, 9, 10, 11, 54 };
            bool changed = ! cacheValid;
            for (int i = 0; i < 6; ++i)
                changed = changed || cache[i] != p[cached[i]];
            if (changed)
            {
                for (int i = 0; i < 6; ++i)
                    cache[i] = p[cached[i]];
                cacheValid = true;
                const bool measured = eqLawMeasured (p);
                lowShelf = designShelf (rate, freqHz (p[7]), p[6], false, measured);
                highShelf = designShelf (rate, freqHz (p[10]), p[9], true, measured);
                const double k = std::tan (M_PI * std::min (freqHz (p[11]), 0.45 * rate) / rate);
                const Section hp { 1.0 / (k + 1.0), -1.0 / (k + 1.0), 0.0, (k - 1.0) / (k + 1.0), 0.0 };
                for (auto& v : voices)
                    v.feedback = hp;
            }
            const bool resetWanted = p[53] >= 0.5f;
            if (resetWanted != modResetLatch)
            {
                modResetLatch = resetWanted;
                for (auto& v : voices)
                    v.drift = 0.0;
            }
            float inPeak = 0.0f;
            for (int i = 0; i < n; ++i)
                inPeak = std::max ({ inPeak, std::abs (left[i]), std::abs (right[i]) });

            auto unit = [] (float x) { return std::clamp ((double) x, 0.0, 1.0); };
            const double outGain = std::pow (10.0, (24.0 * unit (p[0]) - 24.0) / 20.0);
            const double directGain = p[1] >= 0.5f ? std::pow (10.0, (48.0 * unit (p[2]) - 48.0) / 20.0) : 0.0;
            const double theta = -(90.0 * unit (p[3]) - 45.0) * M_PI / 180.0;
            const float cr = (float) std::cos (theta), sr = (float) std::sin (theta);
            const bool aligned = p[4] >= 0.5f;
            const double alignOffset = aligned ? 0.0103 * rate : 0.0;
            const double window = rate * (p[12] >= 0.5f ? 0.053333 : 0.013333);
            const double base = alignOffset - window / 2.0;
            struct VoiceSettings
            {
                bool on, octave;
                float panL, panR;
                double feedback, delay, detune, depth, increment;
                int source;
            } vs[4];
            for (int v = 0; v < 4; ++v)
            {
                const float* q = p + 13 + 10 * v;
                const double gain = std::pow (10.0, (48.0 * unit (q[1]) - 48.0) / 20.0);
                const double phi = 90.0 * unit (q[2]) * M_PI / 180.0;
                vs[v] = { q[0] >= 0.5f,
                          q[8] >= 0.5f,
                          (float) (std::cos (phi) * gain),
                          (float) (std::sin (phi) * gain),
                          unit (q[4]),
                          100.0 * unit (q[3]) * 0.001 * rate,
                          200.0 * unit (q[5]) - 100.0,
                          400.0 * unit (q[6]) - 200.0,
                          0.1 * std::pow (4000.0, unit (q[7])) * 0.5 / rate,
                          std::clamp ((int) std::floor (3.0 * unit (q[9])), 0, 2) };
            }

            float outPeak = 0.0f;
            for (int i = 0; i < n; ++i)
            {
                const float l = left[i], r = right[i];
                const float mono = (l + r) / 2.0f;
                double wetL = 0.0, wetR = 0.0;
                for (int v = 0; v < 4; ++v)
                {
                    auto& voice = voices[v];
                    const auto& s = vs[v];
                    const float own = (v % 2 == 0) ? l : r, other = (v % 2 == 0) ? r : l;
                    const float x = s.source == 0 ? own : (s.source == 1 ? mono : (own - other) / 2.0f);
                    const double y = run (voice.feedback, voice.last, voice.z1, voice.z2);
                    voice.line[(size_t) voice.write] = (float) (y * s.feedback + x);
                    voice.write = (voice.write + 1) % (int) voice.line.size();
                    if (! s.on)
                    {
                        voice.last = 0.0f;
                        continue;
                    }
                    voice.drift += s.increment;
                    voice.drift -= std::floor (voice.drift);
                    const double tri = voice.drift < 0.5 ? 4.0 * voice.drift - 1.0 : 3.0 - 4.0 * voice.drift;
                    double ratio = std::pow (2.0, (tri * s.depth + s.detune) / 1200.0);
                    if (s.octave)
                        ratio *= 0.5;
                    const double change = 1.0 - ratio;
                    const LineReader reader { voice.line, voice.write };
                    double out = 0.0;
                    if (aligned && ! s.octave)
                    {
                        auto read = [&] (double t) { return reader.linear (s.delay + 1.0 + t); };
                        if (change >= 0.0)
                        {
                            voice.t1 += change;
                            if (voice.t1 >= 575.7)
                                voice.t1 -= 496.3;
                            voice.t2 = -1.0;
                            const double a = std::max (0.0, std::min ({ (voice.t1 - 79.4) / 1.3, (575.7 - voice.t1) / 1.3, 1.0 }));
                            out = read (voice.t1) * a;
                        }
                        else
                        {
                            voice.t1 += change;
                            if (voice.t1 <= 66.2 && voice.t2 < 0.0)
                                voice.t2 = voice.t1 + 492.2 + change;
                            else if (voice.t2 >= 0.0)
                                voice.t2 += change;
                            if (voice.t1 <= 62.0)
                            {
                                voice.t1 = voice.t2 >= 0.0 ? voice.t2 : voice.t1 + 496.4;
                                voice.t2 = -1.0;
                            }
                            auto fade = [] (double t) { return std::clamp ((558.4 - t) / 0.7, 0.0, 1.0); };
                            out = read (voice.t1) * fade (voice.t1);
                            if (voice.t2 >= 0.0)
                                out += read (voice.t2) * fade (voice.t2);
                        }
                    }
                    else
                    {
                        voice.window += change / window;
                        voice.window -= std::floor (voice.window);
                        for (double h : { 0.0, 0.5 })
                        {
                            double q = voice.window + h;
                            q -= std::floor (q);
                            out += std::sin (M_PI * q) * reader.cubic (q * window + s.delay + 1.0 + base);
                        }
                    }
                    voice.last = (float) out;
                    wetL += voice.last * s.panL;
                    wetR += voice.last * s.panR;
                }
                if (p[5] >= 0.5f)
                {
                    wetL = run (lowShelf, wetL, shelfState[0].z1, shelfState[0].z2);
                    wetR = run (lowShelf, wetR, shelfState[1].z1, shelfState[1].z2);
                }
                if (p[8] >= 0.5f)
                {
                    wetL = run (highShelf, wetL, shelfState[2].z1, shelfState[2].z2);
                    wetR = run (highShelf, wetR, shelfState[3].z1, shelfState[3].z2);
                }
                const float wl = (float) wetL, wr = (float) wetR;
                float dl = l, dr = r;
                for (int c = 0; c < 2; ++c)
                {
                    direct[c][(size_t) directWrite[c]] = c == 0 ? l : r;
                    directWrite[c] = (directWrite[c] + 1) % (int) direct[c].size();
                }
                if (aligned)
                {
                    const double d = std::min ((double) direct[0].size() - 4.0, 321.0);
                    dl = (float) LineReader { direct[0], directWrite[0] }.cubic (d);
                    dr = (float) LineReader { direct[1], directWrite[1] }.cubic (d);
                }
                left[i] = (float) (((cr * dl + sr * dr) * directGain + wl) * outGain);
                right[i] = (float) ((wr + (cr * dr - sr * dl) * directGain) * outGain);
                outPeak = std::max ({ outPeak, std::abs (left[i]), std::abs (right[i]) });
            }
            readouts[0] = std::min (inPeak, 1.0f);
            readouts[1] = std::min (outPeak, 1.0f);
        }

        float readout (int index) const noexcept override { return index == 2 ? readouts[0] : (index == 3 ? readouts[1] : 0.0f); }

    private:
        struct ShelfState
        {
            double z1 = 0.0, z2 = 0.0;
        };
        double rate = 48000.0;
        Voice voices[4];
        std::vector<float> direct[2];
        int directWrite[2] {};
        Section lowShelf, highShelf;
        ShelfState shelfState[4];
        bool cacheValid = false, modResetLatch = false;
        float cache[6] {};
        float readouts[2] {};
    };
} // namespace

double shelfResponseDb (double f, double shelfHz, double gainDb, bool high, bool measured) noexcept
{
    const double bigF = std::tan (M_PI * std::min (f, 23520.0) / 48000.0);
    const double g = std::pow (10.0, gainDb / 20.0);
    if (measured)
    {
        const double m = std::sqrt (g);
        const double s = high ? 1.557 * shelfHz : shelfHz / 1.5605;
        const double k = std::tan (M_PI * std::min (s, 23520.0) / 48000.0);
        const double r = high ? bigF / (k / m) : bigF / (m * k);
        const double u = high ? 0.0 : 20.0 * std::log10 (m);
        return 2.0 * (10.0 * std::log10 ((r * r + 1.0) / ((bigF / k) * (bigF / k) + 1.0)) + u);
    }
    const auto corners = olderCorners (shelfHz, g, high);
    const double kz = std::tan (M_PI * std::min (corners.zero, 23520.0) / 48000.0);
    const double kp = std::tan (M_PI * std::min (corners.pole, 23520.0) / 48000.0);
    return 10.0 * std::log10 (((bigF / kz) * (bigF / kz) + 1.0) / ((bigF / kp) * (bigF / kp) + 1.0)) + (high ? 0.0 : 20.0 * std::log10 (g));
}

std::unique_ptr<Effect> createDoubler() { return std::make_unique<Gemini>(); }
} // namespace kelv::voicetools::gemini
