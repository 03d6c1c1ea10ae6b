#include "fx/convolver/ConvolverEffect.h"

#include "fx/EffectSlotRules.h"
#include "fx/convolver/ConvolverState.h"
#include "fx/dsp/DrGrid.h"

#include <cmath>

namespace kelv
{
namespace
{
using namespace convolver;

ConvolverParams paramsOf (const float* params) noexcept
{
    return { dsp::drGrid (params[0], 0, 1000), dsp::drGrid (params[1], 0, 1000), dsp::drGrid (params[2], -1000, 1000),
             dsp::drGrid (params[3], -1000, 1000) };
}

bool operator!= (const ConvolverParams& a, const ConvolverParams& b) noexcept
{
    return a.dry != b.dry || a.wet != b.wet || a.inputSeparation != b.inputSeparation || a.wetSeparation != b.wetSeparation;
}

constexpr ConvolverParams nothingApplied { -99999, 0, 0, 0 };

class ConvolverEffect final : public Effect
{
public:
    explicit ConvolverEffect (const std::vector<std::uint8_t>& stateBytes) : engine (std::make_unique<Engine>())
    {
        std::vector<std::uint8_t> drBytes, fileBytes;
        if (! splitStateChunk (stateBytes, drBytes, fileBytes))
            return;
        auto parsed = parseDrState (drBytes);
        if (! parsed)
            return;
        drState = std::move (*parsed);
        if (auto decoded = decodeImpulse (drState.external ? fileBytes : drState.embedded))
        {
            impulse = std::move (*decoded);
            impulseLoaded = true;
        }
    }

    void prepare (double sampleRate) noexcept override
    {
        const int rate = (int) std::lround (sampleRate);
        if (impulseLoaded && rate != preparedRate)
        {
            preparedRate = rate;
            engine->setSampleRate (rate);
            try
            {
                auto prepared = prepareImpulse (drState, impulse, rate);
                if (prepared)
                    engine->load (*prepared);
                ready = prepared.has_value();
            }
            catch (...)
            {
                ready = false; // no memory for the response: pass audio through
            }
        }
        lastParams = nothingApplied;
        engine->reset();
    }

    void reset() noexcept override { engine->reset(); }

    void process (float* left, float* right, int numSamples, const float* params, double) noexcept override
    {
        if (! ready || numSamples <= 0)
            return;
        const auto now = paramsOf (params);
        if (now != lastParams)
        {
            const bool first = lastParams.dry == nothingApplied.dry;
            engine->setParams (now);
            if (first)
                engine->reset();
            lastParams = now;
        }
        engine->process (left, right, numSamples);
    }

private:
    DrConvolverState drState;
    Impulse impulse;
    std::unique_ptr<Engine> engine;
    bool impulseLoaded = false, ready = false;
    int preparedRate = 0;
    ConvolverParams lastParams = nothingApplied;
};
} // namespace

namespace convolver
{
std::unique_ptr<Effect> createConvolverEffect (const std::vector<std::uint8_t>& stateBytes) { return std::make_unique<ConvolverEffect> (stateBytes); }
std::unique_ptr<Effect> createDefaultConvolverEffect() { return std::make_unique<ConvolverEffect> (std::vector<std::uint8_t> {}); }

std::string formatGainDb (float gain)
{
    return gain <= 0.0f ? std::string ("-INFdB") : dsp::drText ("%.1fdB", 20.0 * std::log10 ((double) gain));
}

std::string formatParam (int index, float value)
{
    float params[4] {};
    params[std::clamp (index, 0, 3)] = value;
    const auto p = paramsOf (params);
    switch (index)
    {
        case 0:
        {
            const float x = (float) p.dry * 0.001f;
            if (x == 1.0f)
                return "0.0dB";
            const float g = (float) ((std::exp ((double) (x * 2.3978953f)) - 1.0) * 0.10000000149011612);
            return g == 1.0f ? std::string ("0.0dB") : formatGainDb (g);
        }
        case 1: return formatGainDb ((float) ((std::exp ((double) ((float) p.wet * 0.001f) * 6.90875477931522) - 1.0) * 0.001));
        case 2:
        case 3:
        {
            const int i = index == 2 ? p.inputSeparation : p.wetSeparation;
            if (i == 0)
                return "Original";
            return dsp::drText ("%ld%% %s", std::lround (std::abs (i) / 10.0), i > 0 ? "merged" : "separated");
        }
        default: return {};
    }
}

std::string drDataPathOf (const std::string& name)
{
    static const std::string factory = "%DoRodiveFactoryData%\\", data = "%DoRodiveData%\\";
    std::string path;
    if (name.rfind (factory, 0) == 0)
        path = name.substr (factory.size());
    else if (name.rfind (data, 0) == 0)
        path = "Data\\" + name.substr (data.size());
    return path.find ('%') == std::string::npos ? path : std::string {};
}

std::optional<EffectSlot> slotFromDrState (const std::vector<std::uint8_t>& drBytes, const DrDataFileReader& readDrDataFile)
{
    const auto state = parseDrState (drBytes);
    if (! state)
        return std::nullopt;
    std::vector<std::uint8_t> fileBytes;
    if (state->external)
    {
        const auto path = drDataPathOf (state->fileName);
        if (path.empty() || ! readDrDataFile)
            return std::nullopt;
        fileBytes = readDrDataFile (path);
        if (fileBytes.empty())
            return std::nullopt;
    }
    const auto impulse = decodeImpulse (state->external ? fileBytes : state->embedded);
    if (! impulse || ! (impulse->sampleRate > 0.0) || ! isPreparable (*state))
        return std::nullopt;

    auto slot = initEffectSlot (EffectKind::convolver);
    slot.params[0] = (float) std::clamp (state->dry, 0, 1000) / 1000.0f;
    slot.params[1] = (float) std::clamp (state->wet, 0, 1000) / 1000.0f;
    slot.params[2] = (float) (std::clamp (state->inputSeparation, -1000, 1000) + 1000) / 2000.0f;
    slot.params[3] = (float) (std::clamp (state->wetSeparation, -1000, 1000) + 1000) / 2000.0f;
    slot.state = makeStateChunk (drBytes, fileBytes);
    return slot;
}
} // namespace convolver
} // namespace kelv
