#include "ui/export/ExportPanel.h"

#include "app/Translation.h"
#include "app/platform/Folders.h"
#include "app/platform/Text.h"
#include "engine/AudioEngine.h"
#include "fx/mastering/LoudnessMastering.h"
#include "io/export/ExportJob.h"
#include "io/export/ExportSong.h"
#include "ui/export/ExportThread.h"
#include "ui/export/StemsThread.h"
#include "ui/project/SecondaryWindows.h"
#include "ui/theme/Theme.h"
#include "ui/widgets/FileChoosers.h"

#include <cmath>

namespace kelv
{
namespace
{
    const juce::StringArray formatNames { "WAV", "MP3", "OGG", "FLAC" };
    constexpr double tailChoices[] { 3.0, 6.0, 12.0, 30.0 };
    constexpr int hardwareInsertKind = 106;
    constexpr int patcherEffectKind = 91;
    constexpr int patcherInstrumentKind = 41;
    juce::File lastExportFolder;

    juce::File settingsFileOf() { return platform::settingsFile ("export-settings.txt"); }

    const char* const separator = "  \xc2\xb7  ";
} // namespace

Segmented::Segmented (const juce::StringArray& items)
{
    for (int i = 0; i < items.size(); ++i)
    {
        auto button = std::make_unique<juce::TextButton> (items[i]);
        button->setClickingTogglesState (true);
        button->setRadioGroupId (8401);
        const int edges = items.size() == 1 ? 0
                          : i == 0           ? juce::Button::ConnectedOnRight
                          : i == items.size() - 1 ? juce::Button::ConnectedOnLeft
                                                  : juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight;
        button->setConnectedEdges (edges);
        button->setColour (juce::TextButton::buttonColourId, theme::controlFill);
        button->setColour (juce::TextButton::buttonOnColourId, theme::accent);
        button->setColour (juce::TextButton::textColourOnId, theme::textOnAccent);
        button->onClick = [this, i]
        {
            if (buttons[(size_t) i]->getToggleState() && onChange)
                onChange (i);
        };
        addAndMakeVisible (*button);
        buttons.push_back (std::move (button));
    }
}

Segmented::~Segmented() = default;

void Segmented::resized()
{
    const int n = std::max (1, (int) buttons.size());
    for (int i = 0; i < (int) buttons.size(); ++i)
    {
        const int x0 = juce::roundToInt (i * getWidth() / (double) n), x1 = juce::roundToInt ((i + 1) * getWidth() / (double) n);
        buttons[(size_t) i]->setBounds (x0, 0, x1 - x0, getHeight());
    }
}

int Segmented::selected() const
{
    for (int i = 0; i < (int) buttons.size(); ++i)
        if (buttons[(size_t) i]->getToggleState())
            return i;
    return 0;
}

void Segmented::select (int index)
{
    if (index >= 0 && index < (int) buttons.size())
        buttons[(size_t) index]->setToggleState (true, juce::dontSendNotification);
}

void countPatcherHardwareInserts (const PatcherDoc& document, bool enabled, int& count)
{
    for (const auto& node : document.nodes)
    {
        if (node.kind != PatchNode::channelNode)
        {
            if (node.effect.kind == patcherEffectKind)
                countPatcherHardwareInserts (node.effect.patcher, enabled && node.effect.on, count);
            else if (node.effect.kind == hardwareInsertKind && enabled && node.effect.on)
                ++count;
        }
        else if (node.channel.instrument == patcherInstrumentKind)
        {
            countPatcherHardwareInserts (node.channel.patcher, enabled, count);
        }
    }
}

int countHardwareInserts (const Song& song)
{
    int count = 0;
    for (const auto& insert : song.mixer)
        for (const auto& slot : insert.effects)
        {
            if (slot.kind == hardwareInsertKind && slot.on)
                ++count;
            else if (slot.kind == patcherEffectKind)
                countPatcherHardwareInserts (slot.patcher, slot.on, count);
        }
    for (const auto& channel : song.channels)
        if (channel.instrument == patcherInstrumentKind)
            countPatcherHardwareInserts (channel.patcher, true, count);
    return count;
}

juce::String exportSummaryLine1 (const Song& song, const exportopts::Options& o, bool realTime, const std::vector<int>& tracks)
{
    const double secs = exportopts::renderSeconds (song, o);
    const double bars = exportopts::barsIn (secs, song.bpm, song.beatsPerBar);
    auto line = trArgs ("Length: {0} bars", { juce::String ((long long) std::ceil (bars - 0.01)) });
    line << separator << trArgs ("Total time: {0}", { juce::String (durationText (secs)) });
    if (o.tail == 1)
        line << " " << trArgs ("(+ tail up to {0} s)", { juce::String ((int) o.maxTail) });
    if (o.format == exportopts::mp3 && exportopts::mp3SampleRate (o.sampleRate) != o.sampleRate)
        line << separator << trArgs ("MP3 at {0} Hz", { juce::String ((int) exportopts::mp3SampleRate (o.sampleRate)) });
    if (! realTime && o.stems != 0)
    {
        const auto count = (o.stemsMaster ? 1 : 0)
                           + (int) (o.stems == 2 ? soundingChannels (song, o.range).size() : stemInserts (song, tracks).size());
        line << separator << trArgs ("{0} file(s)", { juce::String (count) });
    }
    else
    {
        line << separator << trArgs ("Disk space: {0}", { juce::File::descriptionOfSizeInBytes (exportopts::estimatedBytes (o, secs)) });
    }
    if (realTime)
        line << separator << trArgs ("{0} Hz (device)", { juce::String ((int) o.sampleRate) });
    return line;
}

juce::String exportSummaryLine2 (const Song& song, const exportopts::Options& o, bool realTime, bool deviceOpen)
{
    if (! song.mixer.empty() && song.mixer[0].muted)
        return tr ("The Master insert is muted: the file will be silent");
    if (o.range == 2 && ! song.hasLoopRegion())
        return tr ("There is no Playlist selection: the whole song is rendered");
    if (realTime && deviceOpen)
        return trArgs ("Real time ({0}): leave the transport alone while it records",
                       { juce::String (durationText (exportopts::renderSeconds (song, o))) });
    if (realTime)
        return tr ("No audio device is open: a real-time export needs one");
    if (countHardwareInserts (song) > 0)
        return tr ("Hardware inserts pass their dry signal in an export (tick \"Render through the hardware in real time\" to keep their return)");
    return {};
}

ExportPanel::ExportPanel (AudioEngine& audioEngine, const juce::File& projectFolder, const juce::String& fileName, bool rememberSettings,
                          int forcedFormat, std::shared_ptr<ClipRenderMode> clip, std::vector<int> inserts)
    : engine (audioEngine),
      folder (projectFolder),
      name (fileName),
      remember (rememberSettings && clip == nullptr),
      clipMode (std::move (clip)),
      tracks (std::move (inserts))
{
    if (remember)
        settings = exportopts::fromText (platform::readTextFile (settingsFileOf()).toStdString());
    if (clipMode != nullptr)
        settings = loadRenderSettings (clipMode->mode);
    loadedStems = settings.stems;
    loadedStemsMaster = settings.stemsMaster;
    if (! tracks.empty())
    {
        settings.stems = 1;
        settings.stemsMaster = std::find (tracks.begin(), tracks.end(), 0) != tracks.end();
    }
    else if (forcedFormat >= 0 && forcedFormat <= 3)
        settings = exportopts::withOnlyFormat (settings, forcedFormat);
    const auto& song = engine.getSong();
    if (clipMode == nullptr && ! (settings.range == 2 && song.hasLoopRegion()))
        settings.range = (song.mode == 1 && ! song.playlist.empty()) || song.usesPatternBlocks() ? 0 : 1;

    auto title = [this] (const juce::String& text)
    {
        titles.push_back (std::make_unique<settingsui::SectionTitle> (text));
        addAndMakeVisible (*titles.back());
    };
    title (tr ("What to render"));
    title (tr ("Output format"));
    title (tr ("Mix"));

    addRow ("Range", tr ("Range"), { tr ("Song (Playlist)"), tr ("Current pattern"), tr ("Playlist selection") },
            tr ("What is rendered: the arrangement, the current pattern, or the Playlist's time selection"));
    juce::StringArray plays { tr ("Once") };
    for (int n = 2; n <= 16; ++n)
        plays.add (trArgs ("{0} times", { juce::String (n) }));
    addRow ("Play", tr ("Play"), plays, tr ("How many times the range plays in the file"));
    addRow ("Tail", tr ("Tail"), { tr ("Cut remainder"), tr ("Leave remainder"), tr ("Wrap remainder") },
            tr ("Cut: stop exactly at the end (loops). Leave: let reverbs and releases ring out (songs). Wrap: mix the tail into the start (seamless loops)"));
    addRow ("Longest tail", tr ("Longest tail"), { "3 s", "6 s", "12 s", "30 s" }, tr ("The tail stops earlier when the sound has faded out"));
    addRow ("Files", tr ("Files"), { tr ("One file (the mix)"), tr ("One per mixer insert (stems)"), tr ("One per channel (stems)") },
            tr ("Stems: a file for each mixer insert that gets sound, or for each channel that plays"));
    addToggle (tr ("Also the full mix"), {});

    format = std::make_unique<Segmented> (formatNames);
    format->onChange = [this] (int) { readControls(); };
    addAndMakeVisible (*format);
    alsoSaveLabel = std::make_unique<juce::Label>();
    ui::setLabel (*alsoSaveLabel, tr ("Also save"), true);
    addAndMakeVisible (*alsoSaveLabel);
    for (const auto& f : formatNames)
    {
        auto toggle = std::make_unique<juce::ToggleButton> (f);
        toggle->setTooltip (trArgs ("Also write the {0} file from the same render (same name, its own extension)", { f }));
        toggle->onClick = [this] { readControls(); };
        addAndMakeVisible (*toggle);
        alsoSaveToggles.push_back (std::move (toggle));
    }
    addRow ("Bit depth", tr ("Bit depth"), { tr ("16 bits (integer)"), tr ("24 bits (integer)"), tr ("32 bits (float)") }, {});
    juce::StringArray mp3Rates, oggRates, rates;
    for (const int k : exportopts::mp3KbpsChoices())
        mp3Rates.add (juce::String (k) + " kbps");
    for (const int k : exportopts::oggKbpsChoices())
        oggRates.add (juce::String (k) + " kbps");
    for (const double r : exportopts::sampleRateChoices())
        rates.add (juce::String ((int) r) + " Hz");
    addRow ("Bitrate", tr ("Bitrate"), mp3Rates, tr ("Constant bitrate (higher: better sound, bigger file)"));
    addRow ("Ogg bitrate", tr ("Bitrate"), oggRates, {});
    addRow ("Compression", tr ("Compression"), { tr ("0 (fastest)"), "1", "2", "3", "4", tr ("5 (default)"), "6", "7", tr ("8 (smallest)") },
            tr ("FLAC is lossless at every level; higher levels make smaller files and take longer"));
    addRow ("Sample rate", tr ("Sample rate"), rates, {});
    addRow ("Channels", tr ("Channels"), { tr ("Stereo"), tr ("Mono (both sides mixed)"), tr ("Mono (left only)"), tr ("Mono (right only)") }, {});
    addRow ("Dither", tr ("Dither"), { tr ("Off"), tr ("TPDF"), tr ("TPDF + noise shaping") },
            tr ("Hides the rounding noise of 16 and 24 bit files (noise shaping moves it where the ear is least sensitive)"));

    addToggle (tr ("Normalize (peak to 0 dB)"), tr ("Raises or lowers the whole file so its loudest peak reaches full scale"));
    addToggle (tr ("Master effects"), tr ("Off: the Master insert's effects are bypassed for the export"));
    addToggle (tr ("Insert effects"), tr ("Off: the effects of the inserts (not the Master's) are bypassed for the export"));
    addToggle (tr ("Trim the delay compensation's silence"), tr ("Removes the silence plugin latency compensation adds at the start"));
    addToggle (tr ("HQ for all plugins"), tr ("Plugins with a separate render quality use it, and HQ switches are turned on for the export. Off: the export uses the playback quality, so it sounds exactly like what you heard"));
    addToggle (tr ("Show the file(s) when complete"), tr ("Opens the file manager on the exported file when the export is done"));
    addToggle (tr ("Disable maximum polyphony"), tr ("The channels' Max polyphony is lifted for the export, so no note is cut by the voice limit"));
    addToggle (tr ("Plugin warm-up"), tr ("Before the export starts, third-party plugins process a moment of silence until they have finished loading their settings (bridged plugins, samplers that load in the background), so the file does not start with half-loaded effects"));
    addToggle (tr ("Render through the hardware in real time"), tr ("The song plays through the audio device while it is recorded, so the hardware inserts' gear is in the file (the export takes as long as the song). At the device's sample rate, played once, with the playback quality: what you hear"));
    addToggle (tr ("Tempo information"), tr ("WAV: stores the tempo, the length in beats and the meter (an acid chunk), so other programs play the file at the song's tempo"));
    addToggle (tr ("Loop markers"), tr ("WAV: marks the music (without the tail) as the file's loop (a smpl chunk), for samplers"));
    addToggle (tr ("Playlist markers"), tr ("WAV: the Playlist's markers become cue points with their names (cue and labl chunks)"));

    comboFor ("Range").setItemEnabled (3, clipMode != nullptr || song.hasLoopRegion());
    toggleFor (tr ("Render through the hardware in real time")).setVisible (clipMode == nullptr && tracks.empty() && countHardwareInserts (song) > 0);
    if (! tracks.empty())
    {
        juce::StringArray names;
        for (const int k : stemInserts (song, tracks))
            names.add (juce::String (k) + " " + juce::String::fromUTF8 (song.mixer[(size_t) k].name.c_str()));
        ui::setLabel (tracksLabel, tr ("Tracks"), true);
        tracksText.setText (names.joinIntoString (", "), juce::dontSendNotification);
        tracksText.setTooltip (names.joinIntoString ("\n"));
        tracksText.setFont (juce::Font (12.0f));
        tracksText.setMinimumHorizontalScale (0.7f);
        tracksText.setColour (juce::Label::textColourId, theme::text);
        addAndMakeVisible (tracksLabel);
        addAndMakeVisible (tracksText);
    }
    if (clipMode != nullptr)
    {
        for (const auto* key : { "Range", "Play", "Files" })
            comboFor (key).setEnabled (false);
        format->setEnabled (false);
    }

    for (auto* label : { &summary1, &summary2 })
    {
        label->setFont (juce::Font (12.0f));
        label->setMinimumHorizontalScale (0.7f);
        addAndMakeVisible (*label);
    }
    summary1.setColour (juce::Label::textColourId, theme::text);
    summary2.setColour (juce::Label::textColourId, theme::amber);

    exportButton.setButtonText (clipMode != nullptr ? clipMode->buttonText : tr ("Export..."));
    exportButton.setColour (juce::TextButton::buttonColourId, theme::accent);
    exportButton.setColour (juce::TextButton::textColourOffId, theme::textOnAccent);
    exportButton.onClick = [this]
    {
        if (clipMode != nullptr)
            renderClips();
        else
            chooseFile();
    };
    cancelButton.setButtonText (tr ("Cancel"));
    cancelButton.onClick = [this] { closeDialog(); };
    addAndMakeVisible (exportButton);
    addAndMakeVisible (cancelButton);

    syncControls();
    const bool realTimeRow = toggleFor (tr ("Render through the hardware in real time")).isVisible();
    setSize (620, std::max (tracks.empty() ? 221 : 261, 278) + 202 + (realTimeRow ? 26 : 0));
}

ExportPanel::~ExportPanel() = default;

void ExportPanel::enableMaster()
{
    mastering = true;
    masterBackup = settings;
    settings.master = true;
    settings.stems = 0;
    settings.stemsMaster = false;
    ui::setLabel (loudnessLabel, tr ("Loudness"), true);
    for (const double target : loudnessTargets())
        loudness.addItem (trArgs ("{0} LUFS", { juce::String ((int) target) }), (int) -target);
    loudness.setTooltip (tr ("The integrated loudness of the mastered file (-14 LUFS: what streaming services play at); the peaks stay under -1 dB true peak"));
    loudness.onChange = [this]
    {
        settings.masterLufs = -(double) loudness.getSelectedId();
        updateState();
    };
    addAndMakeVisible (loudnessLabel);
    addAndMakeVisible (loudness);
    rowFor ("Files")->label->setVisible (false);
    comboFor ("Files").setVisible (false);
    toggleFor (tr ("Also the full mix")).setVisible (false);
    toggleFor (tr ("Render through the hardware in real time")).setVisible (false);
    syncControls();
}

juce::ComboBox& ExportPanel::addRow (const juce::String& key, const juce::String& labelText, const juce::StringArray& items,
                                     const juce::String& tooltip)
{
    Row row;
    row.key = key;
    row.label = std::make_unique<juce::Label>();
    ui::setLabel (*row.label, labelText, true);
    row.combo = std::make_unique<juce::ComboBox>();
    row.combo->addItemList (items, 1);
    row.combo->setTooltip (tooltip);
    row.combo->onChange = [this] { readControls(); };
    addAndMakeVisible (*row.label);
    addAndMakeVisible (*row.combo);
    rows.push_back (std::move (row));
    return *rows.back().combo;
}

juce::ToggleButton& ExportPanel::addToggle (const juce::String& text, const juce::String& tooltip)
{
    auto toggle = std::make_unique<juce::ToggleButton> (text);
    toggle->setTooltip (tooltip);
    toggle->onClick = [this] { readControls(); };
    addAndMakeVisible (*toggle);
    toggles.push_back (std::move (toggle));
    return *toggles.back();
}

ExportPanel::Row* ExportPanel::rowFor (const juce::String& key)
{
    for (auto& row : rows)
        if (row.key == key)
            return &row;
    return nullptr;
}

juce::ComboBox& ExportPanel::comboFor (const juce::String& key)
{
    auto* row = rowFor (key);
    jassert (row != nullptr);
    return *row->combo;
}

juce::ToggleButton& ExportPanel::toggleFor (const juce::String& text)
{
    for (auto& toggle : toggles)
        if (toggle->getButtonText() == text)
            return *toggle;
    jassertfalse;
    return *toggles.front();
}

void ExportPanel::syncControls()
{
    const auto n = juce::dontSendNotification;
    comboFor ("Range").setSelectedItemIndex (settings.range, n);
    comboFor ("Play").setSelectedItemIndex (settings.loops - 1, n);
    comboFor ("Tail").setSelectedItemIndex (settings.tail, n);
    comboFor ("Files").setSelectedItemIndex (settings.stems, n);
    int nearest = 0;
    for (int i = 1; i < 4; ++i)
        if (std::abs (tailChoices[i] - settings.maxTail) < std::abs (tailChoices[nearest] - settings.maxTail))
            nearest = i;
    comboFor ("Longest tail").setSelectedItemIndex (nearest, n);
    toggleFor (tr ("Also the full mix")).setToggleState (settings.stemsMaster, n);
    if (mastering)
    {
        const auto& targets = loudnessTargets();
        size_t best = 0;
        for (size_t i = 1; i < targets.size(); ++i)
            if (std::abs (targets[i] - settings.masterLufs) < std::abs (targets[best] - settings.masterLufs))
                best = i;
        loudness.setSelectedId ((int) -targets[best], n);
    }
    format->select (settings.format);

    const int bitIndex = settings.format == exportopts::flac ? (settings.flacBits == 16 ? 0 : 1)
                         : settings.wavBits == 16            ? 0
                         : settings.wavBits == 24            ? 1
                                                             : 2;
    comboFor ("Bit depth").setSelectedItemIndex (bitIndex, n);
    auto indexIn = [] (const auto& list, auto value)
    {
        const auto it = std::find (list.begin(), list.end(), value);
        return it == list.end() ? 0 : (int) (it - list.begin());
    };
    comboFor ("Bitrate").setSelectedItemIndex (indexIn (exportopts::mp3KbpsChoices(), settings.mp3Kbps), n);
    comboFor ("Ogg bitrate").setSelectedItemIndex (indexIn (exportopts::oggKbpsChoices(), settings.oggKbps), n);
    comboFor ("Compression").setSelectedItemIndex (settings.flacLevel, n);
    comboFor ("Sample rate").setSelectedItemIndex (indexIn (exportopts::sampleRateChoices(), settings.sampleRate), n);
    comboFor ("Channels").setSelectedItemIndex (settings.channels, n);
    comboFor ("Dither").setSelectedItemIndex (settings.dither, n);

    toggleFor (tr ("Normalize (peak to 0 dB)")).setToggleState (settings.normalize, n);
    toggleFor (tr ("Master effects")).setToggleState (settings.masterEffects, n);
    toggleFor (tr ("Insert effects")).setToggleState (settings.insertEffects, n);
    toggleFor (tr ("Trim the delay compensation's silence")).setToggleState (settings.trimPdc, n);
    toggleFor (tr ("HQ for all plugins")).setToggleState (settings.hqAllPlugins, n);
    toggleFor (tr ("Show the file(s) when complete")).setToggleState (settings.showWhenDone, n);
    toggleFor (tr ("Disable maximum polyphony")).setToggleState (settings.disableMaxPolyphony, n);
    toggleFor (tr ("Plugin warm-up")).setToggleState (settings.pluginWarmUp, n);
    toggleFor (tr ("Render through the hardware in real time")).setToggleState (realTime, n);
    toggleFor (tr ("Tempo information")).setToggleState (settings.saveTempo, n);
    toggleFor (tr ("Loop markers")).setToggleState (settings.loopMarkers, n);
    toggleFor (tr ("Playlist markers")).setToggleState (settings.playlistMarkers, n);
    for (int f = 0; f < 4; ++f)
        alsoSave (f).setToggleState (f == settings.format || (settings.moreFormats & (1u << f)) != 0, n);
    updateState();
}

void ExportPanel::readControls()
{
    const int oldFormat = settings.format;
    auto o = settings;
    o.range = std::max (0, comboFor ("Range").getSelectedItemIndex());
    o.loops = comboFor ("Play").getSelectedItemIndex() + 1;
    o.tail = std::max (0, comboFor ("Tail").getSelectedItemIndex());
    o.maxTail = tailChoices[std::clamp (comboFor ("Longest tail").getSelectedItemIndex(), 0, 3)];
    o.stems = std::max (0, comboFor ("Files").getSelectedItemIndex());
    o.stemsMaster = toggleFor (tr ("Also the full mix")).getToggleState();
    o.format = format->selected();
    if (o.format == oldFormat)
    {
        const int i = comboFor ("Bit depth").getSelectedItemIndex();
        if (o.format == exportopts::flac)
            o.flacBits = i != 0 ? 24 : 16;
        else
            o.wavBits = i == 0 ? 16 : i == 1 ? 24 : 32;
    }
    auto entry = [] (const auto& list, int index) { return list[(size_t) std::clamp (index, 0, (int) list.size() - 1)]; };
    o.mp3Kbps = entry (exportopts::mp3KbpsChoices(), comboFor ("Bitrate").getSelectedItemIndex());
    o.oggKbps = entry (exportopts::oggKbpsChoices(), comboFor ("Ogg bitrate").getSelectedItemIndex());
    o.flacLevel = std::clamp (comboFor ("Compression").getSelectedItemIndex(), 0, 8);
    if (! realTime)
        o.sampleRate = entry (exportopts::sampleRateChoices(), comboFor ("Sample rate").getSelectedItemIndex());
    o.channels = std::max (0, comboFor ("Channels").getSelectedItemIndex());
    o.dither = std::max (0, comboFor ("Dither").getSelectedItemIndex());
    o.normalize = toggleFor (tr ("Normalize (peak to 0 dB)")).getToggleState() && ! mastering;
    if (mastering)
    {
        o.master = true;
        o.stems = 0;
    }
    o.trimPdc = toggleFor (tr ("Trim the delay compensation's silence")).getToggleState();
    o.showWhenDone = toggleFor (tr ("Show the file(s) when complete")).getToggleState();
    o.saveTempo = toggleFor (tr ("Tempo information")).getToggleState();
    o.loopMarkers = toggleFor (tr ("Loop markers")).getToggleState();
    o.playlistMarkers = toggleFor (tr ("Playlist markers")).getToggleState();
    if (! realTime)
    {
        // In real time these show forced values: the user's own come back when it is switched off.
        o.masterEffects = toggleFor (tr ("Master effects")).getToggleState();
        o.insertEffects = toggleFor (tr ("Insert effects")).getToggleState();
        o.hqAllPlugins = toggleFor (tr ("HQ for all plugins")).getToggleState();
        o.pluginWarmUp = toggleFor (tr ("Plugin warm-up")).getToggleState();
        o.disableMaxPolyphony = toggleFor (tr ("Disable maximum polyphony")).getToggleState();
    }
    auto& realTimeToggle = toggleFor (tr ("Render through the hardware in real time"));
    realTime = realTimeToggle.isVisible() && realTimeToggle.getToggleState();
    o.moreFormats = 0;
    for (int f = 0; f < 4; ++f)
        if (f != oldFormat && alsoSave (f).getToggleState())
            o.moreFormats |= 1u << f;
    settings = exportopts::sanitize (o);
    if (settings.format != oldFormat)
        syncControls();
    else
        updateState();
}

void ExportPanel::updateState()
{
    const bool wav = settings.format == exportopts::wav, flac = settings.format == exportopts::flac;
    const bool mp3 = settings.format == exportopts::mp3, ogg = settings.format == exportopts::ogg;
    comboFor ("Bit depth").setItemEnabled (3, wav);
    comboFor ("Longest tail").setEnabled (settings.tail != 0);
    comboFor ("Play").setEnabled (! realTime && clipMode == nullptr);
    comboFor ("Sample rate").setEnabled (! realTime);
    comboFor ("Files").setEnabled (! realTime && clipMode == nullptr && tracks.empty());
    toggleFor (tr ("Also the full mix")).setEnabled (! realTime && settings.stems != 0 && clipMode == nullptr);
    for (const auto* text : { "Master effects", "Insert effects", "HQ for all plugins", "Disable maximum polyphony", "Plugin warm-up" })
        toggleFor (tr (text)).setEnabled (! realTime);
    comboFor ("Range").setItemEnabled (2, ! realTime);
    toggleFor (tr ("Normalize (peak to 0 dB)")).setEnabled (! mastering);
    const bool dither = flac || (wav && settings.wavBits != 32);
    rowFor ("Dither")->label->setEnabled (dither);
    comboFor ("Dither").setEnabled (dither);
    for (int f = 0; f < 4; ++f)
        alsoSave (f).setEnabled (clipMode == nullptr && f != settings.format);
    const bool writesWav = wav || (settings.moreFormats & 1u) != 0;
    for (const auto* text : { "Tempo information", "Loop markers", "Playlist markers" })
        toggleFor (tr (text)).setEnabled (writesWav);

    const auto effective = realTime ? exportopts::forRealtime (settings, engine.getTransport().sampleRate.load()) : settings;
    if (realTime)
    {
        const auto n = juce::dontSendNotification;
        toggleFor (tr ("Master effects")).setToggleState (effective.masterEffects, n);
        toggleFor (tr ("Insert effects")).setToggleState (effective.insertEffects, n);
        toggleFor (tr ("HQ for all plugins")).setToggleState (effective.hqAllPlugins, n);
        toggleFor (tr ("Plugin warm-up")).setToggleState (effective.pluginWarmUp, n);
        toggleFor (tr ("Disable maximum polyphony")).setToggleState (effective.disableMaxPolyphony, n);
    }
    const auto& rates = exportopts::sampleRateChoices();
    const auto rate = std::find (rates.begin(), rates.end(), effective.sampleRate);
    if (rate != rates.end())
        comboFor ("Sample rate").setSelectedItemIndex ((int) (rate - rates.begin()), juce::dontSendNotification);

    rowFor ("Bit depth")->label->setVisible (wav || flac);
    comboFor ("Bit depth").setVisible (wav || flac);
    rowFor ("Bitrate")->label->setVisible (mp3 || ogg);
    comboFor ("Bitrate").setVisible (mp3);
    rowFor ("Ogg bitrate")->label->setVisible (false);
    comboFor ("Ogg bitrate").setVisible (ogg);
    rowFor ("Compression")->label->setVisible (flac);
    comboFor ("Compression").setVisible (flac);

    const auto& song = clipMode != nullptr ? clipMode->song : engine.getSong();
    summary1.setText (exportSummaryLine1 (song, effective, realTime, tracks), juce::dontSendNotification);
    summary2.setText (exportSummaryLine2 (song, effective, realTime, engine.getDeviceManager().getCurrentAudioDevice() != nullptr),
                      juce::dontSendNotification);
    resized();
    repaint();
}

void ExportPanel::paint (juce::Graphics& g)
{
    g.fillAll (theme::background);
    const int x = (getWidth() - 56) / 2 + 28;
    if (columnsBottom - 8 > 30)
    {
        g.setColour (theme::border);
        g.fillRect (x, 22, 1, columnsBottom - 8 - 22);
    }
}

void ExportPanel::resized()
{
    auto content = getLocalBounds().reduced (16, 12);
    auto strip = content.removeFromBottom (32);
    cancelButton.setBounds (strip.removeFromRight (96));
    strip.removeFromRight (8);
    exportButton.setBounds (strip.removeFromRight (128));
    summary1.setBounds (strip.removeFromTop (16));
    summary2.setBounds (strip);
    content.removeFromBottom (8);

    auto& realTimeToggle = toggleFor (tr ("Render through the hardware in real time"));
    auto mix = content.removeFromBottom (realTimeToggle.isVisible() ? 158 : 132);
    titles[2]->setBounds (mix.removeFromTop (26));
    mix.removeFromTop (4);
    const std::vector<std::vector<const char*>> mixRows {
        { "Normalize (peak to 0 dB)", "Master effects", "Trim the delay compensation's silence" },
        { "HQ for all plugins", "Disable maximum polyphony", "Show the file(s) when complete" },
        { "Plugin warm-up", "Insert effects" },
        { "Tempo information", "Loop markers", "Playlist markers" },
    };
    for (const auto& row : mixRows)
    {
        auto line = mix.removeFromTop (24);
        mix.removeFromTop (2);
        const int widths[] { std::min (line.getWidth(), 200), 196, 1 << 20 };
        for (size_t i = 0; i < row.size(); ++i)
            toggleFor (tr (row[i])).setBounds (line.removeFromLeft (std::min (widths[i], line.getWidth())));
    }
    if (realTimeToggle.isVisible())
        realTimeToggle.setBounds (mix.removeFromTop (24));
    content.removeFromBottom (6);
    columnsBottom = content.getBottom();

    const int columnWidth = (content.getWidth() - 24) / 2;
    auto left = content.removeFromLeft (columnWidth);
    content.removeFromLeft (24);
    auto right = content;
    const int labelWidth = 110;

    auto place = [labelWidth] (juce::Rectangle<int>& column, Row& row)
    {
        auto line = column.removeFromTop (26);
        column.removeFromTop (7);
        row.label->setBounds (line.removeFromLeft (std::min (labelWidth, line.getWidth())));
        row.combo->setBounds (line);
    };
    titles[0]->setBounds (left.removeFromTop (26));
    left.removeFromTop (8);
    for (const auto* key : { "Range", "Play", "Tail", "Longest tail" })
        place (left, *rowFor (key));
    if (mastering)
    {
        auto line = left.removeFromTop (26);
        left.removeFromTop (7);
        loudnessLabel.setBounds (line.removeFromLeft (std::min (labelWidth, line.getWidth())));
        loudness.setBounds (line);
    }
    else
    {
        place (left, *rowFor ("Files"));
    }
    toggleFor (tr ("Also the full mix")).setBounds (left.removeFromTop (22).withTrimmedLeft (std::min (labelWidth, left.getWidth())));
    if (! tracks.empty())
    {
        left.removeFromTop (7);
        auto line = left.removeFromTop (26);
        tracksLabel.setBounds (line.removeFromLeft (std::min (labelWidth, line.getWidth())));
        tracksText.setBounds (line);
    }

    titles[1]->setBounds (right.removeFromTop (26));
    right.removeFromTop (8);
    format->setBounds (right.removeFromTop (28));
    right.removeFromTop (4);
    auto alsoRow = right.removeFromTop (22);
    alsoSaveLabel->setBounds (alsoRow.removeFromLeft (std::clamp (alsoRow.getWidth() - 216, 0, 70)));
    const int quarter = alsoRow.getWidth() / 4;
    for (auto& toggle : alsoSaveToggles)
        toggle->setBounds (alsoRow.removeFromLeft (quarter));
    right.removeFromTop (7);
    const bool wav = settings.format == exportopts::wav, flac = settings.format == exportopts::flac;
    std::vector<const char*> shown;
    if (wav || flac)
        shown.push_back ("Bit depth");
    if (flac)
        shown.push_back ("Compression");
    if (settings.format == exportopts::mp3)
        shown.push_back ("Bitrate");
    if (settings.format == exportopts::ogg)
        shown.push_back ("Ogg bitrate");
    for (const auto* key : { "Sample rate", "Channels", "Dither" })
        shown.push_back (key);
    for (const auto* key : shown)
        place (right, *rowFor (key));
    if (settings.format == exportopts::ogg)
        rowFor ("Bitrate")->label->setBounds (rowFor ("Ogg bitrate")->label->getBounds());
}

void ExportPanel::closeDialog()
{
    if (auto* dialog = findParentComponentOfClass<juce::DialogWindow>())
        dialog->exitModalState (0);
}

void ExportPanel::saveRemembered() const
{
    if (! remember)
        return;
    // The Master dialog's forced choices are not remembered for the export dialog.
    auto saved = settings;
    if (! tracks.empty())
    {
        saved.stems = loadedStems;
        saved.stemsMaster = loadedStemsMaster;
    }
    if (mastering)
    {
        saved.master = false;
        saved.stems = masterBackup.stems;
        saved.stemsMaster = masterBackup.stemsMaster;
        saved.normalize = masterBackup.normalize;
    }
    settingsFileOf().replaceWithText (juce::String (exportopts::toText (saved)), false, false, "\r\n");
}

void ExportPanel::chooseFile()
{
    readControls();
    saveRemembered();

    const auto ext = juce::String (exportopts::extension (settings.format));
    if (! tracks.empty() && ! realTime && settings.stems != 0 && ! settings.stemsMaster)
    {
        // Inserts that all record to files of their own are written there without asking.
        const auto& song = engine.getSong();
        const auto inserts = stemInserts (song, tracks);
        const bool allRecord = ! inserts.empty() && std::all_of (inserts.begin(), inserts.end(), [&song] (int k)
                                                                  { return juce::File::isAbsolutePath (juce::String::fromUTF8 (song.mixer[(size_t) k].recordTo.c_str())); });
        if (allRecord)
        {
            engine.capturePluginStates();
            const auto target = platform::toFile (song.mixer[(size_t) inserts.front()].recordTo).withFileExtension (ext);
            target.getParentDirectory().createDirectory();
            auto& audioEngine = engine;
            const auto options = settings;
            const auto list = tracks;
            auto done = onDone;
            closeDialog();
            (new StemsThread (audioEngine, options, target, list, std::move (done)))->launchThread();
            return;
        }
    }
    const auto start = lastExportFolder.isDirectory() ? lastExportFolder
                       : folder.isDirectory()          ? folder
                                                       : platform::musicFolder();
    ui::makeChooser (chooser, tr ("Export audio"), start.getChildFile (name + ext), "*" + ext);
    juce::Component::SafePointer<ExportPanel> panel (this);
    ui::launchChooser (chooser, juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::warnAboutOverwriting,
                       [panel] (const juce::FileChooser& fc)
                       {
                           if (panel != nullptr && fc.getResult() != juce::File())
                               panel->startExport (fc.getResult());
                       });
}

void ExportPanel::startExport (const juce::File& chosen)
{
    const auto ext = juce::String (exportopts::extension (settings.format));
    const auto result = chosen.hasFileExtension (ext) ? chosen : chosen.withFileExtension (ext);
    lastExportFolder = result.getParentDirectory();
    engine.capturePluginStates();
    const auto options = settings;
    auto& audioEngine = engine;
    const bool live = realTime;
    const auto list = tracks;
    auto done = onDone;
    closeDialog(); // deletes this panel: only the copies above are used from here on

    if (live)
    {
        auto job = std::make_unique<ExportJob> (audioEngine, options, result);
        job->writeWavChunks = true;
        auto* thread = new ExportThread (std::move (job), result, {}, tr ("Exporting in real time..."));
        thread->showWhenDone = options.showWhenDone;
        thread->launchThread();
    }
    else if (options.stems != 0)
    {
        (new StemsThread (audioEngine, options, result, list, std::move (done)))->launchThread();
    }
    else
    {
        auto job = std::make_unique<ExportJob> (audioEngine.getSong(), options, result);
        job->writeWavChunks = true;
        auto* thread = new ExportThread (std::move (job), result, {}, tr ("Exporting audio..."));
        thread->showWhenDone = options.showWhenDone;
        thread->launchThread();
    }
}

void ExportPanel::renderClips()
{
    readControls();
    platform::settingsFile ("clip-render-settings.txt").replaceWithText (juce::String (exportopts::toText (settings)), false, false, "\r\n");
    const auto mode = clipMode;
    const auto options = settings;
    closeDialog();
    if (mode->onRender)
        mode->onRender (options);
}

namespace
{
    void openDialog (ExportPanel* panel, const juce::String& title) { launchSecondaryDialog (panel, title, false); }
} // namespace

void showClipRenderDialog (AudioEngine& engine, const juce::String& title, std::shared_ptr<ClipRenderMode> clipMode)
{
    openDialog (new ExportPanel (engine, {}, "Tavlen", false, -1, std::move (clipMode)), title);
}

void showMasterPanel (AudioEngine& engine, const juce::File& folder, const juce::String& name)
{
    if (engine.getTransport().recording.load())
    {
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, tr ("Can't master while recording"),
                                                tr ("Mastering isn't possible while recording.\nPlease stop recording to master the project."));
        return;
    }
    auto* panel = new ExportPanel (engine, folder, (name.isEmpty() ? juce::String ("Tavlen") : name) + " (mastered)", true, -1);
    panel->enableMaster();
    openDialog (panel, tr ("Master"));
}

void showRenderMixerTracksPanel (AudioEngine& engine, const juce::File& folder, const juce::String& name, std::vector<int> inserts,
                                 std::function<void (const std::vector<juce::File>&)> onDone)
{
    auto* panel = new ExportPanel (engine, folder, name.isEmpty() ? juce::String ("Tavlen") : name, true, -1, {}, std::move (inserts));
    panel->onDone = std::move (onDone);
    openDialog (panel, tr ("Render mixer tracks to audio files"));
}

void showExportPanel (AudioEngine& engine, const juce::File& folder, const juce::String& name, int format)
{
    openDialog (new ExportPanel (engine, folder, name.isEmpty() ? juce::String ("Tavlen") : name, true, format), tr ("Export audio"));
}
} // namespace kelv
