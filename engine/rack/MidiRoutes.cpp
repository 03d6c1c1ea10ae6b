// MIDI route tables between channels (message thread): hosted-plugin port links and the
// channels that send MIDI on numbered ports to the hosted plugins listening there.
#include "engine/rack/RackState.h"

#include "instruments/MidiOutState.h"
#include "instruments/nfx/NoteEffectState.h"
#include "instruments/patcher/PatcherGraph.h"
#include "instruments/surface/ControlSurface.h"

#include <algorithm>
#include <functional>

namespace kelv
{
void RackState::buildMidiRoutes()
{
    const int n = (int) song.channels.size();
    directPluginTargets.assign ((size_t) n, {});
    midiSources.assign ((size_t) n, {});
    midiOutChannel.assign ((size_t) n, -1);
    noteEffectChannels.clear();
    patcherMidiChannels.clear();
    midiOutChannels.clear();
    keepsNoteChannel.assign ((size_t) n, 0);
    noteEffectBasePort.assign ((size_t) n, -1);
    hasMidiRoutes = false;
    pluginPortTargets.assign ((size_t) n, {});
    hasPluginPortRoutes = false;

    for (int i = 0; i < n; ++i)
    {
        const auto& ci = song.channels[(size_t) i];
        if (ci.instrument != 7 || ci.plugin.midiOutPort < 0)
            continue;
        for (int j = 0; j < n; ++j)
            if (j != i && song.channels[(size_t) j].instrument == 7 && song.channels[(size_t) j].plugin.midiInPort == ci.plugin.midiOutPort)
            {
                pluginPortTargets[(size_t) i].push_back (j);
                hasPluginPortRoutes = true;
            }
    }

    midiRoutesFrom.assign ((size_t) n, {});
    midiRoutesInto.assign ((size_t) n, {});
    effectMidiRoutes.assign ((size_t) n, {});
    hasEffectMidiRoutes = false;

    // generated: only notes the source makes itself travel (a patcher's note outputs), not the
    // notes it is played with.
    const auto addMidiRoute = [this, n] (int source, int port, int midiChannel, bool generated = false)
    {
        if (midiOutChannel[(size_t) source] < 0)
            midiOutChannel[(size_t) source] = midiChannel;
        for (int t = 0; t < n; ++t)
        {
            if (t == source)
                continue;
            const auto& ct = song.channels[(size_t) t];
            const bool pluginListens = ct.instrument == 7 && ct.plugin.midiInPort == port;
            const auto patcherPorts = ct.instrument == 41 ? patcher::midiInPorts (ct.patcher) : std::vector<int> {};
            const bool patcherListens = std::find (patcherPorts.begin(), patcherPorts.end(), port) != patcherPorts.end();
            if (! pluginListens && ! patcherListens)
                continue;
            auto& from = midiRoutesFrom[(size_t) source];
            if (std::any_of (from.begin(), from.end(), [&] (const MidiRoute& r) { return r.channel == t && r.port == port && r.midiChannel == midiChannel; }))
                continue;
            from.push_back ({ t, port, midiChannel, generated });
            midiRoutesInto[(size_t) t].push_back ({ source, port, midiChannel, generated });
            auto& sources = midiSources[(size_t) t];
            if (std::find (sources.begin(), sources.end(), source) == sources.end())
                sources.push_back (source);
            auto& direct = directPluginTargets[(size_t) source];
            if (std::find (direct.begin(), direct.end(), t) == direct.end())
                direct.push_back (t);
            hasMidiRoutes = true;
        }
    };

    // A note-effect channel's outputs leave on consecutive ports from its state's port.
    for (int i = 0; i < n; ++i)
        if (const auto state = song.channels[(size_t) i].instrument == 46 ? nfx::decodeState (song.channels[(size_t) i].pluginState) : std::nullopt)
        {
            noteEffectChannels.push_back (i);
            noteEffectBasePort[(size_t) i] = state->port;
            for (int j = 0; j < nfx::outputCount (state->kind) && state->port + j <= 255; ++j)
                addMidiRoute (i, state->port + j, 0);
        }

    // A patcher channel sends what its note effects make on their ports, and the notes it is
    // played with on the ports its note input is wired through to.
    for (int i = 0; i < n; ++i)
        if (const auto& c = song.channels[(size_t) i]; c.instrument == 41)
        {
            const auto made = patcher::noteProcessorOutPorts (c.patcher);
            for (int port : made)
                addMidiRoute (i, port, 0, true);
            for (const auto& [port, midiChannel] : patcher::throughPorts (c.patcher, 0))
                addMidiRoute (i, port, std::max (midiChannel, 0));
            if (! made.empty())
                patcherMidiChannels.push_back (i);
        }

    for (int i = 0; i < n; ++i)
        if (song.channels[(size_t) i].instrument == 40)
        {
            const auto state = midiout::decodeState (song.channels[(size_t) i].pluginState);
            const int midiChannel = std::clamp ((int) state.channel, 0, 15);
            const int port = std::clamp ((int) state.port, 0, 255);
            midiOutChannel[(size_t) i] = midiChannel;
            keepsNoteChannel[(size_t) i] = state.noteColorToChannel ? 1 : 0;
            midiOutChannels.push_back (i);
            addMidiRoute (i, port, midiChannel);
        }
        else if (song.channels[(size_t) i].instrument == 44)
        {
            // A Dashboard sends its controls, bank and program like a MIDI Out channel.
            const auto settings = surface::readDashboardMidi (song.channels[(size_t) i].pluginState);
            midiOutChannel[(size_t) i] = settings.channel;
            midiOutChannels.push_back (i);
            addMidiRoute (i, settings.port, settings.channel);
        }
}
} // namespace kelv
