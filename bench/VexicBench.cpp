// The Diziz Edazevave synth: cost per voice per sample at its default patch and at its most
// expensive one (six oscillators of eight unison voices each, every FM route, the filter, both
// effect units, distortion and the equaliser).
#include "VoiceCost.h"
#include "instruments/GeneratorCreators.h"
#include "instruments/vexic/VexicState.h"
#include "model/ChannelDef.h"

#include <cstring>

namespace
{
std::vector<std::uint8_t> heaviestState()
{
    auto state = kelv::vexic::defaultDrState();
    const auto set = [&] (int index, float value) { std::memcpy (state.data() + kelv::vexic::paramsOffset + 4 * (size_t) index, &value, 4); };
    for (int n = 0; n < 6; ++n)
    {
        set (25 + n, 1.0f);       // on
        set (25 + 13 * 6 + n, 0.7f); // mix
        for (int t = 0; t < 6; ++t)
            set (109 + 6 * t + n, 0.3f);
    }
    set (302, 7.0f); // eight unison voices
    set (300, 1.0f); // low-pass filter
    set (16, 0.7f);
    set (1, 0.4f);   // distortion
    set (227, 1.0f); // equaliser
    set (236, 1.0f);
    set (237, 1.0f);
    set (314, 2.0f); // reverb
    set (315, 0.0f); // delay
    return state;
}

void BM_VexicVoice (benchmark::State& state)
{
    constexpr double rate = 48000.0;
    constexpr int voices = 8;
    auto synth = kelv::createVexicInstrument();
    kelv::ChannelDef channel;
    channel.pluginState = state.range (0) != 0 ? heaviestState() : kelv::vexic::defaultDrState();
    synth->prepare (rate);
    synth->configure (channel, 120.0);
    for (int v = 0; v < voices; ++v)
        synth->noteOn (48 + 3 * v, 0.8f);
    kelv::bench::measureVoiceCost (state, *synth, voices, rate);
}
BENCHMARK (BM_VexicVoice)->Arg (0)->Arg (1)->ArgName ("heaviest");
} // namespace
