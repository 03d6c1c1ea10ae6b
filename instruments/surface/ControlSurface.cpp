#include "instruments/surface/ControlSurface.h"

#include <algorithm>
#include <cmath>

namespace kelv::surface
{
namespace
{
    std::int32_t readI32 (const std::vector<std::uint8_t>& b, size_t at)
    {
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v |= (std::uint32_t) b[at + (size_t) i] << (8 * i);
        return (std::int32_t) v;
    }

    void writeI32 (std::vector<std::uint8_t>& b, size_t at, std::int32_t value)
    {
        for (int i = 0; i < 4; ++i)
            b[at + (size_t) i] = (std::uint8_t) ((std::uint32_t) value >> (8 * i));
    }

    std::int32_t bankOrNone (std::int32_t v) { return v >= 0 && v <= 127 ? v : -1; }

    class SurfaceEffect : public Effect
    {
    public:
        void prepare (double) noexcept override {}
        void reset() noexcept override {}
        void process (float*, float*, int, const float* params, double) noexcept override
        {
            std::copy (params, params + maxSlotValues, values);
        }
        float readout (int index) const noexcept override { return index >= 0 && index < maxSlotValues ? values[index] : 0.0f; }

    private:
        float values[maxSlotValues] {};
    };
} // namespace

int valueIndexOf (const Controls& controls, int n)
{
    int index = 0;
    for (int c = 0; c < n && c < (int) controls.size(); ++c)
        index += valueCountOf (controls[(size_t) c]);
    return index;
}

std::string valueName (const Controls& controls, int index)
{
    int at = 0;
    for (const auto& c : controls)
    {
        const int count = valueCountOf (c);
        if (index < at + count)
            return index < at ? std::string() : count == 2 ? c.name + (index == at ? " X" : " Y") : c.name;
        at += count;
    }
    return {};
}

Controls defaultControls()
{
    Controls controls (2);
    for (int i = 0; i < 2; ++i)
    {
        controls[(size_t) i].name = "Knob " + std::to_string (i + 1);
        controls[(size_t) i].x = i == 0 ? 20.0f : 90.0f;
        controls[(size_t) i].y = 20.0f;
        controls[(size_t) i].value = 0.5f;
    }
    return controls;
}

void setControlValue (Controls& controls, int index, float x, float y)
{
    if (index < 0 || index >= (int) controls.size())
        return;
    controls[(size_t) index].value = std::clamp (x, 0.0f, 1.0f);
    controls[(size_t) index].value2 = std::clamp (y, 0.0f, 1.0f);
}

void syncSlotParams (EffectSlot& slot)
{
    int i = 0;
    for (const auto& c : slot.patcher.surface)
    {
        if (i >= maxSlotValues)
            break;
        slot.params[(size_t) i] = c.value;
        if (valueCountOf (c) == 2 && i + 1 < maxSlotValues)
            slot.params[(size_t) i + 1] = c.value2;
        i += valueCountOf (c);
    }
}

void setSlotControlValue (EffectSlot& slot, int index, float x, float y)
{
    setControlValue (slot.patcher.surface, index, x, y);
    syncSlotParams (slot);
}

int addSlotControl (EffectSlot& slot, SurfaceControl control)
{
    if (slot.patcher.surfaceValueCount() + valueCountOf (control) > maxSlotValues)
        return -1;
    slot.patcher.surface.push_back (std::move (control));
    syncSlotParams (slot);
    return (int) slot.patcher.surface.size() - 1;
}

void removeSlotControl (EffectSlot& slot, int index)
{
    if (index < 0 || index >= (int) slot.patcher.surface.size())
        return;
    slot.patcher.surface.erase (slot.patcher.surface.begin() + index);
    syncSlotParams (slot);
}

int midiValueOf (const SurfaceControl& c, float v)
{
    const double x = std::isfinite (v) ? std::clamp ((double) v, 0.0, 1.0) : 0.0;
    const long m = std::lround (c.midiLow + ((double) c.midiHigh - c.midiLow) * x);
    return (int) std::clamp<long> (m, std::min (c.midiLow, c.midiHigh), std::max (c.midiLow, c.midiHigh));
}

int encodeControlMidi (const SurfaceControl& c, int m, int channel, std::uint8_t* out)
{
    m = std::max (m, 0);
    const int n = c.midiNumber;
    const bool wide = c.midiHigh >= 128;
    const auto ch = (std::uint8_t) (channel & 15);
    int count = 0;
    auto put = [&] (int status, int a, int b, int length)
    {
        std::uint8_t* r = out + 4 * count++;
        r[0] = (std::uint8_t) status;
        r[1] = (std::uint8_t) (a & 0x7F);
        r[2] = (std::uint8_t) (b & 0x7F);
        r[3] = (std::uint8_t) length;
    };
    switch (c.midiType)
    {
        case 0:
            if (wide)
            {
                put (0xB0 | ch, n, m >> 7, 3);
                put (0xB0 | ch, n, m & 0x7F, 3);
            }
            else
                put (0xB0 | ch, n, m, 3);
            break;
        case 1:
        case 2:
        {
            const bool rpn = c.midiType == 1;
            put (0xB0 | ch, rpn ? 101 : 99, n >> 7, 3);
            put (0xB0 | ch, rpn ? 100 : 98, n & 0x7F, 3);
            put (0xB0 | ch, 6, wide ? m >> 7 : m, 3);
            if (wide)
                put (0xB0 | ch, 38, m & 0x7F, 3);
            break;
        }
        case 3: put (0xD0 | ch, m, 0, 2); break;
        case 5:
            if (m > 0)
                put (0x90 | ch, n, m, 3);
            else
                put (0x80 | ch, n, 0, 3);
            break;
        default: break;
    }
    return count;
}

int encodeControlValue (const SurfaceControl& c, float v, int channel, std::uint8_t* out)
{
    return encodeControlMidi (c, midiValueOf (c, v), channel, out);
}

DashboardMidi readDashboardMidi (const std::vector<std::uint8_t>& blob)
{
    DashboardMidi midi;
    if (blob.size() < 32 || readI32 (blob, 0) != 2)
        return midi;
    midi.channel = std::clamp (readI32 (blob, 4), 0, 15);
    midi.bankMsb = bankOrNone (readI32 (blob, 12));
    midi.bankLsb = bankOrNone (readI32 (blob, 16));
    midi.port = std::clamp (readI32 (blob, 24), 0, 255);
    if (blob.size() >= 36 && readI32 (blob, 28) > 0)
        midi.program = std::clamp (readI32 (blob, 32), 0, 128);
    return midi;
}

void writeDashboardMidi (std::vector<std::uint8_t>& blob, const DashboardMidi& midi)
{
    if (blob.size() < 36 || readI32 (blob, 0) != 2 || readI32 (blob, 28) <= 0)
    {
        blob.assign (40, 0);
        writeI32 (blob, 0, 2);
        writeI32 (blob, 8, -1);
        writeI32 (blob, 28, 1);
    }
    writeI32 (blob, 4, std::clamp (midi.channel, 0, 15));
    writeI32 (blob, 12, bankOrNone (midi.bankMsb));
    writeI32 (blob, 16, bankOrNone (midi.bankLsb));
    writeI32 (blob, 24, std::clamp (midi.port, 0, 255));
    writeI32 (blob, 32, std::clamp (midi.program, 0, 128));
}

std::unique_ptr<Effect> createSurfaceEffect()
{
    return std::make_unique<SurfaceEffect>();
}
} // namespace kelv::surface
