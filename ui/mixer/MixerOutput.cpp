#include "ui/mixer/MixerOutput.h"

#include "app/Translation.h"
#include "engine/AudioEngine.h"
#include "model/Song.h"

#include <utility>

namespace kelv
{
namespace
{
juce::String channelName (const std::vector<std::string>& names, int c)
{
    return c >= 0 && c < (int) names.size() && ! names[(size_t) c].empty() ? juce::String::fromUTF8 (names[(size_t) c].c_str())
                                                                             : trArgs ("Out {0}", { juce::String (c + 1) });
}

bool isActive (AudioEngine& engine, int c)
{
    auto* device = engine.getDeviceManager().getCurrentAudioDevice();
    return device != nullptr && c >= 0 && device->getActiveOutputChannels()[c];
}
} // namespace

namespace mixerinput
{
bool hasOwnOutput (const Insert& insert, bool isMaster)
{
    return isMaster ? insert.outputChannel != -2 : insert.outputChannel >= 0;
}

juce::String outputChannelName (AudioEngine& engine, int insert, bool shortForm)
{
    const auto& song = engine.getSong();
    if (insert < 0 || insert >= (int) song.mixer.size())
        return {};
    const auto& ins = song.mixer[(size_t) insert];
    int c = ins.outputChannel, mode = ins.outputMode;
    if (insert == 0 && c == -2)
        c = mode = 0;
    if (c < 0)
        return tr ("(none)");
    const auto names = engine.outputChannelNames();
    const bool pair = mode == 0;
    const bool available = (int) names.size() >= c + (pair ? 2 : 1) && isActive (engine, c) && (! pair || isActive (engine, c + 1));
    if (shortForm)
    {
        juce::String text = juce::String::fromUTF8 ("\xe2\x86\x92 ") + juce::String (c + 1);
        text << (pair ? "-" + juce::String (c + 2) : juce::String (mode == 1 ? " m" : (mode == 2 ? " L" : " R")));
        return available ? text : text + " ?";
    }
    juce::String text = pair ? channelName (names, c) + " - " + channelName (names, c + 1)
                             : channelName (names, c) + (mode == 1 ? " (mono)" : (mode == 2 ? " (mono, L)" : " (mono, R)"));
    return available ? text : text + " " + tr ("(missing)");
}
} // namespace mixerinput

namespace mixeroutput
{
std::vector<Target> targets (const std::vector<std::string>& names)
{
    std::vector<Target> out;
    for (int j = 0; j + 1 < (int) names.size(); j += 2)
        out.push_back ({ j, false, (channelName (names, j) + " - " + channelName (names, j + 1)).toStdString() });
    for (int j = 0; j < (int) names.size(); ++j)
        out.push_back ({ j, true, channelName (names, j).toStdString() });
    return out;
}

juce::PopupMenu makeMenu (AudioEngine& engine, int insert)
{
    juce::PopupMenu menu;
    const auto& song = engine.getSong();
    if (insert < 0 || insert >= (int) song.mixer.size())
        return menu;
    const auto& ins = song.mixer[(size_t) insert];
    const bool master = insert == 0;
    const int output = ins.outputChannel, mode = ins.outputMode;
    const bool own = mixerinput::hasOwnOutput (ins, master);
    const auto names = engine.outputChannelNames();
    auto set = [&engine, insert] (int o, int m) { return [&engine, insert, o, m] { engine.setTrackOutput (insert, o, m); }; };

    menu.addSectionHeader (tr ("Audio output target"));
    if (master)
    {
        const auto pair = names.size() < 2 ? tr ("first output pair") : channelName (names, 0) + " - " + channelName (names, 1);
        menu.addItem (pair + "  " + tr ("(default)"), true, output == -2, set (-2, 0));
        menu.addItem (tr ("(none)"), true, output == -1, set (-1, 0));
    }
    else
        menu.addItem (tr ("(none) - through the Master only"), true, ! own, set (-2, 0));
    if (own && ! (master && output == -1))
        menu.addItem (juce::PopupMenu::Item (mixerinput::outputChannelName (engine, insert, false)).setTicked (true));

    juce::PopupMenu hardware;
    hardware.addItem (tr (master ? "Optional: send the Master to other outputs of your audio interface"
                                 : "Optional: also send this insert straight to an output of your audio interface, e.g. a mono output"),
                      false, false, nullptr);
    if (names.empty())
        hardware.addItem (tr ("No audio device is open"), false, false, nullptr);
    bool pairs = false, monos = false;
    for (const auto& target : targets (names))
    {
        const auto name = juce::String::fromUTF8 (target.name.c_str());
        if (! target.mono)
        {
            if (! std::exchange (pairs, true))
                hardware.addSectionHeader (tr ("Stereo pair"));
            hardware.addItem (name, true, mode == 0 && output == target.channel, set (target.channel, 0));
            continue;
        }
        if (! std::exchange (monos, true))
            hardware.addSectionHeader (tr ("Mono (one output)"));
        juce::PopupMenu sides;
        const char* const texts[] = { "Sum of L + R (mono)", "Left side only", "Right side only" };
        for (int m = 1; m <= 3; ++m)
            sides.addItem (tr (texts[m - 1]), true, output == target.channel && mode == m, set (target.channel, m));
        hardware.addSubMenu (name, sides, true, nullptr, output == target.channel && mode != 0);
    }
    if (names.size() == 1 || names.size() == 2)
        hardware.addItem (tr ("This audio device has 2 outputs; an interface with more outputs lists all of them here"), false, false, nullptr);
    menu.addSeparator();
    menu.addSubMenu (tr (master ? "Hardware output" : "Send to hardware output (optional)"), hardware, true, nullptr, output >= 0 && own);
    if (own)
        menu.addItem (tr (master ? "Back to the default output" : "Back to Master only"), set (-2, 0));
    menu.addSeparator();
    menu.addItem (tr ("Audio settings..."), [] {
        if (mixerOpenAudioSettings)
            mixerOpenAudioSettings();
    });
    return menu;
}

void showMenu (AudioEngine& engine, int insert, juce::Component* target, juce::Rectangle<int> area)
{
    if (insert < 0 || insert >= (int) engine.getSong().mixer.size())
        return;
    auto options = juce::PopupMenu::Options();
    if (target != nullptr)
        options = options.withTargetComponent (target);
    options = area.getWidth() >= 1 && area.getHeight() >= 1 ? options.withTargetScreenArea (area) : options.withMousePosition();
    makeMenu (engine, insert).showMenuAsync (options);
}
} // namespace mixeroutput
} // namespace kelv
