// Automation and performance recording: moved controls and pitch bends become automation clips
// (song mode) or pattern event lanes (pattern mode), launched clips go into the arrangement while
// the song records (message thread).
#include "engine/AudioEngine.h"

#include <algorithm>

namespace kelv
{
namespace
{
constexpr double touchHoldMs = 350.0;
constexpr int commitEveryTicks = 6;
constexpr int pitchBendParam = 4240;
} // namespace

ControlLane& AudioEngine::laneFor (const AutomationTarget& target)
{
    for (auto& lane : automationLanes)
        if (lane.target == target)
            return lane;
    ControlLane lane;
    lane.target = target;
    lane.name = targetNamer ? targetNamer (target) : std::string();
    if (lane.name.empty())
        lane.name = "Automation";
    automationLanes.push_back (lane);
    return automationLanes.back();
}

void AudioEngine::recordPitchBends()
{
    const double now = juce::Time::getMillisecondCounterHiRes();
    for (PitchBendPoint b; pitchBends.pop (b);)
    {
        if (! recordOptions.recordAutomation || b.channel < 0 || b.channel >= (int) song.channels.size())
            continue;
        lastBendValues[b.channel] = b.value;
        const AutomationTarget target { AutomationTarget::channelParam, b.channel, 0, pitchBendParam + b.midiChannel };
        auto it = std::find_if (touched.begin(), touched.end(), [&] (const TouchedControl& t) { return t.target == target; });
        if (it == touched.end())
        {
            touched.push_back ({ target, now, 0, {} });
            it = touched.end() - 1;
        }
        it->time = now;
        it->points.push_back ({ b.tick, b.value });
    }
    if (! (transport.recording.load() && transport.playing.load()))
        lastBendValues.clear();
}

void AudioEngine::extendRecordedAutomation (bool final)
{
    if (song.mode != 1 || automationRecordTick < 0)
        return;
    // Only when some lane's own clip ends before the recording tick.
    const bool behind = std::any_of (automationLanes.begin(), automationLanes.end(), [&] (const ControlLane& lane)
                                     {
                                         if (! lane.ownClip)
                                             return false;
                                         for (const auto& c : song.playlist)
                                             if (c.kind == Clip::automationClip && c.automation == lane.automationIndex
                                                 && c.start + c.length < automationRecordTick)
                                                 return true;
                                         return false;
                                     });
    if (! behind)
        return;
    const bool first = ! automationCommitted;
    const auto tick = automationRecordTick;
    edit ([&] (Song& s)
          {
              for (const auto& lane : automationLanes)
                  extendAutomationClips (s, lane, tick, final);
          },
          first);
    automationCommitted = true;
}

void AudioEngine::commitTouchedPoints (const std::vector<AutomationTarget>& stale)
{
    // A control let go ends its segment even when nothing was left to write: touched again later in
    // the pass, it starts a new segment instead of overwriting what lies between the two touches.
    // One that went stale before it recorded anything (its target vanished) has no lane.
    const auto endStaleSegments = [&]
    {
        for (auto& lane : automationLanes)
            if (std::find (stale.begin(), stale.end(), lane.target) != stale.end())
                lane.lastTick = -1;
    };
    if (std::none_of (touched.begin(), touched.end(), [] (const TouchedControl& t) { return ! t.points.empty(); }))
    {
        endStaleSegments();
        return;
    }
    const std::int64_t step = recordOptions.quantizeAutomations ? recordOptions.quantizeTicks : 0;
    const bool straight = straightAutomation || straightNotes;
    const bool first = ! automationCommitted;
    edit ([&] (Song& s)
          {
              for (auto& t : touched)
              {
                  if (t.points.empty())
                      continue;
                  auto& lane = laneFor (t.target);
                  std::vector<RecordedPoint> points;
                  points.reserve (t.points.size());
                  for (const auto& [tick, value] : t.points)
                      points.push_back ({ tick, value });
                  recordedAutomationPoints += (std::int64_t) points.size();
                  t.points.clear();
                  if (s.mode == 1)
                      mergeRecordedAutomation (s, lane, points, step, straight);
                  else
                      mergeRecordedEvents (s, automationPassPattern, lane, points, automationPassLength, step);
              }
          },
          first);
    automationCommitted = true;
    endStaleSegments();
}

void AudioEngine::updateAutomationRecording (bool active)
{
    const bool songMode = song.mode == 1;
    if (active && recordOptions.recordAutomation)
    {
        if (automationPassLength == 0)
        {
            automationPassPattern = song.currentPattern;
            if (song.patterns.empty())
                automationPassLength = 3840;
            else
            {
                automationPassPattern = std::clamp (automationPassPattern, 0, (int) song.patterns.size() - 1);
                automationPassLength = std::max<std::int64_t> (1, song.patterns[(size_t) automationPassPattern].lengthTicks (song.beatsPerBar));
            }
        }
        const double now = juce::Time::getMillisecondCounterHiRes();
        const double tick = transport.playing.load() ? liveRecordTick (now) : transport.position.load();

        std::vector<AutomationTarget> stale;
        for (auto& t : touched)
        {
            const float value = currentValueOf (t.target);
            if (value < 0.0f)
                stale.push_back (t.target);
            else if (t.flags != 0 || now - t.time < touchHoldMs)
                t.points.push_back ({ tick, value });
            else
                stale.push_back (t.target);
        }

        if (songMode)
        {
            if ((! automationLanes.empty() || ! touched.empty()) && ! straightAutomation && song.loopEnd <= song.loopStart)
            {
                straightAutomation = true;
                holdAtSongEnd.store (true);
                ignoreSongLoop.store (bouncing);
            }
            automationRecordTick = wrapRecordTick (song, tick, straightNotes || straightAutomation);
        }

        if (! stale.empty() || --automationCountdown <= 0)
        {
            extendRecordedAutomation (false);
            commitTouchedPoints (stale);
            automationCountdown = commitEveryTicks;
        }
        touched.erase (std::remove_if (touched.begin(), touched.end(), [&] (const TouchedControl& t)
                                       { return std::find (stale.begin(), stale.end(), t.target) != stale.end(); }),
                       touched.end());
        updateTouchedAutomations();
        return;
    }

    commitTouchedPoints ({});
    touched.clear();
    updateTouchedAutomations();
    if (active)
        return;

    extendRecordedAutomation (true);
    automationLanes.clear();
    automationCommitted = false;
    automationPassLength = 0;
    automationRecordTick = -1;
    if (straightAutomation)
    {
        straightAutomation = false;
        setTransportWrapFlags();
    }
}

void AudioEngine::updatePerformanceRecording()
{
    const auto startMarker = song.startMarkerTick();
    const bool on = song.performanceMode && song.mode == 1 && startMarker > 0;
    performanceOn.store (on);
    const bool recordingClips = transport.recording.load() && transport.playing.load() && on && recordOptions.recordClips;
    if (recordingClips && launches->recording.load() == 0)
        clipsCommitted = false;
    launches->recording.store (recordingClips ? 1 : 0);

    std::vector<Clip> clips;
    for (RecordedLaunch r; launches->recorded.pop (r);)
        if (Clip c; song.recordedPerformanceClip (r, c) && c.start >= startMarker)
            clips.push_back (c);
    if (clips.empty())
        return;

    const bool first = ! clipsCommitted;
    edit ([&clips, startMarker] (Song& s)
          {
              for (const auto& clip : clips)
              {
                  // The new clip replaces what the arrangement held from its start on that track.
                  const auto end = clip.start + clip.length;
                  std::vector<Clip> kept;
                  kept.reserve (s.playlist.size() + 1);
                  for (auto c : s.playlist)
                  {
                      const bool overlaps = c.track == clip.track && c.start >= startMarker && c.start < end && c.start + c.length > clip.start;
                      if (overlaps && c.start >= clip.start)
                          continue;
                      if (overlaps)
                          c.length = clip.start - c.start;
                      kept.push_back (c);
                  }
                  kept.push_back (clip);
                  s.playlist = std::move (kept);
              }
          },
          first);
    clipsCommitted = true;
}
} // namespace kelv
