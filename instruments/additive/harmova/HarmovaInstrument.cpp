// Message-thread side of the Zadodezo instrument: settings records, the output chain and the
// hand-over to the audio thread.
#include "instruments/additive/harmova/HarmovaInstrument.h"

#include "fx/blocks/ZavovarPreset.h"
#include "instruments/GeneratorCreators.h"
#include "model/ChannelDef.h"
#include "presets/natives/NativeParams.h"

#include <algorithm>
#include <cmath>

namespace kelv
{
HarmovaInstrument::HarmovaInstrument()
{
    initHarmovaTables();
    harmovaParamSpecs(); // the registry is built here, never by setParameter on the audio thread
    const auto defaults = harmovaDefaultParams();
    std::copy (defaults.begin(), defaults.end(), live.params.begin());
    voices.resize (96);
    notes.resize (256);
    activeNotes.reserve (256);
    chain = buildChain (live, sampleRate);
    builtKey = chainKeyOf (live, sampleRate);
    rebuildPatch();
    resetPlayback();
}

HarmovaInstrument::~HarmovaInstrument()
{
    delete pending.chain;
    delete retiredChain.exchange (nullptr);
}

HarmovaInstrument::ChainKey HarmovaInstrument::chainKeyOf (const HarmovaSettings& s, double rate) noexcept
{
    ChainKey key;
    for (int i = 0; i < 9; ++i)
        key.params[(size_t) i] = harmovaRound (s.params[(size_t) (90 + i)]);
    key.params[9] = harmovaRound (s.params[103]);
    key.tempo = s.tempo;
    key.sampleRate = rate;
    key.preset = s.compressorPreset.get();
    return key;
}

std::unique_ptr<hlfx::ZadodezoRack> HarmovaInstrument::buildChain (const HarmovaSettings& s, double rate)
{
    const auto p = [&s] (int i) { return harmovaRound (s.params[(size_t) i]); };
    hlfx::ZadodezoRackParams params;
    params.chorusPreset = p (90);
    params.chorusMix = p (91);
    params.delayPreset = p (92);
    params.delayInput = p (93);
    params.delayFeedback = p (94);
    params.delayTime = p (95);
    params.reverbPreset = p (96);
    params.reverbLevel = p (97);
    params.compressorAmount = p (98);
    auto built = std::make_unique<hlfx::ZadodezoRack>();
    built->configure (rate, s.tempo, params, s.compressorPreset, p (103) > 0);
    return built;
}

void HarmovaInstrument::prepare (double rate)
{
    delete retiredChain.exchange (nullptr);
    sampleRate = rate > 0.0 ? rate : 44100.0;
    configureRate = sampleRate;
    std::uint8_t expected = 0;
    if (handOverLock.compare_exchange_strong (expected, 1))
    {
        if (pendingFlag)
        {
            live.params = pending.settings.params;
            live.tempo = pending.settings.tempo;
            live.pitchCents = pending.settings.pitchCents;
            livePreset = pending.settings.compressorPreset.get();
            pendingFlag = false;
        }
        delete pending.chain;
        pending.chain = nullptr;
        handOverLock.store (0);
    }
    // The chain of the settings now live, at the new rate.
    HarmovaSettings forChain = pending.settings;
    forChain.params = live.params;
    forChain.tempo = live.tempo;
    if (livePreset != forChain.compressorPreset.get())
        forChain.compressorPreset.reset();
    chain = buildChain (forChain, sampleRate);
    builtKey = chainKeyOf (forChain, sampleRate);
    rebuildPatch();
    resetPlayback();
}

void HarmovaInstrument::configure (const ChannelDef& channel, double bpm)
{
    delete retiredChain.exchange (nullptr);
    HarmovaSettings s;
    const auto defaults = harmovaDefaultParams();
    std::copy (defaults.begin(), defaults.end(), s.params.begin());
    const auto& model = channel.modelParams;
    if (model.size() >= (size_t) harmovaParamBlock)
        for (int i = 0; i < harmovaParamBlock; ++i)
            s.params[(size_t) i] = std::isfinite (model[(size_t) i]) ? model[(size_t) i] : 0.0f;
    s.tempo = bpm > 0.0 ? bpm : 120.0;
    s.pitchCents = channel.samplerSettings.pitch * 100.0f;
    if (model.size() >= (size_t) harmovaParamBlock + 1)
    {
        const float count = model[(size_t) harmovaParamBlock];
        const long long n = std::isfinite (count) ? (long long) std::clamp (count, 0.0f, 1.0e9f) : 0;
        if (n > 0 && model.size() >= (size_t) harmovaParamBlock + 1 + (size_t) n)
        {
            std::vector<std::uint8_t> bytes ((size_t) n);
            for (long long i = 0; i < n; ++i)
            {
                const float v = model[(size_t) (harmovaParamBlock + 1 + i)];
                bytes[(size_t) i] = (std::uint8_t) (std::isfinite (v) ? std::clamp ((int) std::clamp (v, -1.0f, 256.0f), 0, 255) : 0);
            }
            // The same bytes keep the preset read before, so an unchanged channel keeps its chain.
            if (bytes != presetBytes)
            {
                presetBytes = bytes;
                presetOfBytes = hlfx::parseZavovarState (bytes, hlfx::zavovar);
            }
            s.compressorPreset = presetOfBytes;
        }
    }

    std::unique_ptr<hlfx::ZadodezoRack> newChain;
    const auto key = chainKeyOf (s, configureRate);
    if (! (key == builtKey))
    {
        newChain = buildChain (s, configureRate);
        builtKey = key;
    }

    std::uint8_t expected = 0;
    while (! handOverLock.compare_exchange_weak (expected, 1))
        expected = 0;
    pending.settings = s;
    if (newChain != nullptr)
    {
        delete pending.chain;
        pending.chain = newChain.release();
    }
    pendingFlag = true;
    handOverLock.store (0);
}

std::unique_ptr<Instrument> createHarmovaInstrument() { return std::make_unique<HarmovaInstrument>(); }
} // namespace kelv
