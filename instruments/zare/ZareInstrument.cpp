// Configuring side of the spectral generator: reading the channel's state and the Magic Dust
// file, building engines and queueing single parameter changes.
#include "instruments/zare/ZareInstrument.h"

#include "fx/blocks/ZavovarEngine.h"
#include "instruments/GeneratorCreators.h"
#include "instruments/RenderState.h"
#include "model/ChannelDef.h"
#include "presets/banks/ZareParamTable.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace kelv
{
namespace
{
/** The Magic Dust preset file named by the channel: only a regular file of a preset's size is
    read (the path comes from the project, so it may name a device or something huge). */
std::vector<std::uint8_t> readMagicDustFile (std::string path)
{
    constexpr std::uintmax_t largestPreset = 1u << 20;
    std::replace (path.begin(), path.end(), '\\', '/');
    std::error_code error;
    if (! std::filesystem::is_regular_file (path, error))
        return {};
    const auto size = std::filesystem::file_size (path, error);
    if (error || size > largestPreset)
        return {};
    std::ifstream in (path, std::ios::binary);
    std::vector<std::uint8_t> bytes ((size_t) size);
    if (! in.read ((char*) bytes.data(), (std::streamsize) size))
        return {};
    return bytes;
}
} // namespace

ZareInstrument::ZareInstrument (int modeIn) : mode (modeIn)
{
    pendingParams.fill (noValue);
    // The parameter tables are built on first use: here, so automation never builds them.
    (void) (mode == 1 ? banks::dodararParamTable() : banks::zareParamTable());
}

ZareInstrument::~ZareInstrument()
{
    delete pendingEngine.exchange (nullptr);
    delete retiredEngine.exchange (nullptr);
}

void ZareInstrument::prepare (double rate)
{
    syncEngine();
    sampleRate.store (rate > 0.0 ? rate : 44100.0);
    const bool quality = highQualityRendering();
    {
        std::lock_guard<std::mutex> lock (mutex);
        if (stateSeen && (sampleRate.load() != builtRate || quality != builtHighQuality))
            rebuild (sampleRate.load(), quality);
    }
    syncEngine();
}

void ZareInstrument::configure (const ChannelDef& channel, double tempoBpm)
{
    delete retiredEngine.exchange (nullptr, std::memory_order_acq_rel);
    channelPitch.store (channel.samplerSettings.pitch * 100.0f);
    mono.store (channel.maxPolyphony == 1);
    const bool quality = highQualityRendering();
    std::lock_guard<std::mutex> lock (mutex);
    const bool vdzChanged = mode == 1 && channel.sample != vdzPath;
    const double newTempo = tempoBpm > 0.0 ? tempoBpm : 120.0;
    const double rate = sampleRate.load();
    const bool sameState = stateSeen && channel.pluginState == stateCopy;
    if (sameState && builtRate == rate && quality == builtHighQuality && ! vdzChanged && newTempo == tempo)
        return;

    if (vdzChanged)
    {
        vdzPath = channel.sample;
        magicDust.reset();
        if (! vdzPath.empty())
        {
            const auto bytes = readMagicDustFile (vdzPath);
            if (! bytes.empty())
                magicDust = hlfx::parseZavovarState (bytes, 0);
        }
    }

    if (! vdzChanged && ! sameState && stateSeen && builtRate == rate && quality == builtHighQuality && newTempo == tempo && parsedState)
    {
        // Only parameter words changed: queue them for the playing engine.
        auto next = parseZareState (channel.pluginState, mode);
        if (next && next->version == parsedState->version && next->data.size() == parsedState->data.size()
            && std::equal (next->data.begin() + 196, next->data.end(), parsedState->data.begin() + 196))
        {
            std::vector<int> changed;
            for (int i = 0; i <= 48; ++i)
                if (next->params[(size_t) i] != parsedState->params[(size_t) i])
                    changed.push_back (i);
            const auto write = queueWrite.load (std::memory_order_relaxed);
            const auto read = queueRead.load (std::memory_order_acquire);
            const auto room = ((read - write - 1) % ringSize + ringSize) % ringSize;
            if ((std::int64_t) changed.size() <= room)
            {
                auto w = write;
                for (int i : changed)
                {
                    paramQueue[(size_t) w] = { i, (float) next->params[(size_t) i], buildGeneration };
                    w = (w + 1) % ringSize;
                }
                queueWrite.store (w, std::memory_order_release);
                stateCopy = channel.pluginState;
                parsedState = std::move (next);
                return;
            }
        }
    }

    if (! sameState)
    {
        stateCopy = channel.pluginState;
        stateSeen = true;
        parsedState = parseZareState (stateCopy, mode);
    }
    tempo = newTempo;
    rebuild (rate, quality);
}

void ZareInstrument::rebuild (double rate, bool highQuality)
{
    builtRate = rate;
    builtHighQuality = highQuality;
    if (! parsedState)
    {
        delete pendingEngine.exchange (nullptr, std::memory_order_acq_rel);
        dropGeneration.store (++buildGeneration, std::memory_order_release);
        return;
    }
    try
    {
        auto patch = buildZarePatch (*parsedState, rate, highQuality ? 4 : -1, tempo);
        if (mode == 1)
        {
            patch->magicDust = magicDust;
            patch->magicDustAmount = patch->values[63];
        }
        auto next = std::make_unique<ZareEngine> (std::move (patch));
        next->generation = ++buildGeneration;
        dropGeneration.store (0, std::memory_order_release);
        delete pendingEngine.exchange (next.release(), std::memory_order_acq_rel);
    }
    catch (const std::bad_alloc&)
    {
    }
}

std::unique_ptr<Instrument> createZareInstrument() { return std::make_unique<ZareInstrument> (0); }
std::unique_ptr<Instrument> createDodararInstrument() { return std::make_unique<ZareInstrument> (1); }
} // namespace kelv
