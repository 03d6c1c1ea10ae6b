// The Dashboard channel: publishes its control values as readouts and sends the changed ones,
// with its bank and program, as MIDI. configure runs where the rack is built; setParameter,
// readout and readMidiOut on the audio side; no operation allocates.
#include "instruments/GeneratorCreators.h"
#include "instruments/surface/ControlSurface.h"

#include "instruments/SilentInstrument.h"
#include "model/ChannelDef.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>

namespace kelv::surface
{
namespace
{
    constexpr int outputs = maxDashboardValues;
    constexpr std::uint64_t kindShift = 30, channelShift = 34, wideBit = (std::uint64_t) 1 << 38;

    std::uint64_t headerOf (const DashboardMidi& m)
    {
        const auto bank = [] (int v) { return (std::uint64_t) (v >= 0 && v <= 127 ? v : 0xFF); };
        return (std::uint64_t) (m.channel & 15) | (std::uint64_t) std::clamp (m.program, 0, 128) << 4 | bank (m.bankMsb) << 12
               | bank (m.bankLsb) << 20;
    }

    /** Makes no sound of its own. */
    class DashboardInstrument : public SilentInstrument
    {
    public:
        DashboardInstrument() { lastValue.fill (-1.0f); }

        float readout (int index) override { return index >= 0 && index < outputs ? values[(size_t) index] : 0.0f; }

        void configure (const ChannelDef& channel, double) override
        {
            const auto settings = readDashboardMidi (channel.pluginState);
            const auto word = headerOf (settings);
            bool changed = word != header;
            header = word;
            int i = 0;
            SurfaceControl valueOnly;
            for (const auto& c : channel.patcher.surface)
            {
                if (i + valueCountOf (c) > outputs)
                    break;
                setOutput (i, c.value, c, settings.channel, changed);
                if (valueCountOf (c) == 2)
                    setOutput (i + 1, c.value2, valueOnly, settings.channel, changed);
                i += valueCountOf (c);
            }
            for (int k = i; k < valueCount; ++k)
                if (midi[(size_t) k].exchange (0) != 0)
                    lastMidi[(size_t) k] = 0;
            valueCount = i;
            if (changed)
                dirty.store (1);
        }

        void setParameter (int index, float value) override
        {
            if (index < 0 || index >= outputs || ! std::isfinite (value))
                return;
            value = std::clamp (value, 0.0f, 1.0f);
            values[(size_t) index] = value;
            const auto old = midi[(size_t) index].load();
            if (((old >> kindShift) & 0xF) == 0)
                return;
            const double lo = ranges[(size_t) index] & 0xFFFF, hi = ranges[(size_t) index] >> 16;
            const auto m = (std::uint64_t) std::lround (lo + (hi - lo) * value) & 0xFFFF;
            const auto next = (old & ~(std::uint64_t) 0xFFFF) | m;
            if (next != old)
            {
                midi[(size_t) index].store (next);
                dirty.store (1);
            }
        }

        int readMidiOut (std::int32_t* out, int max) override
        {
            if (dirty.exchange (0) == 0)
                return 0;
            int count = 0;
            auto put = [&] (int status, int a, int b) { out[count++] = status | (a & 0x7F) << 8 | (b & 0x7F) << 16; };
            if (max >= 3 && header != sentHeader)
            {
                sentHeader = header;
                const int ch = (int) (header & 15), program = (int) ((header >> 4) & 0xFF);
                const int msb = (int) ((header >> 12) & 0xFF), lsb = (int) ((header >> 20) & 0xFF);
                if (msb != 0xFF)
                    put (0xB0 | ch, 0, msb);
                if (lsb != 0xFF)
                    put (0xB0 | ch, 32, lsb);
                if (program != 0)
                    put (0xC0 | ch, program - 1, 0);
            }
            for (int i = resumeIndex; i < valueCount; ++i)
            {
                const auto word = midi[(size_t) i].load();
                if (word == sentMidi[(size_t) i])
                    continue;
                if (count + 6 > max)
                {
                    resumeIndex = i;
                    dirty.store (1);
                    return count;
                }
                sentMidi[(size_t) i] = word;
                const int kind = (int) ((word >> kindShift) & 0xF);
                if (kind == 0)
                    continue;
                SurfaceControl c;
                c.midiType = (std::uint8_t) (kind - 1);
                c.midiNumber = (int) ((word >> 16) & 0x3FFF);
                c.midiLow = 0;
                c.midiHigh = (word & wideBit) != 0 ? 16383 : 127;
                std::uint8_t records[16];
                const int n = encodeControlMidi (c, (int) (word & 0xFFFF), (int) ((word >> channelShift) & 0xF), records);
                for (int r = 0; r < n; ++r)
                    put (records[4 * r], records[4 * r + 1], records[4 * r + 2]);
            }
            resumeIndex = 0;
            return count;
        }

    private:
        void setOutput (int i, float v, const SurfaceControl& c, int channel, bool& changed)
        {
            std::uint64_t w = 0;
            if (c.midiType != SurfaceControl::noMidi)
                w = (std::uint64_t) (midiValueOf (c, v) & 0xFFFF) | ((std::uint64_t) (c.midiNumber & 0x3FFF) << 16)
                    | ((std::uint64_t) ((c.midiType + 1) & 0xF) << kindShift) | ((std::uint64_t) (channel & 0xF) << channelShift)
                    | (c.midiHigh > 127 ? wideBit : 0);
            if (lastValue[(size_t) i] == v && lastMidi[(size_t) i] == w)
                return;
            lastValue[(size_t) i] = v;
            lastMidi[(size_t) i] = w;
            values[(size_t) i] = v;
            ranges[(size_t) i] = (std::uint32_t) std::clamp (c.midiHigh, 0, 65535) << 16 | (std::uint32_t) std::clamp (c.midiLow, 0, 65535);
            midi[(size_t) i].store (w);
            changed = true;
        }

        int valueCount = 0;
        std::array<float, outputs> values {};
        std::array<std::atomic<std::uint64_t>, outputs> midi {};
        std::array<std::uint32_t, outputs> ranges {};
        std::uint64_t header = 0;
        std::atomic<std::uint8_t> dirty { 0 };
        std::array<float, outputs> lastValue {};
        std::array<std::uint64_t, outputs> lastMidi {}, sentMidi {};
        std::uint64_t sentHeader = ~(std::uint64_t) 0;
        int resumeIndex = 0;
    };
} // namespace

std::unique_ptr<Instrument> createDashboardInstrument()
{
    return std::make_unique<DashboardInstrument>();
}
} // namespace kelv::surface
