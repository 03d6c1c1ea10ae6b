// The context menu of a clip: colours and sources, unique copies, splitting, chopping, merging,
// the audio clip's sample items, and mute, cut, copy, paste and delete.
#include "ui/playlist/PlaylistComponent.h"

#include "app/Translation.h"
#include "app/platform/Text.h"
#include "engine/AudioEngine.h"
#include "engine/samples/SampleData.h"
#include "engine/samples/TakePlacement.h"
#include "model/ClipEdits.h"
#include "model/Song.h"
#include "model/edit/ClipQueries.h"
#include "model/edit/EditHelpers.h"
#include "model/edit/PatternOps.h"
#include "ui/theme/MenuKey.h"
#include "ui/theme/Theme.h"
#include "ui/widgets/ColourPicker.h"
#include "ui/widgets/MenuHeader.h"
#include "ui/widgets/SmallDialogs.h"

#include <cmath>

namespace kelv
{
namespace
{
constexpr std::uint8_t audioClipInstrument = 6;

juce::Rectangle<int> mouseSpot()
{
    const auto p = juce::Desktop::getInstance().getMainMouseSource().getScreenPosition().roundToInt();
    return { p.x, p.y, 1, 1 };
}

juce::String beatsLabel (double v, int beatsPerBar)
{
    if (beatsPerBar > 0 && v >= beatsPerBar)
    {
        const int bars = (int) std::lround (v / beatsPerBar);
        return bars == 1 ? tr ("1 bar") : trArgs ("{0} bars", { juce::String (bars) });
    }
    return v == 1.0 ? tr ("1 beat") : trArgs ("{0} beats", { juce::String ((int) std::lround (v)) });
}
} // namespace

void PlaylistComponent::showClipMenu (int clip)
{
    auto menu = buildClipMenu (clip, getMouseXYRelative().x);
    if (menu.getNumItems() > 0)
        menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this).withMousePosition());
}

juce::PopupMenu PlaylistComponent::clipMenuFor (int clip)
{
    if (! edithelpers::validIndex (song().playlist, clip))
        return {};
    const auto& c = song().playlist[(size_t) clip];
    return buildClipMenu (clip, (int) std::lround (tickToX ((double) c.start + (double) c.length * 0.5)));
}

juce::PopupMenu PlaylistComponent::buildClipMenu (int clipIndex, int x)
{
    juce::PopupMenu menu;
    const auto& s = song();
    if (! edithelpers::validIndex (s.playlist, clipIndex))
        return menu;
    const auto clip = s.playlist[(size_t) clipIndex];
    const auto targets = isClipSelected (clipIndex) ? selectedClips : std::vector<int> { clipIndex };
    const int count = (int) targets.size();
    const bool isPattern = clip.kind == Clip::patternClip, isAudio = clip.kind == Clip::audioClip;
    const bool validPattern = isPattern && edithelpers::validIndex (s.patterns, clip.pattern);
    const bool validChannel = isAudio && edithelpers::validIndex (s.channels, clip.channel);
    const bool validAutomation = clip.kind == Clip::automationClip && edithelpers::validIndex (s.automations, clip.automation);

    const auto run = [this] (std::function<void (PlaylistComponent&)> action) { return menuAction (std::move (action)); };
    const auto editSong = [this] (std::function<void (Song&)> fn) { return menuEdit (std::move (fn)); };
    // Clears the selection, runs one edit, then re-sorts the clips.
    const auto editClips = [run] (std::function<void (Song&)> fn) {
        return run ([fn] (PlaylistComponent& p) {
            p.setSelectedClips ({});
            p.engine.edit (fn, true);
            p.sortClips ({});
        });
    };

    // Header.
    const char* title = isPattern ? "Pattern clip" : isAudio ? "Audio clip" : "Automation clip";
    const auto headerText = count < 2 ? tr (title) : tr (title) + " (" + juce::String (count) + ")";
    juce::String sourceName;
    juce::uint32 headerColour = automationClipColour.getARGB();
    if (isPattern)
    {
        headerColour = patternColour (s, clip.pattern).getARGB();
        if (validPattern)
            sourceName = platform::toText (s.patterns[(size_t) clip.pattern].name);
    }
    else if (isAudio)
    {
        headerColour = validChannel ? clipColourForChannel (s.channels[(size_t) clip.channel]).getARGB() : defaultClipColour.getARGB();
        if (validChannel)
            sourceName = platform::toText (s.channels[(size_t) clip.channel].name);
    }
    else if (validAutomation)
        sourceName = platform::toText (s.automations[(size_t) clip.automation].name);
    ui::addMenuHeader (menu, headerText, sourceName, headerColour, {});

    // Name and colour of the source.
    if (isPattern || isAudio)
    {
        if (isPattern && onRenamePattern)
            menu.addItem (theme::markMenuKey (tr ("Rename and color..."), 'R'), run ([pattern = clip.pattern] (PlaylistComponent& p) {
                              if (p.onRenamePattern)
                                  p.onRenamePattern (pattern);
                          }));
        else if (isAudio)
            menu.addItem (tr ("Rename and color..."), run ([ch = clip.channel] (PlaylistComponent& p) {
                              if (! edithelpers::validIndex (p.song().channels, ch))
                                  return;
                              const auto& channel = p.song().channels[(size_t) ch];
                              juce::Component::SafePointer<PlaylistComponent> again (&p);
                              showNameAndColourDialog (tr ("Rename audio clip"), platform::toText (channel.name), channel.colour,
                                                       [again, ch] (const juce::String& name, unsigned colour) {
                                                           if (again != nullptr)
                                                               again->engine.edit ([ch, text = name.toStdString(), colour] (Song& song) {
                                                                   if (edithelpers::validIndex (song.channels, ch))
                                                                   {
                                                                       song.channels[(size_t) ch].name = text;
                                                                       song.channels[(size_t) ch].colour = colour;
                                                                   }
                                                               }, true);
                                                       });
                          }));
        const auto setColour = [safe = juce::Component::SafePointer<PlaylistComponent> (this), isPattern,
                                source = isPattern ? clip.pattern : clip.channel] (unsigned colour) {
            if (safe == nullptr)
                return;
            safe->engine.edit ([isPattern, source, colour] (Song& song) {
                if (isPattern && edithelpers::validIndex (song.patterns, source))
                    song.patterns[(size_t) source].colour = colour;
                else if (! isPattern && edithelpers::validIndex (song.channels, source))
                    song.channels[(size_t) source].colour = colour;
            }, true);
        };
        const unsigned current = validPattern ? s.patterns[(size_t) clip.pattern].colour : validChannel ? s.channels[(size_t) clip.channel].colour : 0u;
        menu.addSubMenu (tr ("Change color"), ui::colourMenu (current, setColour, mouseSpot()));
        menu.addItem (tr ("Random color"), [setColour] { setColour (colourChoices()[juce::Random::getSystemRandom().nextInt (12)]); });
    }
    menu.addSeparator();

    // Source choice, for every target of the clicked clip's kind.
    juce::PopupMenu sources;
    const auto addSource = [&] (int index, const std::string& name, bool isCurrent) {
        sources.addItem (platform::toText (name), true, isCurrent, editSong ([targets, kind = clip.kind, index] (Song& song) {
                             for (int t : targets)
                             {
                                 if (! edithelpers::validIndex (song.playlist, t) || song.playlist[(size_t) t].kind != kind)
                                     continue;
                                 auto& c = song.playlist[(size_t) t];
                                 if (kind == Clip::patternClip && edithelpers::validIndex (song.patterns, index))
                                     c.pattern = index;
                                 else if (kind == Clip::audioClip && edithelpers::validIndex (song.channels, index))
                                     c.channel = index;
                                 else if (kind == Clip::automationClip && edithelpers::validIndex (song.automations, index))
                                     c.automation = index;
                             }
                         }));
    };
    if (isPattern)
        for (int i = 0; i < (int) s.patterns.size(); ++i)
            addSource (i, s.patterns[(size_t) i].name, i == clip.pattern);
    else if (isAudio)
    {
        for (int i = 0; i < (int) s.channels.size(); ++i)
            if (s.channels[(size_t) i].instrument == audioClipInstrument)
                addSource (i, s.channels[(size_t) i].name, i == clip.channel);
    }
    else
        for (int i = 0; i < (int) s.automations.size(); ++i)
            addSource (i, s.automations[(size_t) i].name, i == clip.automation);
    menu.addSubMenu (tr (isPattern ? "Select source pattern" : "Select source channel"), sources, sources.getNumItems() >= 2);

    // Unique copies.
    if (isPattern)
        menu.addItem (tr ("Make unique") + "\tShift+V+drag", editSong ([targets] (Song& song) { makeClipsUnique (song, targets); }));
    else if (isAudio)
        menu.addItem (tr ("Make unique"), editSong ([targets] (Song& song) { makeAudioClipsUnique (song, targets); }));
    else
        menu.addItem (tr ("Make unique"), editSong ([clipIndex] (Song& song) { makeClipsUnique (song, { clipIndex }); }));
    menu.addItem (tr ("Select all clips of this source"),
                  run ([clipIndex] (PlaylistComponent& p) { p.setSelectedClips (clipsOfSameSource (p.song(), clipIndex)); }));
    menu.addSeparator();

    // Promoting an audio take of a take lane to its comp track, inside the time selection when it overlaps.
    if (const int comp = isAudio ? takes::compTrackOf (s, clip.track) : -1; comp >= 0)
    {
        const bool inLoop = s.loopStart < s.loopEnd && clip.start < s.loopEnd && s.loopStart < clip.end();
        const auto from = inLoop ? juce::jmax (clip.start, s.loopStart) : clip.start;
        const auto to = inLoop ? juce::jmin (clip.end(), s.loopEnd) : clip.end();
        menu.addItem (inLoop ? tr ("Promote this take in the loop region to the comp track") : tr ("Promote this take to the comp track"),
                      editClips ([clipIndex, comp, from, to] (Song& song) { takes::promoteTake (song, clipIndex, comp, from, to); }));
        menu.addSeparator();
    }

    // Splitting, chopping and merging.
    const auto splitTick = snapTick (xToTick (x) + (double) snapGridTicks() * 0.5, true);
    menu.addItem (tr ("Split here"), clip.start < splitTick && splitTick < clip.end(), false, editClips ([clipIndex, splitTick] (Song& song) {
                      if (! edithelpers::validIndex (song.playlist, clipIndex))
                          return;
                      auto& c = song.playlist[(size_t) clipIndex];
                      if (c.start < splitTick && splitTick < c.end())
                          song.playlist.push_back (splitClip (c, splitTick));
                  }));
    juce::PopupMenu chop;
    const auto addChop = [&] (const char* text, std::int64_t step) {
        chop.addItem (tr (text), editClips ([targets, step] (Song& song) {
                          // Pieces are appended, so earlier indexes stay valid while chopping.
                          for (int t : targets)
                              if (edithelpers::validIndex (song.playlist, t))
                                  chopClipToGrid (song.playlist, t, step);
                      }));
    };
    addChop ("Chop to grid", juce::jmax ((std::int64_t) 1, snapGridTicks()));
    chop.addSeparator();
    addChop ("Chop in bars", (std::int64_t) juce::jmax (1, (int) s.beatsPerBar) * 960);
    addChop ("Chop in beats", 960);
    addChop ("Chop in half beats", 480);
    addChop ("Chop in quarter beats", 240);
    addChop ("Chop in 8th beats", 120);
    menu.addSubMenu (tr ("Chop"), chop);
    menu.addItem (tr ("Merge clips"), clipsFormChain (s, targets), false, editClips ([targets] (Song& song) { mergeClips (song, targets); }));

    if (validChannel)
    {
        menu.addSeparator();
        addAudioClipItems (menu, clipIndex, targets);
    }
    if (isPattern)
    {
        menu.addSeparator();
        const auto open = [run, pattern = clip.pattern] (bool pianoRoll) {
            return run ([pattern, pianoRoll] (PlaylistComponent& p) {
                if (edithelpers::validIndex (p.song().patterns, pattern))
                    p.engine.edit ([pattern] (Song& song) { song.currentPattern = pattern; }, false);
                const auto& show = pianoRoll ? p.onShowPianoRoll : p.onShowChannelDeck;
                if (show)
                    show();
            });
        };
        menu.addItem (tr ("Open in Channel Deck"), open (false));
        menu.addItem (tr ("Open in Piano Roll"), open (true));
    }
    if (validAutomation)
    {
        menu.addSeparator();
        menu.addItem (tr ("Delete automation (all of its clips)"), run ([automation = clip.automation] (PlaylistComponent& p) {
                          p.setSelectedClips ({});
                          p.engine.edit ([automation] (Song& song) {
                              if (edithelpers::validIndex (song.automations, automation))
                                  song.removeAutomation (automation);
                          }, true);
                      }));
    }

    // Common tail.
    menu.addSeparator();
    menu.addItem (clip.muted ? tr ("Unmute") : tr ("Mute"), editSong ([targets, muted = ! clip.muted] (Song& song) {
                      for (int t : targets)
                          if (edithelpers::validIndex (song.playlist, t))
                              song.playlist[(size_t) t].muted = muted;
                  }));
    menu.addItem (tr ("Cut") + "\tCtrl+X", run ([targets] (PlaylistComponent& p) {
                      p.setSelectedClips (targets);
                      p.copySelection();
                      p.deleteSelection();
                  }));
    menu.addItem (tr ("Copy") + "\tCtrl+C", run ([targets] (PlaylistComponent& p) {
                      p.setSelectedClips (targets);
                      p.copySelection();
                  }));
    const auto pasteTick = snapTick (xToTick (x), true);
    menu.addItem (tr ("Paste here") + "\tCtrl+V", ! playlistClipboard().empty(), false,
                  run ([pasteTick] (PlaylistComponent& p) { p.pasteClips (pasteTick); }));
    menu.addItem ((count >= 2 ? tr ("Delete selected") : tr ("Delete")) + "\tDel", run ([targets] (PlaylistComponent& p) {
                      p.setSelectedClips (targets);
                      p.deleteSelection();
                  }));
    return menu;
}

void PlaylistComponent::addAudioClipItems (juce::PopupMenu& menu, int clipIndex, const std::vector<int>& targets)
{
    const auto& s = song();
    const auto clip = s.playlist[(size_t) clipIndex];
    const int ch = clip.channel;
    const auto& channel = s.channels[(size_t) ch];
    const auto sample = loadSample (engine.getFormats(), platform::toText (channel.sample));
    const bool loaded = sample != nullptr && sample->frames() > 0;
    const auto& sampler = channel.samplerSettings;

    const auto run = [this] (std::function<void (PlaylistComponent&)> action) { return menuAction (std::move (action)); };

    menu.addItem (tr ("Reverse"), loaded, sampler.reverse, run ([clipIndex] (PlaylistComponent& p) { p.reverseAudioChannel (clipIndex); }));
    menu.addItem (tr ("Pitch... (semitones, cents, keep length)"), loaded, false,
                  run ([ch] (PlaylistComponent& p) { showSamplePitchDialog (p.engine, ch); }));
    menu.addItem (tr ("Normalize"), run ([targets] (PlaylistComponent& p) { p.normalizeClips (targets); }));

    juce::PopupMenu volume;
    for (int db : { 6, 3, 0, -3, -6, -12 })
    {
        const float gain = std::pow (10.0f, (float) db / 20.0f);
        volume.addItem ((db > 0 ? "+" : "") + juce::String (db) + " dB", true, std::abs (clip.gain - gain) < 0.01f,
                        run ([targets, gain] (PlaylistComponent& p) {
                            p.engine.edit ([targets, gain] (Song& song) {
                                for (int t : targets)
                                    if (edithelpers::validIndex (song.playlist, t) && song.playlist[(size_t) t].kind == Clip::audioClip)
                                        song.playlist[(size_t) t].gain = gain;
                            }, true);
                        }));
    }
    menu.addSubMenu (tr ("Clip volume"), volume);

    // Fitting the sample to a length in beats keeps the clips on the same audio.
    juce::PopupMenu fit;
    const auto stretch = [run, clipIndex] (double beats, bool keep) {
        return run ([clipIndex, beats, keep] (PlaylistComponent& p) { p.stretchAudioChannel (clipIndex, beats, keep); });
    };
    const double current = sampler.stretchBeats;
    fit.addItem (tr ("Half as long"), current > 0, false, stretch (juce::jmax (current * 0.5, 0.25), sampler.keepPitch));
    fit.addItem (tr ("Twice as long"), current > 0, false, stretch (juce::jmin (current * 2.0, 1024.0), sampler.keepPitch));
    fit.addSeparator();
    const int bpb = juce::jmax (1, (int) s.beatsPerBar);
    for (double v : { 1.0, 2.0, (double) bpb, 2.0 * bpb, 3.0 * bpb, 4.0 * bpb })
        fit.addItem (beatsLabel (v, (int) s.beatsPerBar), true, current == v, stretch (v, sampler.keepPitch));
    fit.addSeparator();
    fit.addItem (tr ("Original speed (no stretch)"), true, current <= 0, stretch (0.0, sampler.keepPitch));
    menu.addSubMenu (tr ("Fit to tempo"), fit, loaded);

    if (clip.fadeIn > 0 || clip.fadeOut > 0)
        menu.addItem (tr ("Remove fades"), run ([targets] (PlaylistComponent& p) {
                          p.engine.edit ([targets] (Song& song) {
                              for (int t : targets)
                                  if (edithelpers::validIndex (song.playlist, t))
                                      song.playlist[(size_t) t].fadeIn = song.playlist[(size_t) t].fadeOut = 0;
                          }, true);
                      }));
    menu.addItem (tr ("Open in a new Sampler channel"), loaded, false, run ([ch] (PlaylistComponent& p) {
                      if (p.onOpenInSamplerChannel)
                          p.onOpenInSamplerChannel (ch);
                  }));
    const juce::File file (platform::toText (channel.sample));
    const bool fileExists = channel.sample.size() > 0 && juce::File::isAbsolutePath (file.getFullPathName()) && file.existsAsFile();
    menu.addItem (tr ("Show the file in Explorer"), fileExists, false, [file] { file.revealToUser(); });
}
} // namespace kelv
