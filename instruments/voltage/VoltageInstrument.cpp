// The Voltage controller channel: notes, the transport and channel values become control
// signals on the channel's output and three extra output pairs. configure hands settings over
// through a sequence counter; everything the rack calls per block allocates nothing.
#include "instruments/GeneratorCreators.h"
#include "instruments/voltage/VoltageSettings.h"

#include "instruments/Instrument.h"
#include "model/ChannelDef.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>

namespace kelv::voltage
{
namespace
{
    constexpr int extraBufferSize = 4096;
    constexpr int maxHeld = 16;

    class VoltageInstrument : public Instrument
    {
    public:
        VoltageInstrument()
        {
            overrides.fill (-1.0f);
            configuredRaw.fill (-1);
        }

        void prepare (double rate) override
        {
            sampleRate = rate > 0.0 ? rate : 44100.0;
            for (auto& b : extra)
                b.assign ((size_t) extraBufferSize, 0.0f);
        }

        void noteOn (int key, float velocity) override
        {
            if (std::find (held.begin(), held.begin() + heldCount, key) == held.begin() + heldCount && heldCount < maxHeld)
                held[(size_t) heldCount++] = key;
            currentKey = key;
            noteFine = nextFine;
            notePan = nextPan;
            noteModX = nextModX;
            noteModY = nextModY;
            noteVelocity = std::clamp (velocity, 0.0f, 1.0f);
            triggerRemaining = active.pulseLength;
        }

        void noteOff (int key) override
        {
            auto end = held.begin() + heldCount;
            auto at = std::find (held.begin(), end, key);
            if (at == end)
                return;
            std::copy (at + 1, end, at);
            --heldCount;
            if (heldCount > 0)
                currentKey = held[(size_t) heldCount - 1];
        }

        void allNotesOff() override { heldCount = 0; }
        void setPitchBend (float semitones) override { bend = semitones; }
        void setNextNote (float pan, float pitchCents, bool) override
        {
            nextPan = pan;
            nextFine = pitchCents;
        }
        void setNextNoteMod (float x, float y) override
        {
            nextModX = x;
            nextModY = y;
        }
        void setParameter (int index, float value) override
        {
            if (index >= 0 && index < 16 && std::isfinite (value))
                overrides[(size_t) index] = std::clamp (value, 0.0f, 1.0f);
        }
        void setTransportPosition (double ticks) override { position = ticks; }
        bool isSilent() override { return ! active.enabled; }

        void configure (const ChannelDef& channel, double tempoBpm) override
        {
            const auto s = decodeSettings (channel.pluginState).value_or (Settings {});
            sequence.fetch_add (1, std::memory_order_acq_rel);
            pending = s;
            sequence.fetch_add (1, std::memory_order_release);
            for (int i = 0; i < 16; ++i)
            {
                const int raw = i < 8 ? s.offset[(size_t) i] : s.scale[(size_t) i - 8];
                if (raw != configuredRaw[(size_t) i])
                {
                    configuredRaw[(size_t) i] = raw;
                    overrides[(size_t) i] = -1.0f;
                }
            }
            tempo = tempoBpm > 0.0 ? tempoBpm : 120.0;
            volume = channel.volume;
        }

        void beginBlock (int numSamples) override
        {
            for (int attempt = 0; attempt < 3; ++attempt)
            {
                const auto before = sequence.load (std::memory_order_acquire);
                if ((before & 1) != 0)
                    continue;
                const Settings copy = pending;
                if (sequence.load (std::memory_order_acquire) == before)
                {
                    active = copy;
                    break;
                }
            }
            for (int i = 0; i < 16; ++i)
            {
                const float o = overrides[(size_t) i];
                if (std::isfinite (o) && o >= 0.0f)
                    (i < 8 ? active.offset[(size_t) i] : active.scale[(size_t) i - 8]) = (std::int32_t) std::lround (std::min (o, 1.0f) * 65536.0f);
            }
            samplesDone = 0;
            for (auto& b : extra)
                std::fill (b.begin(), b.begin() + std::min ((std::ptrdiff_t) std::max (numSamples, 0), (std::ptrdiff_t) b.size()), 0.0f);
            playing = lastPosition < position && position - lastPosition < 15360.0;
            lastPosition = blockStart = position;
        }

        void render (float* left, float* right, int numSamples, float gainLeft, float gainRight) override
        {
            if (numSamples <= 0 || ! active.enabled)
            {
                samplesDone += std::max (numSamples, 0);
                return;
            }
            // Static outputs once per call; a pulse output is its scale plus offset while high.
            std::array<float, 8> value {}, high {};
            std::array<std::uint8_t, 8> pulse {}; // 0 static, 1 trigger, 2 clock
            for (int o = 0; o < 8; ++o)
            {
                const auto source = (Source) std::min<std::uint8_t> (active.source[(size_t) o], 9);
                pulse[(size_t) o] = source == Source::trigger ? 1 : source == Source::clock ? 2 : 0;
                if (pulse[(size_t) o] == 0)
                    value[(size_t) o] = interfaceValue ((Range) active.range, scaleValue (active, o) * (signalOf (source) + offsetValue (active, o)));
                else
                    high[(size_t) o] = scaleValue (active, o) + offsetValue (active, o);
            }
            const double dt = tempo * 960.0 / (sampleRate * 60.0);
            const double T = 960.0 / std::max (active.clockPpq, 1);
            const bool adding = ! (gainLeft == 0.0f && gainRight == 0.0f);
            for (int s = 0; s < numSamples; ++s)
            {
                const int P = samplesDone + s;
                if (playing)
                {
                    const double t = P * dt + blockStart;
                    if (std::floor ((t + dt) / T) > std::floor (t / T))
                        clockRemaining = active.pulseLength;
                }
                std::array<float, 8> out = value;
                for (int o = 0; o < 8; ++o)
                    if (pulse[(size_t) o] != 0)
                        out[(size_t) o] = (pulse[(size_t) o] == 2 ? clockRemaining : triggerRemaining) > 0 ? high[(size_t) o] : 0.0f;
                if (adding)
                {
                    left[s] += out[0];
                    right[s] += out[1];
                    if (P < extraBufferSize && ! extra[0].empty())
                        for (size_t k = 0; k < 6; ++k)
                            extra[k][(size_t) P] += out[k + 2];
                }
                if (triggerRemaining > 0)
                    --triggerRemaining;
                if (clockRemaining > 0)
                    --clockRemaining;
            }
            samplesDone += numSamples;
        }

        int extraOutputCount() override { return active.enabled ? 3 : 0; }
        int extraOutputTarget (int index) override
        {
            return index >= 0 && index < 3 && active.insert[(size_t) index] > 0 ? active.insert[(size_t) index] : -1;
        }
        float* extraOutputBuffer (int index, int channel) override
        {
            if (index < 0 || index >= 3)
                return nullptr;
            auto& b = extra[(size_t) (2 * index + (channel & 1))];
            return b.empty() ? nullptr : b.data();
        }

    private:
        float signalOf (Source source) const noexcept
        {
            switch (source)
            {
                case Source::pitch: return pitchValue (active, currentKey + noteFine / 100.0 + bend);
                case Source::gate: return heldCount > 0 ? 1.0f : 0.0f;
                case Source::velocity: return noteVelocity;
                case Source::volume: return std::clamp (volume, 0.0f, 1.0f);
                case Source::pan: return std::clamp (notePan, -1.0f, 1.0f);
                case Source::modX: return std::clamp (2.0f * noteModX - 1.0f, -1.0f, 1.0f);
                case Source::modY: return std::clamp (2.0f * noteModY - 1.0f, -1.0f, 1.0f);
                default: return 0.0f;
            }
        }

        double sampleRate = 44100.0;
        std::atomic<std::uint32_t> sequence { 0 };
        Settings pending, active;
        std::array<float, 16> overrides {};
        std::array<std::int32_t, 16> configuredRaw {};
        double tempo = 120.0;
        float volume = 0.78f;
        std::array<int, maxHeld> held {};
        int heldCount = 0;
        int currentKey = 60;
        float noteFine = 0.0f, noteVelocity = 0.0f, notePan = 0.0f, noteModX = 0.5f, noteModY = 0.5f;
        float nextFine = 0.0f, nextPan = 0.0f, nextModX = 0.5f, nextModY = 0.5f;
        float bend = 0.0f;
        int triggerRemaining = 0, clockRemaining = 0;
        double position = 0.0, lastPosition = 0.0, blockStart = 0.0;
        bool playing = false;
        int samplesDone = 0;
        std::array<std::vector<float>, 6> extra;
    };
} // namespace

std::unique_ptr<Instrument> createVoltageInstrument()
{
    return std::make_unique<VoltageInstrument>();
}
} // namespace kelv::voltage
