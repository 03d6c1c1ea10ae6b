// The factory time and volume envelopes of a new Zivez Uziv.

#include "fx/classic5/GozoBeatEnvelope.h"

#include <cmath>
#include <functional>

namespace kelv::gozobeat
{
namespace
{
using List = std::vector<EditPoint>;
constexpr double pi = 3.141592653589793;

EditPoint H (double x, double v) { return { x, (float) v, 0.0f, holdPoint }; }
EditPoint S (double x, double v, double t) { return { x, (float) v, (float) t, singleCurve }; }

/** The points after a first point of value `first`. */
List from (double first, std::initializer_list<EditPoint> rest)
{
    List l { H (0.0, first) };
    l.insert (l.end(), rest);
    return l;
}

/** Appends the points that make(k) gives for k = a..b. */
List& add (List& l, int a, int b, const std::function<std::vector<EditPoint> (int)>& make)
{
    for (int k = a; k <= b; ++k)
        for (const auto& p : make (k))
            l.push_back (p);
    return l;
}

List series (double first, int a, int b, const std::function<std::vector<EditPoint> (int)>& make, std::initializer_list<EditPoint> tail = {})
{
    auto l = from (first, {});
    add (l, a, b, make);
    l.insert (l.end(), tail);
    return l;
}

/** H(k/div, 0 for odd k, 1 for even k) for k = 1..count. */
List gate (double div, int count)
{
    return series (1.0, 1, count, [=] (int k) { return List { H (k / div, (k & 1) ? 0.0 : 1.0) }; });
}

List bits (const char* p)
{
    return series (1.0, 1, 16, [=] (int k) { return List { H (k / 4.0, p[k % 16] == '1' ? 1.0 : 0.0) }; });
}

/** A rise to 1 at `rise` into each period, then a drop back to `floor` at the period's end. */
List pump (double floor, double period, int count, double rise, double tension)
{
    return series (floor, 0, count - 1, [=] (int j) { return List { S (j * period + rise, 1.0, tension), H (j * period + period, floor) }; });
}

struct Named
{
    const char* name;
    std::function<List()> points;
};

std::vector<Named> timeSlots()
{
    return {
        { "Repeat 1/2 beat", [] { return repeatPoints (1.0, 0.5); } },
        { "Repeat 1/4 beat", [] { return repeatPoints (0.5, 0.25); } },
        { "Stutter 1/8", [] { return repeatPoints (1.0, 0.125); } },
        { "Stutter 1/16", [] { return repeatPoints (0.5, 0.0625); } },
        { "Stutter triplet", [] { return repeatPoints (1.0, 1.0 / 3.0); } },
        { "Build-up roll",
          [] {
              auto l = from (1.0, { H (2.25, 0.96875), H (2.5, 0.9375), H (2.75, 0.90625), H (3, 1) });
              add (l, 1, 15, [] (int k) { return List { H (3.0 + k / 16.0, 1.0 - k / 128.0) }; });
              l.push_back (H (4, 1));
              return l;
          } },
        { "Half speed", [] { return from (1.0, { S (4, 0.75, 0) }); } },
        { "Half speed 2 beats", [] { return from (1.0, { S (2, 0.875, 0), H (2, 1), S (4, 0.875, 0) }); } },
        { "Tape stop", [] { return series (1.0, 1, 16, [] (int k) { return List { S (k / 4.0, 1.0 - (k / 4.0) * (k / 4.0) / 64.0, 0) }; }); } },
        { "Tape stop last beat",
          [] {
              auto l = from (1.0, { H (3, 1) });
              return add (l, 1, 8, [] (int k) { return List { S (3.0 + k / 8.0, 1.0 - (k / 8.0) * (k / 8.0) / 16.0, 0) }; });
          } },
        { "Reverse beats", [] { return series (1.0, 1, 4, [] (int j) { return List { S (j, 0.75, 0), H (j, 1) }; }); } },
        { "Reverse 2 beats", [] { return from (1.0, { S (2, 0.5, 0), H (2, 1), S (4, 0.5, 0), H (4, 1) }); } },
        { "Reverse last beat", [] { return from (1.0, { H (3, 1), S (4, 0.75, 0), H (4, 1) }); } },
        { "Scratch", [] { return series (1.0, 0, 3, [] (int k) { return List { S (k + 0.5, 0.875, 0.25), S (k + 1.0, 1, -0.25) }; }); } },
        { "Echo beat 1", [] { return from (1.0, { H (1, 0.875), H (2, 1), H (4, 1) }); } },
        { "Repeat half bar", [] { return from (1.0, { H (2, 0.75), H (4, 1) }); } },
        { "Repeat 1 beat", [] { return from (1.0, { H (1, 0.875), H (2, 0.75), H (3, 0.625), H (4, 1) }); } },
        { "Vinyl brake",
          [] {
              auto l = from (1.0, { H (2, 1) });
              return add (l, 1, 16, [] (int k) { return List { S (2.0 + k / 8.0, 1.0 - (k / 8.0) * (k / 8.0) / 32.0, 0) }; });
          } },
        { "Spin back", [] { return from (1.0, { H (3, 1), S (4, 0.5, 0.2), H (4, 1) }); } },
        { "Tape start",
          [] {
              return series (
                  1.0, 1, 8, [] (int k)
                  {
                      const double t = k / 8.0;
                      return List { S (k / 8.0, 1.0 - (t - t * t / 2.0) / 8.0, 0) };
                  },
                  { H (4, 1) });
          } },
        { "Repeat 3-3-2", [] { return from (1.0, { H (1.5, 0.8125), H (3, 0.625), H (4, 1) }); } },
        { "Lo-fi wobble",
          [] { return series (1.0, 1, 32, [] (int k) { return List { S (k / 8.0, 1.0 - 0.001875 * (1.0 - std::cos (pi * k / 8.0)), 0) }; }); } },
        { "Stutter into reverse",
          [] {
              return series (1.0, 1, 7, [] (int k) { return List { H (2.0 + k / 8.0, 1.0 - k / 64.0) }; }, { H (3, 1), S (4, 0.75, 0), H (4, 1) });
          } },
        { "Triplet roll",
          [] {
              auto l = from (1.0, { H (3, 1) });
              add (l, 1, 11, [] (int k) { return List { H (3.0 + k / 12.0, 1.0 - k / 96.0) }; });
              l.push_back (H (4, 1));
              return l;
          } },
        { "Half speed last beat", [] { return from (1.0, { H (3, 1), S (4, 0.9375, 0), H (4, 1) }); } },
    };
}

std::vector<Named> volumeSlots()
{
    return {
        { "Gate 1 beat", [] { return gate (2.0, 8); } },
        { "Gate 1/2 beat", [] { return gate (4.0, 16); } },
        { "Gate 1/4 beat", [] { return gate (8.0, 32); } },
        { "Gate 1/8 beat", [] { return gate (16.0, 64); } },
        { "Gate triplet", [] { return gate (6.0, 24); } },
        { "Off-beat", [] { return series (0.0, 1, 8, [] (int k) { return List { H (k / 2.0, (k & 1) ? 1.0 : 0.0) }; }); } },
        { "Swing gate", [] { return series (1.0, 0, 3, [] (int j) { return List { H (j + 2.0 / 3.0, 0), H (j + 1.0, 1) }; }); } },
        { "Dotted gate", [] { return series (1.0, 1, 12, [] (int k) { return List { H (0.375 * k, (k & 1) ? 0.0 : 1.0) }; }); } },
        { "Pump", [] { return pump (0.0, 1.0, 4, 0.75, 0.35); } },
        { "Pump 1/2 beat", [] { return pump (0.0, 0.5, 8, 0.375, 0.35); } },
        { "Trance gate A", [] { return bits ("1101101101101011"); } },
        { "Trance gate B", [] { return bits ("1011011010110110"); } },
        { "Trance gate C", [] { return bits ("1110111011101010"); } },
        { "Fade in", [] { return from (0.0, { S (4, 1, -0.3), H (4, 0) }); } },
        { "Fade out", [] { return from (1.0, { S (4, 0, 0.3), H (4, 1) }); } },
        { "Dip and back", [] { return from (1.0, { S (2, 0, 0), S (4, 1, 0) }); } },
        { "Tremolo", [] { return series (1.0, 1, 16, [] (int k) { return List { (k & 1) ? S (k / 4.0, 0.35, 0.4) : S (k / 4.0, 1, -0.4) }; }); } },
        { "Tremolo fast", [] { return series (1.0, 0, 15, [] (int k) { return List { S (k / 4.0 + 0.125, 0.35, 0.4), S (k / 4.0 + 0.25, 1, -0.4) }; }); } },
        { "Build-up gate",
          [] {
              return series (1.0, 0, 3, [] (int j)
                             {
                                 List l;
                                 const double g = std::ldexp (1.0, -(j + 1));
                                 for (double s = j; s < j + 1.0 - 1e-9; s += g)
                                 {
                                     l.push_back (H (s + g / 2.0, 0));
                                     l.push_back (H (s + g, 1));
                                 }
                                 return l;
                             });
          } },
        { "Stutter first beat", [] { return series (1.0, 1, 8, [] (int k) { return List { H (k / 8.0, (k & 1) ? 0.0 : 1.0) }; }, { H (4, 1) }); } },
        { "Mute last 2 beats", [] { return from (1.0, { H (2, 0), H (4, 1) }); } },
        { "Mute", [] { return from (0.0, { H (4, 0) }); } },
        { "Sidechain hard", [] { return pump (0.0, 1.0, 4, 0.3, 0.45); } },
        { "Sidechain soft", [] { return pump (0.3, 1.0, 4, 0.7, 0.3); } },
        { "Sidechain 1/2 beat", [] { return pump (0.0, 0.5, 8, 0.2, 0.45); } },
        { "Gate 3-3-2", [] { return bits ("1101101011011010"); } },
        { "Reverse swell", [] { return series (0.05, 1, 4, [] (int j) { return List { S (j, 1, -0.45), H (j, 0.05) }; }); } },
        { "Half-bar swell", [] { return from (0.0, { S (2, 1, -0.4), H (2, 0), S (4, 1, -0.4), H (4, 0) }); } },
        { "Mute last beat", [] { return from (1.0, { H (3, 0), H (4, 1) }); } },
        { "Stutter gate 1/16", [] { return series (1.0, 0, 63, [] (int k) { return List { H (k / 16.0 + 1.0 / 32.0, 0), H (k / 16.0 + 1.0 / 16.0, 1) }; }); } },
    };
}
} // namespace

void addHoldPoint (std::vector<EditPoint>& list, double x, float v) { list.push_back ({ x, v, 0.0f, holdPoint }); }

void addCurvePoint (std::vector<EditPoint>& list, double x, float v, float t) { list.push_back ({ x, v, t, singleCurve }); }

std::vector<EditPoint> repeatPoints (double a, double b)
{
    auto l = from (1.0, {});
    if (! (a > 0.0) || ! (b > 0.0))
        return l;
    for (double s = 0.0; s < 3.999999999; s += a)
    {
        for (double u = b; u < a - 1e-9; u += b)
            addHoldPoint (l, s + u, (float) (1.0 - u / 8.0));
        addHoldPoint (l, s + a, 1.0f);
    }
    return l;
}

void factoryState (State& state)
{
    initState (state);
    const auto times = timeSlots();
    for (size_t i = 0; i < times.size(); ++i)
    {
        auto& slot = state.slots[1 + i];
        slot.setPoints (times[i].points());
        slot.name = times[i].name;
    }
    const auto volumes = volumeSlots();
    for (size_t i = 0; i < volumes.size(); ++i)
    {
        auto& slot = state.slots[(size_t) slotsPerGroup + 1 + i];
        slot.setPoints (volumes[i].points());
        slot.name = volumes[i].name;
    }
}
} // namespace kelv::gozobeat
