#include "ui/mixer/MixerInput.h"

#include "app/Translation.h"
#include "model/Song.h"
#include "ui/mixer/MixerOutput.h"
#include "ui/widgets/SmallDialogs.h"

#include <memory>

namespace kelv
{
namespace
{
bool validTrack (const AudioEngine& engine, int i)
{
    return i >= 0 && i < (int) engine.getSong().mixer.size();
}

juce::String inputName (const std::vector<std::string>& names, int c)
{
    return c >= 0 && c < (int) names.size() && ! names[(size_t) c].empty() ? juce::String::fromUTF8 (names[(size_t) c].c_str())
                                                                             : "In " + juce::String (c + 1);
}

bool deviceHasInput (AudioEngine& engine)
{
    auto* device = engine.getDeviceManager().getCurrentAudioDevice();
    return device != nullptr && ! device->getActiveInputChannels().isZero();
}

/** The open record-file chooser; freed with the other GUI singletons at shutdown. */
struct RecordChooser final : juce::DeletedAtShutdown
{
    std::unique_ptr<juce::FileChooser> chooser;
    ~RecordChooser() override { clearSingletonInstance(); }
    JUCE_DECLARE_SINGLETON_SINGLETHREADED_MINIMAL (RecordChooser)
};
JUCE_IMPLEMENT_SINGLETON (RecordChooser)

void editInsert (AudioEngine& engine, int i, std::function<void (Insert&)> change)
{
    engine.edit ([i, change] (Song& s) {
        if (i >= 0 && i < (int) s.mixer.size())
            change (s.mixer[(size_t) i]);
    }, true);
}
} // namespace

void armInsertToggle (AudioEngine& engine, int i)
{
    if (i <= 0 || ! validTrack (engine, i))
        return;
    if (engine.isInsertArmed (i))
        return engine.armInsert (i, false);
    const auto before = engine.getRecordingNotice();
    engine.armInsert (i, true);
    const auto& notice = engine.getRecordingNotice();
    if (notice.code != 0 && (notice.code != before.code || notice.insert != before.insert || notice.text != before.text || ! engine.isInsertArmed (i)))
        mixerinput::explain (notice);
}

namespace mixerinput
{
std::vector<InputChoice> inputChoices (const std::vector<std::string>& names)
{
    std::vector<InputChoice> out;
    const int n = (int) std::min<size_t> (names.size(), 64);
    for (int k = 0; k + 1 < n; k += 2)
        out.push_back ({ k, true, inputName (names, k) + " + " + inputName (names, k + 1) });
    for (int k = 0; k < n; ++k)
        out.push_back ({ k, false, inputName (names, k) });
    return out;
}

juce::String inputLabel (int input, bool stereo, const std::vector<std::string>& names)
{
    if (input < 0)
        return {};
    return stereo ? inputName (names, input) + " - " + inputName (names, input + 1) : inputName (names, input);
}

void explain (const AudioEngine::RecordingNotice& notice)
{
    juce::String text;
    switch (notice.code)
    {
        case 0: return;
        case 1: text = tr ("No audio device is open. Choose one in the audio settings first."); break;
        case 2: text = tr ("The audio device has no input. Choose an input device in the audio settings first."); break;
        case 7:
            text = trArgs ("Insert {0} is record safe, so it can't be armed. Click its input box and turn \"Record safe\" off first.",
                           { juce::String (notice.insert) });
            break;
        default: text = notice.text.isNotEmpty() ? notice.text : tr ("Recording is not possible right now."); break;
    }
    showMessageAsync (juce::MessageBoxIconType::WarningIcon, tr ("Recording"), text);
}

void warnDoubleMonitoring (AudioEngine& engine, int i)
{
    const auto& song = engine.getSong();
    if (i <= 0 || ! validTrack (engine, i) || song.mixer.empty())
        return;
    const auto &ins = song.mixer[(size_t) i], &master = song.mixer[0];
    if (ins.inputChannel >= 0 && ins.inputChannel == master.inputChannel && ins.inputStereo == master.inputStereo && master.monitor != 0)
        showMessageAsync (juce::MessageBoxIconType::WarningIcon, tr ("Audio input"),
                                                tr ("The Master plays this input too, so you will hear it twice. Set the Master's input to (none) to hear it once."));
}

juce::PopupMenu makeMenu (AudioEngine& engine, int i, std::function<void()> done)
{
    juce::PopupMenu menu;
    if (! validTrack (engine, i))
        return menu;
    const auto& ins = engine.getSong().mixer[(size_t) i];
    const bool master = i == 0;
    menu.addSectionHeader (tr ("Audio input source"));
    menu.addItem (tr ("(none)"), true, ins.inputChannel < 0, [&engine, i] { engine.setInsertInput (i, -1, true); });
    const auto names = engine.inputChannelNames();
    const auto choices = inputChoices (names);
    if (choices.empty())
        menu.addItem (tr ("The audio device has no open input channels"), false, false, nullptr);
    bool separated = false;
    for (const auto& c : choices)
    {
        if (! c.stereo && ! separated && names.size() >= 2)
        {
            separated = true;
            menu.addSeparator();
        }
        menu.addItem (c.stereo ? c.name : c.name + "  " + tr ("(mono)"), true, c.channel == ins.inputChannel && c.stereo == ins.inputStereo,
                      [&engine, i, c, done] {
                          engine.setInsertInput (i, c.channel, c.stereo);
                          warnDoubleMonitoring (engine, i);
                          if (done)
                              done();
                      });
    }
    if (! master)
    {
        menu.addSectionHeader (tr ("Record"));
        const char* const sources[] = { "External input only", "External and mixer input", "Post effects", "Post EQ", "Post level and panning", "Post track" };
        for (int v = 0; v < 6; ++v)
            menu.addItem (tr (sources[v]), true, ins.recordSource == v, [&engine, i, v] { engine.setInsertRecordSource (i, v); });
        menu.addItem (tr ("Also record the dry input as a second take (Tavlen)"), ins.recordSource != 0, ins.recordDryToo && ins.recordSource != 0,
                      [&engine, i, on = ! ins.recordDryToo] { engine.setInsertRecordDryToo (i, on); });
    }
    menu.addSectionHeader (tr ("Monitor external input"));
    const char* const monitors[] = { "Off", "When armed", "Auto (when armed, not while playing back)", "On" };
    for (int v = 0; v < 4; ++v)
    {
        if (master && (v == 1 || v == 2))
            continue;
        const bool ticked = master ? (v == 0) == (ins.monitor == 0) : ins.monitor == v;
        menu.addItem (tr (monitors[v]), true, ticked, [&engine, i, v] { editInsert (engine, i, [v] (Insert& x) { x.monitor = (std::uint8_t) v; }); });
    }
    if (! master)
    {
        menu.addSeparator();
        menu.addItem (tr ("Record safe (can't be armed)"), true, ins.recordSafe, [&engine, i, on = ! ins.recordSafe] { engine.setInsertRecordSafe (i, on); });
    }
    menu.addSeparator();
    menu.addItem (tr ("Audio settings (input device)..."), (bool) mixerOpenAudioSettings, false, [] {
        if (mixerOpenAudioSettings)
            mixerOpenAudioSettings();
    });
    return menu;
}

void showMenu (AudioEngine& engine, int i, juce::Component* target, std::function<void()> done)
{
    if (! validTrack (engine, i))
        return;
    if (! deviceHasInput (engine))
    {
        const auto notice = engine.enableAudioInputs ({});
        if (notice.code != 0)
            return explain (notice);
    }
    auto options = juce::PopupMenu::Options();
    options = target != nullptr ? options.withTargetComponent (target) : options.withMousePosition();
    makeMenu (engine, i, std::move (done)).showMenuAsync (options);
}

void chooseRecordTo (AudioEngine& engine, int i)
{
    if (i <= 0 || ! validTrack (engine, i))
        return;
    const auto& ins = engine.getSong().mixer[(size_t) i];
    if (ins.recordSafe)
        return explain ({ 7, i, {} });
    const auto display = juce::String::fromUTF8 (engine.getSong().insertName (i).c_str());
    auto initial = juce::File();
    if (const auto stored = juce::String::fromUTF8 (ins.recordTo.c_str()); juce::File::isAbsolutePath (stored))
        initial = juce::File (stored);
    else
    {
        auto folder = engine.getRecordingsFolder();
        folder.createDirectory();
        const auto now = juce::Time::getCurrentTime();
        const auto stamp = juce::String::formatted ("%04d-%02d-%02d %02d-%02d-%02d", now.getYear(), now.getMonth() + 1, now.getDayOfMonth(),
                                                    now.getHours(), now.getMinutes(), now.getSeconds());
        initial = folder.getChildFile (juce::File::createLegalFileName ("untitled_" + stamp + "_" + display) + ".wav");
    }
    // one chooser at a time: a new one replaces the previous
    auto& chooser = RecordChooser::getInstance()->chooser;
    chooser = std::make_unique<juce::FileChooser> (trArgs ("Record {0} to", { display }), initial, "*.wav");
    chooser->launchAsync (juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                              | juce::FileBrowserComponent::warnAboutOverwriting,
                          [&engine, i] (const juce::FileChooser& fc) {
                              auto file = fc.getResult();
                              if (file == juce::File() || ! validTrack (engine, i))
                                  return;
                              if (! file.hasFileExtension ("wav"))
                                  file = file.withFileExtension ("wav");
                              editInsert (engine, i, [path = file.getFullPathName().toStdString()] (Insert& x) { x.recordTo = path; });
                              if (! engine.isInsertArmed (i))
                                  armInsertToggle (engine, i);
                          });
}
} // namespace mixerinput
} // namespace kelv
