#include "plugins/PluginProcessingMenu.h"

#include "app/Translation.h"
#include "engine/AudioEngine.h"
#include "plugins/InstrumentPluginWindows.h"
#include "plugins/SandboxSettings.h"

namespace kelv
{
juce::PopupMenu pluginProcessingMenu (AudioEngine& engine, const PluginRef& ref, juce::AudioProcessor* instance,
                                      std::function<PluginRef* (Song&)> locate)
{
    auto* engineAddress = &engine;
    const auto change = [engineAddress, locate] (std::function<void (PluginRef&)> apply) {
        engineAddress->edit ([locate, apply] (Song& s) {
            if (auto* found = locate (s))
                apply (*found);
        }, true);
    };
    // Options that change how the plugin is built: the rebuilt plugin starts from today's state.
    const auto beforeRebuild = [engineAddress, instance] {
        if (instance != nullptr)
            closePluginWindowFor (instance);
        engineAddress->capturePluginStates();
    };
    const auto rebuilding = [change, beforeRebuild] (bool PluginRef::*flag) {
        return [change, beforeRebuild, flag] {
            beforeRebuild();
            change ([flag] (PluginRef& r) { r.*flag = ! (r.*flag); });
        };
    };
    const auto plain = [change] (bool PluginRef::*flag) {
        return [change, flag] { change ([flag] (PluginRef& r) { r.*flag = ! (r.*flag); }); };
    };

    juce::PopupMenu menu;
    menu.addItem (tr ("Use fixed size buffers (adds latency)"), true, ref.fixedBuffers, rebuilding (&PluginRef::fixedBuffers));
    menu.addItem (tr ("Process maximum size buffers (more latency, only when necessary)"), ref.fixedBuffers,
                  ref.fixedBuffers && ref.maxSizeBuffers, rebuilding (&PluginRef::maxSizeBuffers));
    menu.addItem (tr ("Use maximum buffer size from host"), ref.fixedBuffers, ref.fixedBuffers && ref.hostMaxBuffer,
                  rebuilding (&PluginRef::hostMaxBuffer));
    const bool sandboxAll = sandboxEnabled();
    menu.addItem (sandboxAll ? tr ("Run in a separate process (on for all plugins in Options)") : tr ("Run in a separate process"),
                  ! sandboxAll, sandboxAll || ref.separateProcess, rebuilding (&PluginRef::separateProcess));
    const auto name = juce::String::fromUTF8 (ref.name.c_str());
    if (! sandboxAll && name.isNotEmpty())
    {
        const bool always = runsInSeparateProcess (name);
        menu.addItem (trArgs ("Always run {0} in a separate process", { name }), true, always, [change, beforeRebuild, name, always] {
            beforeRebuild();
            setRunsInSeparateProcess (name, ! always);
            change ([always] (PluginRef& r) { r.separateProcess = ! always; });
        });
    }
    menu.addItem (tr ("Allow threaded processing"), true, ref.threaded, plain (&PluginRef::threaded));
    menu.addItem (tr ("Allow idle bypass"), true, ref.allowIdleBypass, plain (&PluginRef::allowIdleBypass));

    juce::PopupMenu ports;
    const auto setPort = [change] (int port) {
        return [change, port] { change ([port] (PluginRef& r) { r.midiInPort = port; }); };
    };
    ports.addItem (tr ("None"), true, ref.midiInPort < 0, setPort (-1));
    for (int port = 0; port < 32; ++port)
        ports.addItem (trArgs ("Port {0}", { juce::String (port) }), true, ref.midiInPort == port, setPort (port));
    menu.addSubMenu (ref.midiInPort < 0 ? tr ("MIDI input port") : trArgs ("MIDI input port ({0})", { juce::String (ref.midiInPort) }),
                     ports);
    return menu;
}
} // namespace kelv
