// The instrument of a MIDI Out channel: it sends the channel's program, bank, pan, volume, pitch
// and controls as MIDI that the rack hands to the plugins on its port. configure runs where the
// rack is built; readMidiOut, setParameter, the pitch and the transport hooks on the audio thread,
// which takes new states through an atomic pointer and allocates nothing.
#include "instruments/GeneratorCreators.h"
#include "instruments/MidiOutState.h"

#include "instruments/SilentInstrument.h"
#include "model/ChannelDef.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <climits>
#include <cmath>

namespace kelv::midiout
{
namespace
{
    constexpr int noValue = INT_MIN;
    constexpr int sendBit = 1 << 20;

    /** The audio copy of a state: every text emptied, so copying it allocates nothing. */
    State audioCopyOf (State s)
    {
        for (auto& c : s.controls)
        {
            c.fullName.clear();
            c.fullName.shrink_to_fit();
            c.shortName.clear();
            c.shortName.shrink_to_fit();
        }
        for (auto& p : s.pageNames)
        {
            p.clear();
            p.shrink_to_fit();
        }
        return s;
    }

    /** Makes no sound of its own. */
    class MidiOutDevice : public SilentInstrument
    {
    public:
        MidiOutDevice()
        {
            lastValues.fill (0);
            sentValues.fill (noValue);
            soundingNotes.fill (-1);
            touched.fill (false);
            for (auto& v : pendingValues)
                v.store (noValue);
        }

        ~MidiOutDevice() override
        {
            delete pendingState.exchange (nullptr);
            delete oldState.exchange (nullptr);
            delete currentState;
        }

        float readout (int) override { return 0.0f; }

        void setPitchCents (float cents) override
        {
            const int b = centsToBend (cents);
            if (b == lastBendInput)
                return;
            pendingBend.store (b | (lastBendInput >= 0 ? sendBit : 0));
            lastBendInput = b;
            dirty.store (true);
        }

        void onStop() override { requestStop(); }
        void panic() override { requestStop(); }
        void onStart() override
        {
            sendAllRequest.store (1);
            dirty.store (true);
        }

        void requestSendAll (bool resetControllersFirst)
        {
            sendAllRequest.store (resetControllersFirst ? 2 : 1);
            dirty.store (true);
        }

        void configure (const ChannelDef& channel, double) override
        {
            const auto s = decodeState (channel.pluginState);
            const bool first = ! configured;
            configured = true;
            if (first || ! (s == shownState))
            {
                for (int i = 0; i < State::numControls; ++i)
                {
                    if (first)
                        lastValues[(size_t) i] = s.values[(size_t) i];
                    else if (s.values[(size_t) i] != lastValues[(size_t) i])
                    {
                        lastValues[(size_t) i] = s.values[(size_t) i];
                        pendingValues[(size_t) i].store (s.values[(size_t) i]);
                    }
                }
                const int oldPatch = shownState.patch;
                shownState = s;
                auto* copy = new State (audioCopyOf (s));
                delete oldState.exchange (nullptr);
                delete pendingState.exchange (copy);
                if (! first && s.patch != oldPatch)
                    programChangePending.store (true);
                dirty.store (true);
            }
            const int pan = panToController (channel.pan), volume = volumeToController (channel.volume);
            if (pan != lastPan || volume != lastVolume)
            {
                const int send = lastPan >= 0 && s.sendPanVolumePitch ? sendBit : 0;
                if (pan != lastPan)
                    pendingPan.store (pan | send);
                if (volume != lastVolume)
                    pendingVolume.store (volume | send);
                lastPan = pan;
                lastVolume = volume;
                dirty.store (true);
            }
        }

        void setParameter (int index, float value) override
        {
            if (index < 0 || index > State::numControls || ! std::isfinite (value))
                return;
            adoptPendingState();
            if (currentState == nullptr)
                return;
            const float x = std::clamp (value, 0.0f, 1.0f);
            if (index == 0)
            {
                const int p = (int) std::lround (x * 128.0f);
                if (p != pendingPatch)
                {
                    pendingPatch = p;
                    programChangePending.store (true);
                    dirty.store (true);
                }
                return;
            }
            const auto& c = currentState->controls[(size_t) index - 1];
            if (c.number < 0)
                return;
            if (! c.active)
                touched[(size_t) index - 1] = true;
            const int v = c.valueFromNormal (x);
            if (pendingValues[(size_t) index - 1].exchange (v) != v)
                dirty.store (true);
        }

        int readMidiOut (std::int32_t* out, int max) override
        {
            adoptPendingState();
            if (currentState == nullptr || ! dirty.exchange (false))
                return 0;
            State t = *currentState;
            for (int i = 0; i < State::numControls; ++i)
                if (touched[(size_t) i] && t.controls[(size_t) i].number >= 0)
                    t.controls[(size_t) i].active = true;
            if (pendingPatch >= 0)
                t.patch = pendingPatch;
            const int ch = t.channel & 15;
            int count = 0;

            if (stopRequest)
            {
                if (max < 72)
                    dirty.store (true);
                else
                {
                    stopRequest = false;
                    if ((t.resetOptions & cutPlayingNotes) != 0)
                        for (int i = 0; i < State::numControls; ++i)
                            if (soundingNotes[(size_t) i] >= 0)
                            {
                                const auto& c = t.controls[(size_t) i];
                                const int cch = c.channelOverride >= 0 ? c.channelOverride & 15 : ch;
                                out[count++] = (0x80 | cch) | (soundingNotes[(size_t) i] & 0x7F) << 8 | (c.number > 0 ? c.number & 0x7F : 0) << 16;
                                soundingNotes[(size_t) i] = -1;
                            }
                }
            }

            if (t.sendPanVolumePitch && max - count < 4)
                dirty.store (true);
            else
            {
                auto take = [&] (std::atomic<int>& pending, int& lastSent, int status, int controller)
                {
                    const int p = pending.exchange (-1);
                    if (p < 0)
                        return;
                    lastSent = p & (sendBit - 1);
                    if (! t.sendPanVolumePitch || (p & sendBit) == 0)
                        return;
                    if (status == 0xE0)
                        out[count++] = (0xE0 | ch) | (lastSent & 0x7F) << 8 | ((lastSent >> 7) & 0x7F) << 16;
                    else
                        out[count++] = (status | ch) | controller << 8 | (lastSent & 0x7F) << 16;
                };
                take (pendingPan, lastSentPan, 0xB0, 10);
                take (pendingVolume, lastSentVolume, 0xB0, 7);
                take (pendingBend, lastSentBend, 0xE0, 0);
            }

            if (const int request = sendAllRequest.load(); request != 0)
            {
                if (max - count < 518)
                    dirty.store (true);
                else
                {
                    sendAllRequest.store (0);
                    programChangePending.store (false);
                    if (request == 2)
                        out[count++] = resetAllControllersMessage (t);
                    for (int i = 0; i < State::numControls; ++i)
                    {
                        const int v = pendingValues[(size_t) i].load();
                        if (v != noValue)
                            t.values[(size_t) i] = v;
                        sentValues[(size_t) i] = v;
                    }
                    count += sendAllMessages (t, lastSentPan, lastSentVolume, lastSentBend, soundingNotes.data(), out + count);
                }
            }

            if (programChangePending.load())
            {
                if (max - count >= 1)
                {
                    programChangePending.store (false);
                    count += programChangeMessage (t, out + count);
                }
                else
                    dirty.store (true);
            }

            for (int i = 0; i < State::numControls; ++i)
            {
                const int v = pendingValues[(size_t) i].load();
                if (v == noValue || v == sentValues[(size_t) i])
                    continue;
                if (max - count < 6)
                {
                    dirty.store (true);
                    break;
                }
                sentValues[(size_t) i] = v;
                count += controlMessages (t, i, v, soundingNotes[(size_t) i], out + count);
            }
            return count;
        }

    private:
        void requestStop()
        {
            stopRequest = true;
            dirty.store (true);
        }

        void adoptPendingState() noexcept
        {
            if (oldState.load() != nullptr)
                return;
            State* next = pendingState.exchange (nullptr);
            if (next == nullptr)
                return;
            if (currentState != nullptr)
            {
                for (int i = 0; i < State::numControls; ++i)
                    if (currentState->controls[(size_t) i].active && ! next->controls[(size_t) i].active)
                        touched[(size_t) i] = false;
                if (currentState->patch != next->patch)
                    pendingPatch = -1;
            }
            oldState.store (currentState);
            currentState = next;
        }

        bool configured = false;
        State shownState;
        std::array<int, State::numControls> lastValues {};
        int lastPan = -1, lastVolume = -1;
        std::atomic<State*> pendingState { nullptr }, oldState { nullptr };
        State* currentState = nullptr;
        std::array<std::atomic<int>, State::numControls> pendingValues;
        std::atomic<int> pendingPan { -1 }, pendingVolume { -1 }, pendingBend { -1 };
        std::atomic<int> sendAllRequest { 1 };
        bool stopRequest = false;
        std::atomic<bool> programChangePending { false }, dirty { true };
        std::array<int, State::numControls> sentValues {};
        std::array<int, State::numControls> soundingNotes {};
        std::array<bool, State::numControls> touched {};
        int pendingPatch = -1;
        int lastBendInput = -1;
        int lastSentPan = -1, lastSentVolume = -1, lastSentBend = -1;
    };
} // namespace

std::unique_ptr<Instrument> createMidiOutDevice()
{
    return std::make_unique<MidiOutDevice>();
}

void requestSendAll (Instrument& instrument, bool resetControllersFirst)
{
    if (auto* device = dynamic_cast<MidiOutDevice*> (&instrument))
        device->requestSendAll (resetControllersFirst);
}
} // namespace kelv::midiout
