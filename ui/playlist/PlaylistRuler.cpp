// The ruler menu, the marker commands and the marker name dialog of the playlist.
#include "ui/playlist/PlaylistComponent.h"

#include "app/platform/Text.h"
#include "engine/AudioEngine.h"
#include "model/Song.h"
#include "model/edit/ClipQueries.h"

namespace kelv
{

std::int64_t PlaylistComponent::barStartNearView() const
{
    const auto v = (std::int64_t) juce::jmax (0.0, viewStartTick);
    const auto range = song().loopRangeAt (v);
    return range.length / 2 < v - range.start ? range.start + range.length : range.start;
}

juce::PopupMenu PlaylistComponent::buildRulerMenu (int x)
{
    auto t = snapTick (xToTick (x), true);
    if (t < 1)
        t = 0;
    const auto& s = song();
    const auto& markers = s.markers();
    int marker = -1;
    for (int i = 0; i < (int) markers.size(); ++i)
        if (std::abs (tickToX ((double) markers[(size_t) i].tick) - x) <= 6.0)
            marker = i;

    juce::Component::SafePointer<PlaylistComponent> self (this);
    auto addWithUndo = [self] (Marker m) {
        if (self != nullptr)
            self->engine.edit ([m] (Song& song) { song.addMarker (m); }, true);
    };
    juce::PopupMenu menu;
    menu.addItem (TRANS ("Add marker here..."), [self, t] { if (self != nullptr) self->editMarkerName (t, -1); });
    juce::PopupMenu signatures;
    for (auto [n, d] : { std::pair { 2, 4 }, { 3, 4 }, { 4, 4 }, { 5, 4 }, { 6, 4 }, { 7, 4 }, { 6, 8 }, { 7, 8 }, { 9, 8 }, { 12, 8 } })
        signatures.addItem (juce::String (n) + "/" + juce::String (d), [addWithUndo, t, n = n, d = d] { addWithUndo (Marker { t, {}, n, d, 0 }); });
    menu.addSubMenu (TRANS ("Time signature change here"), signatures);
    menu.addItem (TRANS ("Add a Start recording marker here"), [addWithUndo, t] { addWithUndo (Marker { t, TRANS ("Start recording").toStdString(), 0, 4, 9 }); });
    menu.addItem (TRANS ("Add a Stop recording marker here"), [addWithUndo, t] { addWithUndo (Marker { t, TRANS ("Stop recording").toStdString(), 0, 4, 10 }); });
    menu.addItem (TRANS ("Add a Start marker here (the song starts here; Performance mode launches the clips before it)"),
                  [addWithUndo, t] { addWithUndo (Marker { t, TRANS ("Start").toStdString(), 0, 4, 5 }); });

    juce::PopupMenu timeMarkers;
    timeMarkers.addItem (TRANS ("Add one...") + "\tAlt+T", [self] { if (self != nullptr) self->runAction ("playlist.markerAdd"); });
    timeMarkers.addItem (TRANS ("Add auto") + "\tCtrl+T", [self] { if (self != nullptr) self->runAction ("playlist.markerAuto"); });
    juce::PopupMenu every;
    for (auto [label, n] : { std::pair { "Bar", 1 }, { "2 bars", 2 }, { "4 bars", 4 }, { "8 bars", 8 } })
        every.addItem (TRANS (label), [self, n = n] { if (self != nullptr) self->engine.edit ([n] (Song& song) { song.addMarkersEvery (n); }, true); });
    timeMarkers.addSubMenu (TRANS ("Add one every"), every);
    timeMarkers.addItem (TRANS ("Add jump to next bar"), [self, t] { if (self != nullptr) self->engine.edit ([t] (Song& song) { song.addJumpToNextBar (t); }, true); });
    timeMarkers.addItem (TRANS ("Add time signature change...") + "\tShift+Alt+T",
                         [self] { if (self != nullptr) self->runAction ("playlist.markerSignature"); });
    timeMarkers.addItem (TRANS ("Place loop") + "\tShift+T", [self] { if (self != nullptr) self->runAction ("playlist.markerLoop"); });
    timeMarkers.addItem (TRANS ("Change to marker loop"), s.loopStart < s.loopEnd, false,
                         [self] { if (self != nullptr) self->engine.edit ([] (Song& song) { song.loopToMarkerLoop(); }, true); });
    menu.addSubMenu (TRANS ("Time markers"), timeMarkers);

    juce::PopupMenu quantize;
    int mode = 0;
    for (const char* label : { "Off", "Beats", "Bars", "2 bars", "4 bars", "8 bars" })
        quantize.addItem (TRANS (label), [self, m = mode++] { if (self != nullptr) self->engine.setQuantizeSongJumps (m); });
    menu.addSubMenu (TRANS ("Quantize song jumps"), quantize);

    if (marker >= 0)
    {
        const auto& m = markers[(size_t) marker];
        menu.addSeparator();
        menu.addSectionHeader (markerLabel (m));
        menu.addItem (TRANS ("Rename marker..."), [self, marker] { if (self != nullptr) self->editMarkerName (0, marker); });
        menu.addItem (TRANS ("Place loop (from this marker to the next)"), [self, marker] {
            if (self == nullptr)
                return;
            const auto& list = self->song().markers();
            if (marker >= (int) list.size())
                return;
            const auto start = list[(size_t) marker].tick;
            auto end = self->song().lengthTicks();
            for (const auto& other : list)
                if (other.tick > start)
                {
                    end = other.tick;
                    break;
                }
            if (start < end)
                self->engine.edit ([start, end] (Song& song) { song.loopStart = start; song.loopEnd = end; }, false);
        });
        juce::PopupMenu actions;
        const int shown = m.numerator > 0 ? 8 : m.action;
        for (auto [label, action] : { std::pair { "None (plain marker)", 0 }, { "Start", 5 }, { "Loop", 4 }, { "Marker loop", 1 }, { "Marker skip", 2 },
                                      { "Marker pause", 3 }, { "Time signature", 8 }, { "Start recording", 9 }, { "Stop recording", 10 } })
            actions.addItem (TRANS (label), true, action == shown, [self, marker, action = action] {
                if (self != nullptr)
                    self->engine.edit ([marker, action] (Song& song) {
                        auto& list = song.editMarkers();
                        if (marker < (int) list.size())
                            setMarkerAction (song, list[(size_t) marker], action);
                    }, true);
            });
        menu.addSubMenu (TRANS ("Marker action"), actions);
        menu.addItem (TRANS ("Remove marker"), [self, marker] {
            if (self != nullptr)
                self->engine.edit ([marker] (Song& song) {
                    auto& list = song.editMarkers();
                    if (marker < (int) list.size())
                        list.erase (list.begin() + marker);
                }, true);
        });
    }
    if (s.loopStart < s.loopEnd)
    {
        menu.addSeparator();
        menu.addItem (TRANS ("Remove loop"), [self] { if (self != nullptr) self->engine.edit ([] (Song& song) { song.loopStart = song.loopEnd = 0; }, false); });
    }
    menu.addSeparator();
    juce::PopupMenu select;
    const auto addSelection = [&select, self] (const char* text, std::vector<int> clips) {
        select.addItem (TRANS (text).replace ("{0}", juce::String ((int) clips.size())), ! clips.empty(), false,
                        [self, clips] { if (self != nullptr) self->setSelectedClips (clips); });
    };
    addSelection ("Overlapping clips ({0})", overlappingClips (s));
    addSelection ("Stacked clips: hidden duplicates ({0})", hiddenDuplicateClips (s));
    addSelection ("Muted clips ({0})", mutedClips (s));
    menu.addSubMenu (TRANS ("Select"), select);
    menu.addItem (TRANS ("Ripple editing (resizing and deleting move the later clips)") + "\tShift+S", true, rippleMode,
                  [self] { if (self != nullptr) self->runAction ("playlist.ripple"); });
    bool audioSelected = false;
    for (int i : selectedClips)
        audioSelected = audioSelected || (i < (int) s.playlist.size() && s.playlist[(size_t) i].kind == Clip::audioClip);
    menu.addItem (TRANS ("Pitch selected audio clips one semitone down") + "\t7", audioSelected, false, [self] { if (self != nullptr) self->runAction ("playlist.pitchClipsDown"); });
    menu.addItem (TRANS ("Pitch selected audio clips one semitone up") + "\t8", audioSelected, false, [self] { if (self != nullptr) self->runAction ("playlist.pitchClipsUp"); });
    menu.addItem (TRANS ("Reverse selected audio clips") + "\t9", audioSelected, false, [self] { if (self != nullptr) self->runAction ("playlist.reverseClips"); });
    menu.addItem (TRANS ("Automatic crossfades (current project)"), true, s.autoCrossfades, [self] { if (self != nullptr) self->runAction ("playlist.autoCrossfades"); });
    menu.addItem (TRANS ("Pattern blocks (current project)"), true, s.patternBlocks, [self] { if (self != nullptr) self->runAction ("playlist.patternBlocks"); });
    menu.addItem (TRANS ("Turn pattern blocks into clips"), ! s.blocks.empty(), false, [self] { if (self != nullptr) self->runAction ("playlist.blocksToClips"); });
    juce::PopupMenu zoom;
    const std::pair<const char*, const char*> zooms[] = {
        { "Zoom in\tPageUp", "playlist.zoomIn" },           { "Zoom out\tPageDown", "playlist.zoomOut" },
        { "Zoom: one bar\tShift+1", "playlist.zoom1" },      { "Zoom: four bars\tShift+2", "playlist.zoom2" },
        { "Zoom: sixteen bars\tShift+3", "playlist.zoom3" }, { "Zoom to show everything\tShift+4", "playlist.zoomAll" },
        { "Zoom to the selection\tShift+5", "playlist.zoomSelection" }, { "Centre the view on the playhead\tShift+0", "playlist.centrePlayhead" },
    };
    for (const auto& [text, id] : zooms)
    {
        const juce::String label (text);
        zoom.addItem (TRANS (label.upToFirstOccurrenceOf ("\t", false, false)) + "\t" + label.fromFirstOccurrenceOf ("\t", false, false),
                      [self, action = std::string (id)] { if (self != nullptr) self->runAction (action); });
    }
    menu.addSubMenu (TRANS ("Zoom"), zoom);
    return menu;
}

void PlaylistComponent::showRulerMenu (int x)
{
    buildRulerMenu (x).showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this).withMousePosition());
}

void PlaylistComponent::editMarkerName (std::int64_t tick, int index)
{
    const auto& markers = song().markers();
    const bool existing = index >= 0 && index < (int) markers.size();
    auto* window = new juce::AlertWindow (index < 0 ? TRANS ("New marker") : TRANS ("Rename marker"), {}, juce::MessageBoxIconType::NoIcon);
    window->addTextEditor ("name", existing ? platform::toText (markers[(size_t) index].name) : TRANS ("Marker"));
    window->addButton (TRANS ("OK"), 1, juce::KeyPress (juce::KeyPress::returnKey));
    window->addButton (TRANS ("Cancel"), 0, juce::KeyPress (juce::KeyPress::escapeKey));
    juce::Component::SafePointer<PlaylistComponent> self (this);
    window->enterModalState (true, juce::ModalCallbackFunction::create ([self, window, tick, index] (int result) {
        if (result != 1 || self == nullptr)
            return;
        const auto name = window->getTextEditorContents ("name").trim().toStdString();
        self->engine.edit (
            [tick, index, name] (Song& s) {
                if (index < 0)
                    s.addMarker (Marker { tick, name, 0, 4, 0 });
                else if (index < (int) s.editMarkers().size())
                    s.editMarkers()[(size_t) index].name = name;
            },
            true);
    }),
                             true);
}

void PlaylistComponent::addMarkerByKey()
{
    const auto& s = song();
    std::int64_t tick;
    const double v = juce::jmax (0.0, viewStartTick), w = lanesWidth() / pixelsPerTick, p = engine.currentTick();
    if (s.loopStart < s.loopEnd)
        tick = s.loopStart;
    else if (v <= p && p <= viewStartTick + w)
        tick = (std::int64_t) p;
    else
        tick = barStartNearView();
    editMarkerName (tick, -1);
}

void PlaylistComponent::addAutoMarker()
{
    const auto t = snapTick (engine.currentTick(), true);
    for (const auto& m : song().markers())
        if (m.tick == t)
            return;
    engine.edit ([t] (Song& s) { s.addAutoMarker (t); }, true);
}

void PlaylistComponent::placeLoopMarker()
{
    const auto& s = song();
    const auto tick = s.loopStart < s.loopEnd ? s.loopStart : barStartNearView();
    engine.edit ([tick] (Song& song) { song.placeLoopMarker (tick); }, true);
}
void PlaylistComponent::addSignatureChangeByKey()
{
    const auto& s = song();
    const bool selection = s.loopStart < s.loopEnd;
    const auto start = selection ? s.loopStart : snapTick (juce::jmax (0.0, engine.currentTick()), true);
    const auto end = selection ? s.loopEnd : (std::int64_t) -1;
    const auto [numerator, denominator] = s.signatureAt (start);
    auto* window = new juce::AlertWindow (TRANS ("Add time signature change..."), {}, juce::MessageBoxIconType::NoIcon, this);
    juce::StringArray numerators, denominators { "1", "2", "4", "8", "16", "32" };
    for (int i = 1; i <= 32; ++i)
        numerators.add (juce::String (i));
    window->addComboBox ("numerator", numerators, TRANS ("Numerator"));
    window->addComboBox ("denominator", denominators, TRANS ("Denominator"));
    window->getComboBoxComponent ("numerator")->setText (juce::String (numerator), juce::dontSendNotification);
    window->getComboBoxComponent ("denominator")->setText (juce::String (denominator), juce::dontSendNotification);
    window->addButton (TRANS ("OK"), 1, juce::KeyPress (juce::KeyPress::returnKey));
    window->addButton (TRANS ("Cancel"), 0, juce::KeyPress (juce::KeyPress::escapeKey));
    juce::Component::SafePointer<PlaylistComponent> self (this);
    window->enterModalState (true, juce::ModalCallbackFunction::create ([self, window, start, end] (int result) {
                                 if (result != 1 || self == nullptr)
                                     return;
                                 const int n = window->getComboBoxComponent ("numerator")->getText().getIntValue();
                                 const int d = window->getComboBoxComponent ("denominator")->getText().getIntValue();
                                 self->engine.edit ([start, end, n, d] (Song& song) { song.addSignatureMarker (start, end, n, d); }, true);
                             }),
                             true);
}
} // namespace kelv
