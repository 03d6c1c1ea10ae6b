// MIDI links, MIDI learn, touched controls, current values and initial values (message thread).
#include "engine/AudioEngine.h"

#include "engine/ChannelDeckProcessor.h"

#include <algorithm>
#include <map>

namespace kelv
{
std::optional<MidiLink> AudioEngine::linkFor (const AutomationTarget& target) const
{
    for (const auto& l : midiSettingsMessage.links)
        if (l.target() == target)
            return l;
    return std::nullopt;
}

void AudioEngine::removeMidiLink (const AutomationTarget& target)
{
    auto settings = midiSettingsMessage;
    settings.links.erase (std::remove_if (settings.links.begin(), settings.links.end(), [&] (const MidiLink& l) { return l.target() == target; }),
                          settings.links.end());
    applyMidiSettings (settings, saveMidiSettings());
}

void AudioEngine::learnMidiLink (const AutomationTarget& target)
{
    learnTarget = target;
    learnGlobal = false;
    sendChangeMessage();
}

void AudioEngine::learnGlobalMidiLink (const AutomationTarget& target)
{
    learnTarget = target;
    learnGlobal = true;
    sendChangeMessage();
}

void AudioEngine::noteControlTouched (const AutomationTarget& target, int flags)
{
    if (target.type == 0)
        return;
    if (! lastNudged[0] || ! (*lastNudged[0] == target))
    {
        lastNudged[1] = lastNudged[0];
        lastNudged[0] = target;
    }
    const double now = juce::Time::getMillisecondCounterHiRes();
    for (auto& t : touched)
        if (t.target == target)
        {
            t.time = now;
            t.flags |= flags;
            return;
        }
    touched.push_back ({ target, now, flags, {} });
}

void AudioEngine::noteControlReleased (const AutomationTarget& target)
{
    const double now = juce::Time::getMillisecondCounterHiRes();
    for (auto& t : touched)
        if (t.target == target)
        {
            t.flags = 0;
            t.time = now;
        }
}

std::optional<AutomationTarget> AudioEngine::lastNudgedTarget (int index) const
{
    if (index < 0 || index > 1 || ! lastNudged[(size_t) index] || currentValueOf (*lastNudged[(size_t) index]) < 0.0f)
        return std::nullopt;
    return lastNudged[(size_t) index];
}

void AudioEngine::updateTouchedAutomations()
{
    if (rackProcessor == nullptr)
        return;
    std::vector<std::uint32_t> numbers;
    std::vector<std::int32_t> found;
    for (const auto& t : touched)
    {
        automationsForTarget (song, t.target, found);
        for (const auto n : found)
            if (numbers.size() < 1024)
                numbers.push_back ((std::uint32_t) n);
    }
    // An empty list is handed over once, to end an earlier suspension.
    if (numbers.empty() && ! automationsSuspended)
        return;
    rackProcessor->setSuspendedAutomations (numbers);
    automationsSuspended = ! numbers.empty();
}

float AudioEngine::currentValueOf (const AutomationTarget& target) const
{
    // A recorded pitch bend holds its value until recording stops.
    if (target.type == AutomationTarget::channelParam && target.c >= 4240 && target.c <= 4255)
        if (const auto it = lastBendValues.find (target.a); it != lastBendValues.end())
            return it->second;
    const float value = song.valueOf (target);
    if (value < 0.0f)
        return value;
    // A hosted plugin holds its own parameters and MIDI controls; the song knows neither.
    if (const auto held = hostedValueOf (target))
        return *held;
    return value;
}

void AudioEngine::applyControllers()
{
    std::map<std::pair<int, int>, int> latest;
    ControllerValue cv;
    while (controllers.pop (cv))
    {
        if (learnTarget.type != 0)
        {
            MidiLink link;
            link.controller = cv.controller;
            link.channel = cv.channel;
            link.type = learnTarget.type;
            link.a = learnTarget.a;
            link.b = learnTarget.b;
            link.c = learnTarget.c;
            const auto target = learnTarget;
            learnTarget = {};
            if (learnGlobal)
            {
                learnGlobal = false;
                auto settings = midiSettingsMessage;
                settings.links.erase (std::remove_if (settings.links.begin(), settings.links.end(),
                                                      [&] (const MidiLink& l) { return l.target() == target; }),
                                      settings.links.end());
                settings.links.push_back (link);
                applyMidiSettings (settings, saveMidiSettings());
            }
            else
            {
                edit ([link, target] (Song& s)
                      {
                          s.midiLinks.erase (std::remove_if (s.midiLinks.begin(), s.midiLinks.end(),
                                                             [&] (const MidiLink& l) { return l.target() == target; }),
                                             s.midiLinks.end());
                          s.midiLinks.push_back (link);
                      },
                      true);
            }
        }
        latest[{ cv.controller, cv.channel }] = cv.value;
    }

    const auto links = mergeMidiLinks (song.midiLinks, midiSettingsMessage.links);
    std::uint64_t mask[2] = { 0, 0 };
    for (const auto& l : links)
        if (l.controller >= 0 && l.controller < 128)
            mask[l.controller >> 6] |= 1ull << (l.controller & 63);
    linkedControllers[0].store (mask[0]);
    linkedControllers[1].store (mask[1]);
    if (links.empty() || latest.empty())
        return;

    std::vector<std::pair<AutomationTarget, float>> moves;
    for (const auto& [pair, value] : latest)
        for (const auto& l : links)
        {
            if (l.controller != pair.first || (l.channel != -1 && l.channel != pair.second))
                continue;
            const float v = (float) value / 127.0f;
            const auto target = l.target();
            if (midiSettingsMessage.pickup && target.type != AutomationTarget::channelParam && target.type != AutomationTarget::effectParam)
            {
                auto& state = pickupStates[{ pair.first, pair.second, target.type, target.a, target.b, target.c }];
                if (! prefs::pickupAllows (state, song.valueOf (target), v, 1.5f / 127.0f))
                    continue;
            }
            moves.emplace_back (target, v);
            noteControlTouched (target, 0);
        }
    if (moves.empty())
        return;
    std::vector<std::pair<AutomationTarget, float>> unheld;
    edit ([&moves, &unheld] (Song& s)
          {
              for (const auto& move : moves)
                  if (! s.setValue (move.first, move.second))
                      unheld.push_back (move);
          },
          false);
    sendToHostedPlugins (unheld);
}

void AudioEngine::resetToInitialValues()
{
    if (song.mode != 1 || song.initialValues.empty())
        return;
    bool differs = false;
    for (const auto& iv : song.initialValues)
    {
        const float current = currentValueOf (iv.target);
        differs = differs || (current >= 0.0f && std::abs (current - iv.value) > 1e-6f);
    }
    if (! differs)
        return;
    std::vector<std::pair<AutomationTarget, float>> unheld;
    edit ([&unheld] (Song& s)
          { s.applyInitialValues ([&unheld] (const AutomationTarget& target, float value) { unheld.emplace_back (target, value); }); },
          false);
    sendToHostedPlugins (unheld);
}
} // namespace kelv
