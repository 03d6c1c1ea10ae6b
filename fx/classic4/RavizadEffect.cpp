#include "fx/classic4/RavizadEffect.h"

#include "fx/EffectFactory.h"
#include "fx/drmap/DrEffectConversion.h"

#include <algorithm>

namespace kelv::ravizad
{
namespace
{
void interleave (const float* l, const float* r, float* out, int frames) noexcept
{
    for (int i = 0; i < frames; ++i)
    {
        out[2 * i] = l[i];
        out[2 * i + 1] = r[i];
    }
}

void deinterleave (const float* in, float* l, float* r, int frames) noexcept
{
    for (int i = 0; i < frames; ++i)
    {
        l[i] = in[2 * i];
        r[i] = in[2 * i + 1];
    }
}
} // namespace

RavizadEffect::RavizadEffect (const std::vector<std::uint8_t>& slotState)
    : engine (createEngine())
{
    const auto parts = readSlotState (slotState);
    state = parseState (parts.drState);
    if (state && state->carInput < 0 && ! state->lrEncoding)
        carrier = createZivedaCarrier (*state, parts.carrierPatch);
    if (state && state->vdz > 0)
    {
        if (! parts.vdzPreset.empty())
            vdzPreset = hlfx::parseZavovarState (parts.vdzPreset, hlfx::zavovar);
        if (vdzPreset == nullptr)
        {
            chainSlots = vadezizavovorChain (0, state->vdz); // a compressor and a limiter
            for (const auto& slot : chainSlots)
                chain.push_back (createNativeEffect (toEffectKind (slot.kind)));
        }
    }
    for (auto* b : { &inBuf, &modBuf, &carBuf, &outBuf, &silenceBuf })
        b->assign (2 * chunkFrames, 0.0f);
}

RavizadEffect::~RavizadEffect()
{
    while (! chain.empty())
        chain.pop_back();
    chainSlots.clear();
    vdzEngine.reset(); // the engine shares the preset, so it goes first
    vdzPreset.reset();
}

bool RavizadEffect::active() const noexcept
{
    return state && (state->carInput >= 0 || state->lrEncoding || carrier != nullptr);
}

bool RavizadEffect::carrierLess() const noexcept
{
    return state && ! active();
}

void RavizadEffect::prepare (double sampleRate) noexcept
{
    try
    {
        if (active())
            engine->prepare (*state, sampleRate, chunkFrames, state->draft());
        if (carrier != nullptr)
            carrier->prepare (sampleRate);
        if (vdzPreset != nullptr)
            hlfx::configureZavovar (vdzEngine, vdzPreset, sampleRate, state->vdz);
    }
    catch (...)
    {
        // Out of memory: the slot passes audio through rather than ending the program.
        state.reset();
        vdzEngine.reset();
    }
    for (auto& fx : chain)
        fx->prepare (sampleRate);
}

void RavizadEffect::reset() noexcept
{
    if (active())
    {
        engine->reset();
        engine->raiseJump();
    }
    hlfx::resetZavovar (vdzEngine);
    for (auto& fx : chain)
        fx->reset();
}

void RavizadEffect::setSidechain (const float* left, const float* right) noexcept
{
    sideLeft = left;
    sideRight = right;
    sideGiven = true;
}

void RavizadEffect::setCarrier (const float* left, const float* right) noexcept
{
    carrierLeft = left;
    carrierRight = right;
    carrierGiven = true;
}

int RavizadEffect::latencySamples() const noexcept
{
    if (! state || carrierLess())
        return 0;
    int total = (state->draft() ? Engine::draftFrames : 0) + hlfx::zavovarLatency (vdzEngine);
    for (const auto& fx : chain)
        total += fx->latencySamples();
    return total;
}

void RavizadEffect::process (float* left, float* right, int n, const float*, double tempo) noexcept
{
    const bool side = sideGiven, second = carrierGiven;
    sideGiven = carrierGiven = false;
    if (! state || n <= 0)
        return;
    if (carrier != nullptr)
        carrier->setTempo (tempo);
    const auto& st = *state;

    for (int start = 0; start < n; start += chunkFrames)
    {
        const int f = std::min (chunkFrames, n - start);
        float* l = left + start;
        float* r = right + start;
        interleave (l, r, inBuf.data(), f);
        const float* mod = inBuf.data();
        const float* car = inBuf.data();
        if (st.lrEncoding)
        {
            for (int i = 0; i < f; ++i)
            {
                modBuf[(size_t) (2 * i)] = modBuf[(size_t) (2 * i + 1)] = l[i];
                carBuf[(size_t) (2 * i)] = carBuf[(size_t) (2 * i + 1)] = r[i];
            }
            mod = modBuf.data();
            car = carBuf.data();
        }
        else
        {
            if (side && st.modInput != 0)
            {
                if (sideLeft != nullptr && sideRight != nullptr)
                {
                    interleave (sideLeft + start, sideRight + start, modBuf.data(), f);
                    mod = modBuf.data();
                }
                else
                    mod = silenceBuf.data();
            }
            if (st.carInput < 0)
            {
                if (carrier == nullptr)
                {
                    deinterleave (mod, l, r, f);
                    continue;
                }
                carrier->render (carBuf.data(), f);
                car = carBuf.data();
            }
            else if (st.carInput > 0 && second)
            {
                if (carrierLeft != nullptr && carrierRight != nullptr)
                {
                    interleave (carrierLeft + start, carrierRight + start, carBuf.data(), f);
                    car = carBuf.data();
                }
                else
                    car = silenceBuf.data();
            }
        }
        engine->process (inBuf.data(), mod, car, outBuf.data(), f);
        ++runs;
        deinterleave (outBuf.data(), l, r, f);
    }
    if (carrierLess())
        return;
    hlfx::processZavovar (vdzEngine, left, right, n);
    for (size_t i = 0; i < chain.size(); ++i)
        chain[i]->process (left, right, n, chainSlots[i].params.data(), tempo);
}

std::unique_ptr<Effect> createRavizadEffect (const std::vector<std::uint8_t>& stateBytes)
{
    return std::make_unique<RavizadEffect> (stateBytes);
}
} // namespace kelv::ravizad
