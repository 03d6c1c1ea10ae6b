// The context menu of a mixer track and the actions that run its items by their text.
#include "ui/mixer/MixerStrips.h"

#include "app/Translation.h"
#include "engine/AudioEngine.h"
#include "engine/RenderedFilePlacement.h"
#include "model/Song.h"
#include "model/edit/PatternOps.h"
#include "ui/browser/DragDescriptions.h"
#include "ui/export/RenderToClips.h"
#include "ui/mixer/MixerInput.h"
#include "ui/mixer/MixerOptions.h"
#include "ui/mixer/MixerPresets.h"
#include "ui/mixer/TrackEqEditor.h"
#include "ui/mixer/TrackLatencyMenu.h"
#include "ui/widgets/ColourPicker.h"
#include "ui/widgets/FileChoosers.h"
#include "ui/widgets/MenuHeader.h"
#include "ui/widgets/SmallDialogs.h"
#include "ui/widgets/TrackIcons.h"

#include <algorithm>
#include <cmath>

namespace kelv
{
namespace
{
juce::String nameOf (const Song& song, int t)
{
    return t >= 0 && t < (int) song.mixer.size() ? juce::String::fromUTF8 (song.mixer[(size_t) t].name.c_str()) : juce::String();
}

juce::Rectangle<int> mouseArea()
{
    return { juce::Desktop::getMousePosition(), juce::Desktop::getMousePosition() + juce::Point<int> (1, 1) };
}

/** Depth first: the first enabled item with an action and no submenu whose text before any tab matches. */
const juce::PopupMenu::Item* findByText (const juce::PopupMenu& menu, const juce::String& text)
{
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        if (item.subMenu != nullptr)
        {
            if (const auto* found = findByText (*item.subMenu, text))
                return found;
            continue;
        }
        if (item.isEnabled && item.action != nullptr && item.text.upToFirstOccurrenceOf ("\t", false, false).trim() == text)
            return &item;
    }
    return nullptr;
}
} // namespace

juce::PopupMenu MixerStrips::buildMenu (int t)
{
    juce::PopupMenu menu;
    const auto& song = engine.getSong();
    const int count = (int) song.mixer.size();
    if (t < 0 || t >= count)
        return menu;
    const auto& ins = song.mixer[(size_t) t];
    const auto selected = std::binary_search (selection.begin(), selection.end(), t) ? selection : std::vector<int> { t };
    std::vector<int> others;
    for (int s : selection)
        if (s != t)
            others.push_back (s);
    std::vector<int> nonMaster;
    for (int s : selected)
        if (s > 0)
            nonMaster.push_back (s);
    juce::Component::SafePointer<MixerStrips> safe (this);
    auto& eng = engine;
    // one undo step on the song, only while the track still exists
    auto edit = [&eng, t] (std::function<void (Song&)> change) {
        eng.edit ([t, change] (Song& s) {
            if (t < (int) s.mixer.size())
                change (s);
        }, true);
    };
    auto onTrack = [edit, t] (std::function<void (Insert&)> change) {
        edit ([t, change] (Song& s) { change (s.mixer[(size_t) t]); });
    };
    auto select = [safe, t] (std::vector<int> tracks) {
        if (safe != nullptr)
            safe->setSelection (std::move (tracks), t);
    };

    auto rename = [safe, onTrack, t] {
        if (safe == nullptr || t >= (int) safe->engine.getSong().mixer.size())
            return;
        const auto& i = safe->engine.getSong().mixer[(size_t) t];
        showNameAndColourDialog (tr ("Rename track"), juce::String::fromUTF8 (i.name.c_str()), i.colour,
                                 [onTrack] (const juce::String& name, unsigned colour) {
                                     onTrack ([n = name.trim().toStdString(), colour] (Insert& i) {
                                         if (! n.empty())
                                             i.name = n;
                                         i.colour = colour;
                                     });
                                 });
    };
    ui::addMenuHeader (menu, t == 0 ? tr ("Master") : trArgs ("Mixer track {0}", { juce::String (t) }), nameOf (song, t), ins.colour, rename);
    menu.addItem (tr ("Rename and color...") + "\tF2", rename);
    menu.addSubMenu (tr ("Change color"), ui::colourMenu (ins.colour, [onTrack] (unsigned c) { onTrack ([c] (Insert& i) { i.colour = c; }); }, mouseArea()));
    menu.addItem (tr ("Random color"), [onTrack] {
        const auto colour = colourChoices()[juce::Random::getSystemRandom().nextInt (12)];
        onTrack ([colour] (Insert& i) { i.colour = colour; });
    });
    menu.addItem (tr ("Change icon..."), [edit, selected, icon = ins.icon] {
        ui::showTrackIconPicker (mouseArea(), icon, [edit, selected] (int picked) {
            edit ([selected, picked] (Song& s) {
                for (int k : selected)
                    if (k >= 0 && k < (int) s.mixer.size())
                        s.mixer[(size_t) k].icon = picked;
            });
        });
    });
    menu.addSeparator();
    juce::PopupMenu file;
    file.addItem (tr ("Open mixer track state..."), [safe, selected] {
        if (safe == nullptr)
            return;
        const auto folders = mixerpresets::stateFolders();
        ui::makeChooser (safe->stateChooser, tr ("Open mixer track state"), folders.empty() ? mixerpresets::userStateFolder() : folders.front(),
                         "*.drst;*.kelvtrack");
        ui::launchChooser (safe->stateChooser, juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles, [safe, selected] (const juce::FileChooser& fc) {
            const auto chosen = fc.getResult();
            if (safe == nullptr || ! chosen.existsAsFile())
                return;
            if (! mixerpresets::loadOnTracks (safe->engine, selected, chosen))
                showMessageAsync (juce::MessageBoxIconType::WarningIcon, tr ("Open mixer track state"), tr ("This file is not a mixer track state Tavlen can read."));
        });
    });
    file.addItem (tr ("Save mixer track state as...") + "\tCtrl+Shift+S", [safe, t] {
        if (safe == nullptr || t >= (int) safe->engine.getSong().mixer.size())
            return;
        const auto& name = safe->engine.getSong().mixer[(size_t) t].name;
        const auto base = name.empty() ? trArgs ("Mixer track {0}", { juce::String (t) }) : juce::String::fromUTF8 (name.c_str());
        const auto folder = mixerpresets::userStateFolder();
        folder.createDirectory();
        ui::makeChooser (safe->stateChooser, tr ("Save mixer track state"), folder.getChildFile (juce::File::createLegalFileName (base) + ".kelvtrack"),
                         "*.kelvtrack");
        ui::launchChooser (safe->stateChooser, juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                                                   | juce::FileBrowserComponent::warnAboutOverwriting,
                           [safe, t] (const juce::FileChooser& fc) {
                                  const auto chosen = fc.getResult();
                                  if (safe != nullptr && chosen != juce::File())
                                      mixerpresets::write (safe->engine, t, chosen.withFileExtension ("kelvtrack"));
                              });
    });
    file.addItem (tr ("Browse states"), [] {
        const auto folder = mixerpresets::userStateFolder();
        folder.createDirectory();
        folder.startAsProcess();
    });
    const auto states = mixerpresets::listStateFiles();
    if (! states.isEmpty())
    {
        file.addSectionHeader (tr ("States"));
        for (const auto& f : states)
            file.addItem (f.getFileNameWithoutExtension(), [&eng, selected, f] { mixerpresets::loadOnTracks (eng, selected, f); });
    }
    menu.addSubMenu (tr ("File"), file);
    if (t > 0)
        menu.addItem (trArgs ("Audio input: {0}...", { ins.inputChannel < 0 ? tr ("none")
                                                                             : mixerinput::inputLabel (ins.inputChannel, ins.inputStereo, engine.inputChannelNames()) }),
                      [safe, t] {
                          if (safe != nullptr)
                              mixerinput::showMenu (safe->engine, t, safe.getComponent(), nullptr);
                      });
    menu.addItem (tr ("Reset selected track(s) to default"), [edit, selected] { edit ([selected] (Song& s) { s.resetInserts (selected); }); });

    menu.addSectionHeader (tr ("Routing"));
    juce::PopupMenu channels;
    for (const bool oneEach : { false, true })
        channels.addItem (tr (oneEach ? "Route selected channels starting from this track" : "Route selected channels to this track")
                              + (oneEach ? "\tCtrl+Shift+L" : "\tCtrl+L"),
                          [safe, sel = selection, t, oneEach] {
                              if (safe == nullptr)
                                  return;
                              safe->setSelection (sel, t);
                              safe->linkSelectedChannels (oneEach);
                          });
    if (const int c = engine.getFocusedChannel(); c >= 0 && c < (int) song.channels.size())
        channels.addItem (trArgs ("Route channel \"{0}\" here", { juce::String::fromUTF8 (song.channels[(size_t) c].name.c_str()) }), [edit, c, t] {
            edit ([c, t] (Song& s) {
                if (c < (int) s.channels.size())
                    s.channels[(size_t) c].mixer = t;
            });
        });
    menu.addSubMenu (tr ("Channel routing"), channels);

    juce::PopupMenu selectMenu;
    const auto routedChannels = song.channelsRoutedTo (t);
    selectMenu.addItem (tr ("Channels routed to this track") + "\tAlt+L", ! routedChannels.empty(), false, [safe, select, sel = selection] {
        select (sel);
        if (safe != nullptr)
            safe->selectChannelsOfCurrent();
    });
    selectMenu.addSeparator();
    const auto targets = song.insertRouteTargets (t), sources = song.insertsRoutedTo (t);
    selectMenu.addItem (tr ("Tracks this one is routed to"), ! targets.empty(), false, [select, targets] { select (targets); });
    selectMenu.addItem (tr ("Tracks routed to this one"), ! sources.empty(), false, [select, sources] { select (sources); });
    selectMenu.addSeparator();
    auto group = song.insertGroupOf (t);
    std::sort (group.begin(), group.end());
    selectMenu.addItem (tr ("Group"), t > 0, false, [select, group] { select (group); });
    std::vector<int> all ((size_t) count);
    for (int k = 0; k < count; ++k)
        all[(size_t) k] = k;
    selectMenu.addItem (tr ("All"), [select, all] { select (all); });
    menu.addSubMenu (tr ("Select"), selectMenu);

    menu.addItem (tr ("Reset selected track(s) routing"), [edit, selected] { edit ([selected] (Song& s) { s.resetInsertRouting (selected); }); });
    menu.addItem (tr ("Unroute tracks routed to the selected track(s)"), [edit, selected] { edit ([selected] (Song& s) { s.unrouteFromSelected (selected); }); });

    using mixerops::RouteKind;
    juce::PopupMenu both;
    both.addSectionHeader (tr ("Selected tracks to this track"));
    const char* const toThis[] = { "Route selected to this track", "Route selected to this track only", "Sidechain selected to this track",
                                   "Sidechain selected to this track only" };
    const char* const fromThis[] = { "Route this track to selected", "Route this track to selected only", "Sidechain this track to selected",
                                     "Sidechain this track to selected only" };
    for (int k = 0; k < 4; ++k)
        both.addItem (tr (toThis[k]), ! others.empty() && (k < 2 || t > 0), false,
                      [edit, others, t, kind = (RouteKind) k] { edit ([others, t, kind] (Song& s) { s.routeSelectedTo (others, t, kind); }); });
    both.addSeparator();
    both.addItem (tr ("Create submix..."), ! others.empty() && t > 0, false, [safe, edit, others, t] {
        if (safe == nullptr)
            return;
        const auto& s = safe->engine.getSong();
        const auto name = s.hasDefaultInsertName (t) ? juce::String() : nameOf (s, t);
        showNameAndColourDialog (tr ("Create submix"), name, s.mixer[(size_t) t].colour, [edit, others, t] (const juce::String& entered, unsigned colour) {
            edit ([others, t, n = entered.trim().toStdString(), colour] (Song& song) {
                song.mixer[(size_t) t].colour = colour;
                song.createSubmix (others, t, n);
            });
        });
    });
    both.addSectionHeader (tr ("This track to selected tracks"));
    for (int k = 0; k < 4; ++k)
        both.addItem (tr (fromThis[k]), ! others.empty() && t > 0, false,
                      [edit, others, t, kind = (RouteKind) k] { edit ([others, t, kind] (Song& s) { s.routeInsertToSelected (t, others, kind); }); });
    menu.addSubMenu (tr ("Selected tracks") + juce::String::fromUTF8 (" \xe2\x87\x84 ") + tr ("this track"), both);

    if (current > 0 && current != t && current < count && (t == 0 || song.canRoute (current, t) || song.insertRoutesTo (current, t)))
        menu.addItem (trArgs ("Send \"{0}\" only to this track", { nameOf (song, current) }), [edit, from = current, t] {
            edit ([from, t] (Song& s) {
                if (from >= (int) s.mixer.size())
                    return;
                s.mixer[(size_t) from].sends.clear();
                s.mixer[(size_t) from].toMaster = false;
                s.setInsertRoute (from, t, true, 1.0f);
            });
        });
    menu.addSeparator();

    const bool anyTrack = ! nonMaster.empty();
    menu.addItem (tr ("Solo selected track(s)") + "\tS", anyTrack, false, [edit, nonMaster] { edit ([nonMaster] (Song& s) { s.soloInserts (nonMaster, false); }); });
    menu.addItem (tr ("Alt solo selected track(s)") + "\tAlt+S", anyTrack, false,
                  [edit, nonMaster] { edit ([nonMaster] (Song& s) { s.soloInserts (nonMaster, true); }); });
    menu.addItem (tr ("Arm selected track(s)"), anyTrack, false, [&eng, nonMaster] {
        for (int k : nonMaster)
            if (! eng.isInsertArmed (k))
                eng.armInsert (k, true);
    });
    menu.addItem (tr ("Disarm selected track(s)"), anyTrack, false, [&eng, nonMaster] {
        for (int k : nonMaster)
            if (eng.isInsertArmed (k))
                eng.armInsert (k, false);
    });
    menu.addSubMenu (trackLatencyTitle (engine, t), trackLatencyMenu (engine, t));

    menu.addSectionHeader (tr ("Sound"));
    juce::PopupMenu stereo;
    const std::pair<const char*, float> widths[] = { { "Mono", 1.0f }, { "Narrower", 0.5f }, { "Normal", 0.0f }, { "Wider", -0.5f }, { "Very wide", -1.0f } };
    for (const auto& [text, value] : widths)
        stereo.addItem (tr (text), true, std::abs (ins.stereo - value) < 0.01f, [onTrack, v = value] { onTrack ([v] (Insert& i) { i.stereo = v; }); });
    menu.addSubMenu (tr ("Stereo separation"), stereo);
    if (! song.cleanMixer)
        menu.addItem (tr ("Track EQ..."), [safe, t] {
            if (safe != nullptr)
                showTrackEqEditor (*safe, t);
        });
    menu.addItem (tr ("Invert phase"), true, ins.invertPhase, [onTrack] { onTrack ([] (Insert& i) { i.invertPhase = ! i.invertPhase; }); });
    menu.addItem (tr ("Swap left/right"), true, ins.swapChannels, [onTrack] { onTrack ([] (Insert& i) { i.swapChannels = ! i.swapChannels; }); });
    if (t > 0)
        menu.addItem (tr ("Render to audio (freeze)..."), [&eng, t] { bounceInsertToAudio (eng, t); });

    if (t > 0)
    {
        menu.addSectionHeader (tr ("Group"));
        menu.addItem (tr ("Separator"), true, ins.separator, [edit, selected, on = ! ins.separator] { edit ([selected, on] (Song& s) { s.setSeparator (selected, on); }); });
        menu.addItem (tr ("Create group"), [edit, selected, t] { edit ([selected, t] (Song& s) { s.insertGroupMembers (selected, t); }); });
        menu.addItem (tr ("Auto color group"), ins.colour != 0, false, [edit, t] { edit ([t] (Song& s) { s.autoColourInsertGroup (t); }); });
    }

    menu.addSectionHeader (tr ("Layout"));
    juce::PopupMenu dock;
    const char* const docks[] = { "Left", "Middle", "Right" };
    for (int d = 0; d < 3; ++d)
        dock.addItem (tr (docks[d]), true, ins.dock == d, [edit, selected, d] { edit ([selected, d] (Song& s) { s.setDock (selected, d); }); });
    menu.addSubMenu (tr ("Dock to"), dock);
    if (t > 0)
    {
        auto move = [safe, t] (int direction) {
            if (safe == nullptr)
                return;
            safe->setSelection ({ t }, t);
            safe->moveSelected (direction);
        };
        menu.addItem (tr ("Move left") + "\tAlt+Left", t != 1, false, [move] { move (-1); });
        menu.addItem (tr ("Move right") + "\tAlt+Right", t + 1 < count, false, [move] { move (1); });
        menu.addSeparator();
        menu.addItem (tr ("Delete") + "\tDel", [edit, select, t] {
            edit ([t] (Song& s) { s.deleteMixerInsert (t); });
            select ({ t });
        });
        menu.addItem (tr ("Insert one"), count < 501, false, [edit, select, t] {
            edit ([t] (Song& s) { s.insertMixerInsert (t); });
            select ({ t });
        });
        menu.addItem (tr ("Insert multiple..."), count < 501, false, [safe, t] {
            if (safe != nullptr)
                safe->askInsertMultiple (t);
        });
        juce::PopupMenu fromState;
        for (const auto& f : states)
            fromState.addItem (f.getFileNameWithoutExtension(), count < 501, false, [safe, t, f] {
                if (safe == nullptr)
                    return;
                if (const int n = mixerpresets::insertTrack (safe->engine, t, f); n > 0)
                    safe->setSelection ({ n }, n);
            });
        menu.addSubMenu (tr ("Insert from state"), fromState, count <= 500 && fromState.getNumItems() > 0);
        menu.addSectionHeader (tr ("CPU"));
        menu.addItem (tr ("Allow threaded processing"), true, ins.threaded, [onTrack] { onTrack ([] (Insert& i) { i.threaded = ! i.threaded; }); });
    }

    menu.addSectionHeader (tr ("Mixer"));
    juce::PopupMenu disk;
    std::vector<int> armed;
    for (int k = 1; k < count; ++k)
        if (engine.isInsertArmed (k))
            armed.push_back (k);
    disk.addItem (tr ("Render armed tracks to wave file(s)...") + "\tAlt+R", ! armed.empty(), false, [&eng, armed] {
        if (! mixerRenderHook)
            return;
        mixerRenderHook (armed, [&eng, armed] (std::vector<juce::File> files) {
            if (eng.getRecordSettings().unarmAfterRender)
                for (int k : armed)
                    eng.armInsert (k, false);
            if (eng.getRecordSettings().renderCreatesClips && ! files.empty())
                placeRenderedFiles (eng, files);
        });
    });
    disk.addItem (tr ("Render selected tracks to wave file(s)...") + "\tShift+Alt+R", ! selected.empty(), false, [selected] {
        if (mixerRenderHook)
            mixerRenderHook (selected, {});
    });
    disk.addSectionHeader (tr ("Options"));
    using Flag = bool AudioEngine::RecordOptions::*;
    const std::pair<const char*, Flag> options[] = {
        { "Auto-unarm (rendering the armed tracks disarms them)", &AudioEngine::RecordOptions::unarmAfterRender },
        { "Auto-create audio clip (the rendered files go on the Playlist)", &AudioEngine::RecordOptions::renderCreatesClips },
        { "Disarm the inserts when recording stops", &AudioEngine::RecordOptions::disarmOnStop },
    };
    for (const auto& [text, flag] : options)
        disk.addItem (tr (text), true, engine.getRecordSettings().*flag, [&eng, f = flag] {
            auto copy = eng.getRecordSettings();
            copy.*f = ! (copy.*f);
            eng.setRecordSettings (copy);
        });
    menu.addSubMenu (tr ("Disk recording"), disk);

    juce::PopupMenu pdc;
    const bool anyManual = std::any_of (song.mixer.begin(), song.mixer.end(), [] (const Insert& i) { return i.latencyMs != 0.0f; });
    pdc.addItem (tr ("Reset manual latency on all tracks"), anyManual, false, [&eng] {
        // needs only the engine, which outlives every view
        juce::AlertWindow::showOkCancelBox (juce::MessageBoxIconType::WarningIcon, tr ("Warning"), tr ("This will reset manual latency values on all mixer tracks."),
                                            tr ("OK"), tr ("Cancel"), nullptr, juce::ModalCallbackFunction::create ([&eng] (int result) {
                                                if (result == 1)
                                                    eng.edit ([] (Song& s) { s.resetManualLatencies(); }, true);
                                            }));
    });
    pdc.addItem (tr ("Automatic (compensate the plugins' latencies)"), true, song.autoPdc, [edit] { edit ([] (Song& s) { s.autoPdc = ! s.autoPdc; }); });
    pdc.addItem (tr ("Compensate automations (delay a plugin's automation with its audio)"), true, song.compensateAutomations,
                 [edit] { edit ([] (Song& s) { s.compensateAutomations = ! s.compensateAutomations; }); });
    menu.addSubMenu (tr ("Plugin delay compensation"), pdc);
    menu.addSubMenu (tr ("Mixer layout"), mixerLayoutMenu (*this));
    mixeroptions::addItems (menu, engine, false);
    return menu;
}

juce::PopupMenu MixerStrips::makeAddSlotMenu()
{
    juce::PopupMenu menu;
    const auto& song = engine.getSong();
    const int n = std::max ((int) song.mixer.size(), 1);
    const bool free = song.insertsAvailable() > 0;
    juce::Component::SafePointer<MixerStrips> safe (this);
    menu.addItem (tr ("Add one"), free, false, [safe, n] {
        if (safe == nullptr)
            return;
        safe->engine.edit ([n] (Song& s) { s.insertMixerInserts (n, 1); }, true);
        safe->revealNewInsert (std::min (n, safe->insertCount() - 1));
    });
    menu.addItem (tr ("Add multiple..."), free, false, [safe, n] {
        if (safe != nullptr)
            safe->askInsertMultiple (n);
    });
    juce::PopupMenu states;
    for (const auto& f : mixerpresets::listStateFiles())
        states.addItem (f.getFileNameWithoutExtension(), [safe, n, f] {
            if (safe == nullptr)
                return;
            if (const int made = mixerpresets::insertTrack (safe->engine, n, f); made >= 1)
                safe->revealNewInsert (made);
        });
    menu.addSubMenu (tr ("Add from state"), states, free && states.getNumItems() > 0);
    return menu;
}

void MixerStrips::revealNewInsert (int insert)
{
    forcedVisible.insert (insert);
    syncWithSong();
    setSelection ({ insert }, insert);
}

bool MixerStrips::isInterestedInDragSource (const SourceDetails& details)
{
    const auto text = details.description.toString();
    if (isEffectDrag (text) || isGeneratorDrag (text))
        return true;
    const auto file = fileFromDrag (text);
    if (file == juce::File())
        return false;
    if (file.getFullPathName() != lastDraggedFile)
    {
        lastDraggedFile = file.getFullPathName();
        lastDraggedIsState = mixerpresets::isMixerStateFile (file);
    }
    return lastDraggedIsState;
}

void MixerStrips::itemDropped (const SourceDetails& details)
{
    const auto text = details.description.toString();
    const int i = insertAt (details.localPosition.x);
    const bool onInsert = i >= 0 && i < insertCount();
    if (const auto file = fileFromDrag (text); file != juce::File() && mixerpresets::isMixerStateFile (file))
    {
        if (! onInsert)
        {
            if (const int made = mixerpresets::insertTrack (engine, insertCount(), file); made >= 1)
                revealNewInsert (made);
            return;
        }
        mixerpresets::loadOnTracks (engine, { i }, file);
        return;
    }
    if (! onInsert)
        return;
    if (isEffectDrag (text))
    {
        if (const auto slot = effectFromEffectDrag (text); slot && onEffectDropped != nullptr)
            onEffectDropped (i, *slot);
    }
    else if (isGeneratorDrag (text))
    {
        if (const auto channel = channelFromGeneratorDrag (text); channel && onChannelDropped != nullptr)
            onChannelDropped (i, *channel);
    }
}

void MixerStrips::showTrackMenu (int t)
{
    buildMenu (t).showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this).withMousePosition());
}

bool MixerStrips::runMenuItem (const juce::String& text)
{
    std::function<void()> action;
    {
        const auto menu = buildMenu (current);
        if (const auto* item = findByText (menu, text))
            action = item->action;
    }
    if (action == nullptr)
        return false;
    action();
    return true;
}

bool MixerStrips::insertMultiple (int t, int n)
{
    const int free = engine.getSong().insertsAvailable();
    if (n > free)
    {
        showMessageAsync (juce::MessageBoxIconType::WarningIcon, tr ("Insert multiple"),
                                                trArgs ("You can add a maximum of {0} inserts.", { juce::String (free) }));
        return false;
    }
    if (n < 1)
        return false;
    const int p = t <= 0 ? 1 : std::clamp (t, 1, insertCount());
    engine.edit ([p, n] (Song& s) { s.insertMixerInserts (p, n); }, true);
    for (int k = p; k < p + n; ++k)
        forcedVisible.insert (k);
    syncWithSong();
    const int focus = std::clamp (p, 0, std::max (insertCount() - 1, 0));
    selection = { focus };
    current = focus;
    repaint();
    if (onSelectInsert)
        onSelectInsert (focus);
    return true;
}

void MixerStrips::askInsertMultiple (int t)
{
    auto* window = new juce::AlertWindow (tr ("Insert multiple"), tr ("How many blank inserts?"), juce::MessageBoxIconType::NoIcon);
    window->addTextEditor ("count", "10");
    if (auto* field = window->getTextEditor ("count"))
        field->setInputRestrictions (4, "0123456789");
    window->addButton (tr ("OK"), 1, juce::KeyPress (juce::KeyPress::returnKey));
    window->addButton (tr ("Cancel"), 0, juce::KeyPress (juce::KeyPress::escapeKey));
    juce::Component::SafePointer<MixerStrips> safe (this);
    window->enterModalState (true, juce::ModalCallbackFunction::create ([window, safe, t] (int result) {
        if (result == 1 && safe != nullptr)
            safe->insertMultiple (t, window->getTextEditorContents ("count").getIntValue());
    }), true);
    if (auto* field = window->getTextEditor ("count"))
    {
        field->grabKeyboardFocus();
        field->selectAll();
    }
}
} // namespace kelv
