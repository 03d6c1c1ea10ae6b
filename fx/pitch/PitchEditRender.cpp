#include "fx/pitch/PitchEditRender.h"

#include "engine/samples/SampleData.h"
#include "fx/pitch/PitchDetector.h"

#include <algorithm>
#include <cmath>

namespace kelv::tonovofx
{
namespace
{
constexpr int trackHop = 128;
constexpr double glideStartShare = 0.0435;
constexpr double pi = 3.14159265358979323846;

bool offsetsDiffer (double a, double b) noexcept { return std::abs (a - b) > std::max (std::abs (a), 1.0) * 1e-6; }

struct RenderContext
{
    std::int64_t len = 0;
    double rate = 44100.0;
    int unvoicedHop = 128;
    std::vector<const float*> source; // one per channel
    std::vector<pitch::PitchFrame> track;
    std::vector<PitchMark> marks;
    std::vector<std::vector<float>> out;

    const pitch::PitchFrame* frameAt (double position) const noexcept
    {
        if (track.empty())
            return nullptr;
        const auto index = std::min ((std::int64_t) std::max (0.0, std::round (position / trackHop)), (std::int64_t) track.size() - 1);
        return &track[(size_t) index];
    }
    bool voicedAt (double position) const noexcept
    {
        const auto* f = frameAt (position);
        return f != nullptr && f->frequency > 0.0;
    }
    float dry (int channel, const Note& n, std::int64_t p) const noexcept
    {
        const auto k = n.origStart - n.start + p;
        return k >= 0 && k < len ? source[(size_t) channel][k] : 0.0f;
    }
};

std::vector<PitchMark> placeMarks (const RenderContext& c, const std::vector<float>& mono)
{
    std::vector<float> low ((size_t) c.len);
    const double a = std::exp (-2.0 * pi * 900.0 / c.rate);
    double y = 0.0;
    for (std::int64_t n = 0; n < c.len; ++n)
    {
        y += (1.0 - a) * (mono[(size_t) n] - y);
        low[(size_t) n] = (float) y;
    }
    std::vector<PitchMark> marks;
    marks.reserve ((size_t) (c.len / 32 + 16));
    double p = 0.0;
    while (p < (double) c.len)
    {
        const auto* frame = c.frameAt (p);
        const double f0 = frame != nullptr ? frame->frequency : 0.0;
        if (f0 > 0.0)
        {
            const double t = c.rate / f0;
            const auto lo = (std::int64_t) std::max (0.0, std::ceil (p - t / 4.0));
            const auto hi = std::min (c.len - 1, (std::int64_t) std::floor (p + t / 4.0));
            auto best = std::clamp ((std::int64_t) std::llround (p), (std::int64_t) 0, c.len - 1);
            const auto score = [&] (std::int64_t k) { return low[(size_t) k] - (float) (1e-4 * (double) std::abs ((double) k - p) / t); };
            for (auto k = lo; k <= hi; ++k)
                if (score (k) > score (best))
                    best = k;
            if (! marks.empty() && marks.back().position >= (double) best)
                best = (std::int64_t) std::ceil (marks.back().position + 1.0);
            marks.push_back ({ (double) best, t, pitch::frequencyToNote (f0, 440.0), true });
            p = (double) best + t;
        }
        else
        {
            marks.push_back ({ p, (double) c.unvoicedHop, 0.0, false });
            p += c.unvoicedHop;
        }
    }
    return marks;
}

double meanPitch (const RenderContext& c, const Note& n)
{
    const auto frames = (std::int64_t) c.track.size();
    const auto first = std::max ((std::int64_t) 0, n.origStart / trackHop);
    const auto end = std::min (n.origEnd / trackHop + 1, frames);
    double sum = 0.0;
    int count = 0;
    for (auto k = first; k < end; ++k)
        if (const double f = c.track[(size_t) k].frequency; f > 0.0)
        {
            sum += pitch::frequencyToNote (f, 440.0);
            ++count;
        }
    return count > 0 ? sum / count : n.pitch;
}

float cubicAt (const float* s, std::int64_t len, double x) noexcept
{
    if (! (x >= 1.0 && x < (double) len))
        return 0.0f;
    const auto j = (std::int64_t) std::floor (x);
    if (! (1 <= j && j + 2 < len))
        return 0.0f;
    const float u = (float) (x - (double) j);
    const float y0 = s[j - 1], y1 = s[j], y2 = s[j + 1], y3 = s[j + 2];
    const float c1 = 0.5f * (y2 - y0);
    const float c2 = y0 - 2.5f * y1 + 2.0f * y2 - 0.5f * y3;
    const float c3 = 0.5f * (y3 - y0) + 1.5f * (y1 - y2);
    return ((c3 * u + c2) * u + c1) * u + y1;
}

/** The model can be rendered within sane bounds: every value that places grains finite and no note
    reaching further out than a generous span past the source. A model from hostile state bytes could otherwise ask
    for an output of any length. */
bool renderable (const EditModel& model, std::int64_t len, double rate)
{
    const auto limit = (double) len * 16.0 + rate * 600.0;
    if (! std::isfinite (model.formant))
        return false;
    for (const auto& n : model.notes)
    {
        // the values that place grains; gains only scale the output, whose non-finite samples become 0
        for (const double v : { n.pitch, n.pitchOffset, n.stretch, n.formant, n.variation, n.transitionIn, n.transitionOut,
                                n.vibratoPeriod, n.vibratoStart, n.vibratoEnd, n.rampIn, n.rampOut })
            if (! std::isfinite (v))
                return false;
        for (const auto position : { n.start, n.end, n.origStart, n.origEnd })
            if (std::abs ((double) position) > limit)
                return false;
        if (std::abs (n.stretch) > 1.0e6)
            return false;
    }
    return true;
}

struct Neighbours
{
    bool glideIn = false, glideOut = false;
    double previousOffset = 0.0, nextOffset = 0.0;
};

Neighbours neighboursOf (const RenderContext& c, const EditModel& model, size_t i)
{
    const auto& n = model.notes[i];
    Neighbours g;
    if (i > 0)
    {
        const auto& prev = model.notes[i - 1];
        g.previousOffset = prev.pitchOffset;
        g.glideIn = prev.end == n.start && c.voicedAt ((double) n.origStart) && offsetsDiffer (n.pitchOffset, prev.pitchOffset)
                    && n.transitionIn > 0.0;
    }
    if (i + 1 < model.notes.size())
    {
        const auto& next = model.notes[i + 1];
        g.nextOffset = next.pitchOffset;
        g.glideOut = n.end == next.start && c.voicedAt ((double) next.origStart) && offsetsDiffer (n.pitchOffset, next.pitchOffset);
    }
    return g;
}

void renderSegment (RenderContext& c, const EditModel& model, const Note& n, const Neighbours& g, double mean, std::int64_t a,
                    std::int64_t b, std::int64_t S, std::int64_t E, std::vector<std::vector<float>>& work)
{
    const auto m = (std::int64_t) std::ceil (c.rate / 30.0) + 4;
    const auto first = S - m, last = E + m - 1;
    const auto channels = c.source.size();
    for (auto& w : work)
        w.assign ((size_t) (last - first + 1), 0.0f);
    const double formant = std::clamp (n.formant * model.formant, 0.25, 4.0);
    const double shrink = std::max (formant, 1.0);
    const auto& marks = c.marks;

    double W = (double) first;
    while (W < (double) (E + m))
    {
        const double Y = (W - (double) n.start) * n.stretch + (double) n.origStart;
        double r = c.unvoicedHop, step = c.unvoicedHop, gRate = 1.0, centre = Y;
        if (! marks.empty())
        {
            auto it = std::lower_bound (marks.begin(), marks.end(), Y, [] (const PitchMark& mk, double y) { return mk.position < y; });
            if (it == marks.end())
                --it;
            else if (it != marks.begin() && std::abs (std::prev (it)->position - Y) < std::abs (it->position - Y))
                --it;
            if (it->voiced)
            {
                double h = n.pitchOffset;
                const double rel = W - (double) n.start;
                if (g.glideIn && (double) n.start <= W && W < (double) n.start + n.transitionIn)
                {
                    const double base = g.previousOffset + glideStartShare * (n.pitchOffset - g.previousOffset);
                    h = base + rel * (n.pitchOffset - base) / n.transitionIn;
                }
                if (g.glideOut && (double) n.end - 0.5 * n.transitionOut <= W && W < (double) n.end)
                    h = n.pitchOffset + glideStartShare * (g.nextOffset - n.pitchOffset);
                if (n.rampIn != 0.0 && n.transitionIn > 0.0 && (double) n.start <= W && W < (double) n.start + n.transitionIn)
                    h += n.rampIn * (1.0 - rel / n.transitionIn);
                if (n.rampOut != 0.0 && n.transitionOut > 0.0 && (double) n.end - n.transitionOut <= W && W < (double) n.end)
                    h += n.rampOut * (1.0 - ((double) n.end - W) / n.transitionOut);
                if (n.vibratoPeriod > 0.0 && n.end > n.start)
                {
                    const double t = std::clamp (rel / (double) (n.end - n.start), 0.0, 1.0);
                    h += std::sin (2.0 * pi * rel / (n.vibratoPeriod * c.rate)) * (n.vibratoStart + (n.vibratoEnd - n.vibratoStart) * t);
                }
                const double shift = std::clamp ((it->pitch - mean) * (n.variation - 1.0) + h, -36.0, 36.0);
                const double ratio = std::exp2 (shift / 12.0);
                double e = it->period;
                if (auto next = std::next (it); next != marks.end() && next->voiced)
                    e = std::clamp (next->position - it->position, 0.5 * e, 2.0 * e);
                r = std::min (1.5, 1.0 / ratio) * e / shrink;
                step = e / ratio;
                gRate = formant;
                centre = it->position;
            }
        }
        const auto lo = std::max ((std::int64_t) std::ceil (W - r), first);
        const auto hi = std::min ((std::int64_t) std::floor (W + r), last);
        for (auto l = lo; l <= hi; ++l)
        {
            const double t = ((double) l - W) / r;
            if (std::abs (t) >= 1.0)
                continue;
            const float weight = (float) (0.5 + 0.5 * std::cos (pi * t));
            const double x = ((double) l - W) * gRate + centre;
            for (size_t ch = 0; ch < channels; ++ch)
                work[ch][(size_t) (l - first)] += cubicAt (c.source[ch], c.len, x) * weight;
        }
        W += step;
    }

    const double peak = std::max (std::abs (n.vibratoStart), std::abs (n.vibratoEnd));
    for (auto p = S; p < E; ++p)
    {
        const double rel = (double) (p - n.start);
        double gain = n.volume;
        if (n.fadeInLength > 0.0 && rel < n.fadeInLength)
            gain *= n.fadeInGain + (1.0 - n.fadeInGain) * rel / n.fadeInLength;
        if (n.fadeOutLength > 0.0 && (double) (n.end - p) < n.fadeOutLength)
            gain *= n.fadeOutGain + (1.0 - n.fadeOutGain) * (double) (n.end - p) / n.fadeOutLength;
        if (n.tremolo != 0.0 && peak > 0.0 && n.vibratoPeriod > 0.0)
        {
            const double t = std::clamp (rel / (double) std::max (n.end - n.start, (std::int64_t) 1), 0.0, 1.0);
            gain *= 1.0 + n.tremolo * ((n.vibratoStart + (n.vibratoEnd - n.vibratoStart) * t) / peak) * std::sin (2.0 * pi * rel / (n.vibratoPeriod * c.rate));
        }
        for (size_t ch = 0; ch < channels; ++ch)
        {
            const float v = work[ch][(size_t) (p - first)] * (float) gain;
            c.out[ch][(size_t) p] = std::isfinite (v) ? v : 0.0f;
        }
    }

    if (E - S < 2)
        return;
    const auto fade = std::min ((std::int64_t) 64, (E - S) / 2);
    const bool atStart = S > a || S == n.start, atEnd = E < b;
    for (std::int64_t j = 0; j < fade; ++j)
    {
        const float w = (float) (0.5 - 0.5 * std::cos ((double) (j + 1) * pi / (double) (fade + 1)));
        for (size_t ch = 0; ch < channels; ++ch)
        {
            auto& o = c.out[ch];
            const auto blend = [&] (std::int64_t p)
            {
                const float d = c.dry ((int) ch, n, p);
                o[(size_t) p] = d + (o[(size_t) p] - d) * w;
            };
            if (atStart)
                blend (S + j);
            if (atEnd)
                blend (E - 1 - j);
        }
    }
}
} // namespace

std::shared_ptr<SampleData> renderPitchEdit (const SampleData& sourceSample, const EditModel& model)
{
    RenderContext c;
    c.len = sourceSample.frames();
    if (c.len <= 0 || model.timeWarp || model.notes.empty()
        || std::none_of (model.notes.begin(), model.notes.end(), [&] (const Note& n) { return noteIsEdited (n, model.formant); }))
        return {};

    const bool stereo = sourceSample.isStereo();
    std::vector<std::vector<float>> copies;
    copies.emplace_back (sourceSample.channelData (0), sourceSample.channelData (0) + c.len);
    if (stereo)
        copies.emplace_back (sourceSample.channelData (1), sourceSample.channelData (1) + c.len);
    for (auto& ch : copies)
        c.source.push_back (ch.data());
    std::vector<float> mono = copies[0];
    if (stereo)
        for (std::int64_t n = 0; n < c.len; ++n)
            mono[(size_t) n] = (copies[0][(size_t) n] + copies[1][(size_t) n]) * 0.5f;

    c.rate = sourceSample.sampleRate > 0.0 ? sourceSample.sampleRate : 44100.0;
    if (! renderable (model, c.len, c.rate))
        return {};
    c.unvoicedHop = std::max (16, (int) std::lround (128.0 * c.rate / 44100.0));
    c.track = pitch::detectPitchTrack (mono.data(), (int) c.len, c.rate, trackHop, 60.0, 1000.0, 0.15f);
    c.marks = placeMarks (c, mono);

    std::int64_t outLength = c.len;
    for (const auto& n : model.notes)
        outLength = std::max (outLength, n.end);
    c.out.assign (copies.size(), std::vector<float> ((size_t) outLength, 0.0f));

    std::vector<std::vector<float>> work (copies.size());
    std::int64_t covered = 0;
    for (size_t i = 0; i < model.notes.size(); ++i)
    {
        const auto& n = model.notes[i];
        const auto a = std::max (n.start, covered);
        const auto b = std::max (n.end, a);
        covered = std::max (covered, n.end);
        if (a >= b || ! n.on)
            continue;
        for (size_t ch = 0; ch < copies.size(); ++ch)
            for (auto p = a; p < b; ++p)
                c.out[ch][(size_t) p] = c.dry ((int) ch, n, p);

        const auto g = neighboursOf (c, model, i);
        std::vector<std::pair<std::int64_t, std::int64_t>> segments;
        if (noteIsEdited (n, model.formant))
            segments.emplace_back (a, b);
        else
        {
            if (g.glideIn)
                segments.emplace_back (a, std::min (a + (std::int64_t) std::ceil (n.transitionIn), b));
            if (g.glideOut)
            {
                const auto s = std::max (a, (std::int64_t) std::floor ((double) n.end - 0.5 * n.transitionOut));
                if (segments.empty() || s > segments.back().second)
                    segments.emplace_back (s, b);
                else
                    segments.back().second = b;
            }
        }
        if (segments.empty())
            continue;
        const double mean = meanPitch (c, n);
        for (const auto& [S, E] : segments)
            if (E > S)
                renderSegment (c, model, n, g, mean, a, b, S, E, work);
    }

    auto result = std::make_shared<SampleData>();
    result->sampleRate = c.rate;
    result->left = std::move (c.out[0]);
    if (stereo)
        result->right = std::move (c.out[1]);
    return result;
}
} // namespace kelv::tonovofx
