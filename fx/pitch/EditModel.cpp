#include "fx/pitch/EditModel.h"

#include <algorithm>
#include <cmath>

namespace kelv::tonovofx
{
namespace
{
bool off (double value, double neutral) noexcept { return ! (std::abs (value - neutral) <= 1e-6); }

double roundAway (double x) noexcept
{
    return std::round (x);
}

/** The addressed notes: every note for an empty list, else the valid indexes. */
template <typename Fn>
void forNotes (std::vector<Note>& notes, const std::vector<int>& indexes, Fn&& fn)
{
    if (indexes.empty())
    {
        for (auto& n : notes)
            fn (n);
        return;
    }
    for (const int i : indexes)
        if (i >= 0 && i < (int) notes.size())
            fn (notes[(size_t) i]);
}
} // namespace

void EditModel::refresh()
{
    noteCount = (std::int32_t) notes.size();
    edited = std::any_of (notes.begin(), notes.end(), [this] (const Note& n) { return noteIsEdited (n, formant); });
}

bool EditModel::splitNote (int index, std::int64_t b, PitchOfRange pitchOf, void* context)
{
    if (index < 0 || index >= (int) notes.size())
        return false;
    auto& first = notes[(size_t) index];
    if (! (first.start < b && b < first.end))
        return false;
    std::int64_t split = first.origStart + (std::int64_t) std::llround ((double) (b - first.start) * first.stretch);
    split = split <= first.origStart ? first.origStart + 1 : std::min (split, first.origEnd - 1);
    if (! (first.origStart < split && split < first.origEnd))
        return false;
    Note second = first;
    second.start = b;
    second.origStart = split;
    second.rampIn = 0.0;
    first.end = b;
    first.origEnd = split;
    first.rampOut = 0.0;
    if (pitchOf != nullptr)
    {
        if (const double p = pitchOf (context, first.origStart, split); p > 0.0)
            first.pitch = p;
        if (const double p = pitchOf (context, split, second.origEnd); p > 0.0)
            second.pitch = p;
    }
    notes.insert (notes.begin() + index + 1, second);
    refresh();
    return true;
}

bool EditModel::glueNote (int index)
{
    if (index <= 0 || index >= (int) notes.size())
        return false;
    auto& earlier = notes[(size_t) index - 1];
    const auto& later = notes[(size_t) index];
    if (earlier.end != later.start || earlier.origEnd != later.origStart
        || std::abs (earlier.stretch - later.stretch) > std::max (std::abs (later.stretch), 1.0) * 1e-6)
        return false;
    if (earlier.pitch > 0.0 && later.pitch > 0.0)
    {
        const double a = (double) (earlier.origEnd - earlier.origStart), b = (double) (later.origEnd - earlier.origEnd);
        if (a + b > 0.0)
            earlier.pitch = (earlier.pitch * a + later.pitch * b) / (a + b);
    }
    earlier.end = later.end;
    earlier.origEnd = later.origEnd;
    earlier.rampOut = later.rampOut;
    earlier.transitionOut = later.transitionOut;
    earlier.baseTransitionOut = later.baseTransitionOut;
    notes.erase (notes.begin() + index);
    refresh();
    return true;
}

bool EditModel::setCenter (double amount, const std::vector<int>& indexes)
{
    const double x = std::clamp (amount, 0.0, 1.0);
    forNotes (notes, indexes, [x] (Note& n) {
        if (n.pitch <= 0.0)
            return;
        const double t = roundAway (n.pitch + n.pitchOffset), r = roundAway (n.pitch);
        n.pitchOffset = (t - n.pitch) + (n.pitch - r) * (1.0 - x);
    });
    if (indexes.empty())
        center = x;
    refresh();
    return edited;
}

bool EditModel::setVariation (double amount, const std::vector<int>& indexes)
{
    const double x = std::clamp (amount, 0.0, 1.0);
    forNotes (notes, indexes, [x] (Note& n) { n.variation = x; });
    if (indexes.empty())
        variation = x;
    refresh();
    return edited;
}

bool EditModel::setTransition (double amount, const std::vector<int>& indexes)
{
    const double x = std::clamp (amount, 0.0, 2.0);
    forNotes (notes, indexes, [x] (Note& n) {
        n.transitionIn = n.baseTransitionIn * x;
        n.transitionOut = n.baseTransitionOut * x;
    });
    if (indexes.empty())
        transition = x;
    refresh();
    return edited;
}

double nearestScalePitch (double p, int root, std::uint32_t scaleMask)
{
    std::uint32_t mask = scaleMask & 0xFFFu;
    if (mask == 0)
        mask = 0xFFFu;
    double answer = roundAway (p), best = 1e9;
    const double base = std::floor (p);
    for (int c = -12; c <= 12; ++c)
    {
        const double candidate = base + c;
        const int interval = (((int) candidate - root) % 12 + 12) % 12;
        if (((mask >> interval) & 1u) != 0 && std::abs (candidate - p) < best - 1e-9)
        {
            answer = candidate;
            best = std::abs (candidate - p);
        }
    }
    return answer;
}

bool EditModel::snapToScale (int root, std::uint32_t scaleMask, const std::vector<int>& indexes)
{
    forNotes (notes, indexes, [root, scaleMask] (Note& n) {
        if (n.pitch > 0.0)
            n.pitchOffset = nearestScalePitch (n.pitch + n.pitchOffset, root, scaleMask) - n.pitch;
    });
    refresh();
    return edited;
}

std::vector<ScoreEvent> EditModel::scoreEvents (double unit) const
{
    std::vector<ScoreEvent> events;
    if (unit <= 0.0)
        return events;
    for (const auto& n : notes)
        if (n.on && n.pitch > 0.0 && n.end > n.start)
            events.push_back ({ (double) n.start / unit, (double) (n.end - n.start) / unit,
                                std::clamp ((std::int32_t) std::lround (n.pitch + n.pitchOffset), 0, 127),
                                (float) std::clamp (n.volume * 0.78, 0.0, 1.0) });
    return events;
}

std::int64_t snapToGrid (std::int64_t position, double rate, double bpm, std::int32_t divisions)
{
    if (bpm <= 0.0 || rate <= 0.0 || divisions < 1)
        return position;
    const double step = rate * 60.0 / bpm / divisions;
    return std::llround (roundAway ((double) position / step) * step);
}

bool noteIsEdited (const Note& n, double formantFactor) noexcept
{
    return off (n.pitchOffset, 0.0) || off (n.variation, 1.0) || off (n.stretch, 1.0) || n.start != n.origStart || off (n.volume, 1.0)
           || off (n.formant * formantFactor, 1.0) || ! n.on || n.vibratoPeriod > 0.0 || off (n.tremolo, 0.0) || off (n.fadeInGain, 1.0)
           || off (n.fadeOutGain, 1.0) || off (n.rampIn, 0.0) || off (n.rampOut, 0.0);
}

bool anyModelEdited (const std::vector<EditModel>& models) noexcept
{
    return std::any_of (models.begin(), models.end(), [] (const EditModel& m) { return m.edited; });
}
} // namespace kelv::tonovofx
