#pragma once

#include "app/platform/Sha256.h"
#include "instruments/GeneratorCreators.h"
#include "instruments/vexic/VexicInstrument.h"
#include "model/ChannelDef.h"

#include <juce_core/juce_core.h>

#include <cstring>
#include <initializer_list>
#include <utility>

namespace kelv::vexictest
{
/** The default state with some parameters changed. */
inline std::vector<std::uint8_t> stateWith (std::initializer_list<std::pair<int, float>> values)
{
    auto state = vexic::defaultDrState();
    for (const auto& [index, value] : values)
        std::memcpy (state.data() + vexic::paramsOffset + 4 * (size_t) index, &value, 4);
    return state;
}

inline void setParam (std::vector<std::uint8_t>& state, int index, float value)
{
    std::memcpy (state.data() + vexic::paramsOffset + 4 * (size_t) index, &value, 4);
}

inline ChannelDef channelWith (std::vector<std::uint8_t> state, std::string sample = {})
{
    ChannelDef c;
    c.instrument = (std::uint8_t) InstrumentKind::vexic;
    c.pluginState = std::move (state);
    c.sample = std::move (sample);
    return c;
}

inline std::unique_ptr<vexic::VexicInstrument> makeSynth (const ChannelDef& channel, double rate = 44100.0)
{
    std::unique_ptr<vexic::VexicInstrument> inst (static_cast<vexic::VexicInstrument*> (createVexicInstrument().release()));
    inst->prepare (rate);
    inst->configure (channel, 120.0);
    return inst;
}

/** A file in the engine file's place: spectrum s (1..32) gets its first chunk (harmonics 1..4)
    from `firstChunks`, and the layout that reads it carries the file's own digest. */
struct SpectraFile
{
    // A name of its own: the spectra stay cached by path for the life of the process.
    juce::File file = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("vexic-engine-" + juce::Uuid().toString() + ".dll");
    vexic::SpectraFileLayout layout;

    SpectraFile (const std::vector<std::array<float, 4>>& firstChunks, size_t size = 8192, std::uint32_t extraOffset = 0, juce::File at = {})
    {
        if (at != juce::File())
        {
            file = at;
            file.getParentDirectory().createDirectory();
        }
        std::vector<char> bytes (size, 0);
        for (size_t i = 0; i < size; ++i)
            bytes[i] = (char) (i * 31 % 251);
        for (size_t s = 0; s < firstChunks.size() && s < 32; ++s)
        {
            const std::uint32_t at = 0x400 + 16 * (std::uint32_t) s;
            std::memcpy (bytes.data() + at, firstChunks[s].data(), 16);
            layout.offsets[s][0] = at;
        }
        if (extraOffset != 0)
            layout.offsets[0][1] = extraOffset;
        file.replaceWithData (bytes.data(), bytes.size());
        layout.digest = sha256Hex (bytes.data(), bytes.size());
    }
    ~SpectraFile() { file.deleteFile(); }
    std::string path() const { return file.getFullPathName().toStdString(); }
};
} // namespace kelv::vexictest
