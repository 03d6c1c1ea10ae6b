#include "fx/core/ParallelEffect.h"

#include "fx/EffectFactory.h"

#include <algorithm>
#include <cmath>

namespace kelv
{
ParallelEffect::ParallelEffect (const EffectSlot& slot)
{
    auto isLinkSource = [&slot] (int branch, int entry)
    {
        return std::any_of (slot.links.begin(), slot.links.end(), [&] (const auto& l) { return l.branch == branch && l.source == entry; });
    };
    for (const auto& chain : slot.branches)
    {
        BranchRecord b;
        b.gain = chain.gain;
        for (const auto& child : chain.chain)
        {
            if (child.kind == toInt (EffectKind::plugin))
                continue; // hosted plugins are not allowed inside a parallel chain
            // A child that is off or fully dry never runs for this effect's life (a change of
            // either builds a new one), so it needs no memory of its own.
            const bool runs = child.on && child.mix > 0.0f;
            const int entry = (int) b.entries.size();
            if (runs || isLinkSource ((int) branches.size(), entry))
                b.entries.push_back ({ createEffectForSlot (child), child });
            else
                b.entries.push_back ({ std::make_unique<BypassEffect>(), child });
        }
        branches.push_back (std::move (b));
    }
    for (const auto& l : slot.links)
    {
        if (l.branch < 0 || l.branch >= (int) branches.size() || l.curve.size() <= 1)
            continue;
        const int entries = (int) branches[(size_t) l.branch].entries.size();
        if (l.source < 0 || l.source >= entries || l.target < 0 || l.target >= entries || l.param > 191 || l.param < 0)
            continue;
        links.push_back ({ l.branch, l.source, l.target, l.param, l.curve });
    }
    for (auto* v : { &dryL, &dryR, &sumL, &sumR, &workL, &workR, &preL, &preR })
        v->assign ((size_t) maxPiece, 0.0f);
}

void ParallelEffect::prepare (double rate) noexcept
{
    forEachChild ([rate] (Effect& e) { e.prepare (rate); });
}

void ParallelEffect::reset() noexcept
{
    forEachChild ([] (Effect& e) { e.reset(); });
}

void ParallelEffect::setPosition (double ticks) noexcept
{
    forEachChild ([ticks] (Effect& e) { e.setPosition (ticks); });
}

void ParallelEffect::setIntState (int value) noexcept
{
    forEachChild ([value] (Effect& e) { e.setIntState (value); });
}

void ParallelEffect::setNoteInput (const KeySet* keys, int count) noexcept
{
    forEachChild ([keys, count] (Effect& e) { e.setNoteInput (keys, count); });
}

int ParallelEffect::latencySamples() const noexcept
{
    int result = 0;
    for (const auto& b : branches)
    {
        int sum = 0;
        for (const auto& e : b.entries)
            if (e.slot.on && e.slot.mix > 0.0f)
                sum += e.effect->latencySamples();
        result = std::max (result, sum);
    }
    return result;
}

void ParallelEffect::process (float* left, float* right, int n, const float*, double tempo) noexcept
{
    for (int offset = 0; offset < n; offset += maxPiece)
    {
        const int m = std::min (maxPiece, n - offset);
        float* L = left + offset;
        float* R = right + offset;
        std::copy (L, L + m, dryL.begin());
        std::copy (R, R + m, dryR.begin());
        std::fill (sumL.begin(), sumL.begin() + m, 0.0f);
        std::fill (sumR.begin(), sumR.begin() + m, 0.0f);

        for (const auto& link : links)
        {
            auto& b = branches[(size_t) link.branch];
            const float x = std::clamp (b.entries[(size_t) link.source].effect->readout (0), 0.0f, 1.0f);
            const int k = (int) link.curve.size();
            const float v = x * (float) (k - 1);
            const int i = std::min (k - 2, (int) v);
            const auto& y = link.curve;
            b.entries[(size_t) link.target].slot.params[(size_t) link.param] = y[(size_t) i] + (y[(size_t) i + 1] - y[(size_t) i]) * (v - (float) i);
        }

        for (auto& b : branches)
        {
            std::copy (dryL.begin(), dryL.begin() + m, workL.begin());
            std::copy (dryR.begin(), dryR.begin() + m, workR.begin());
            for (auto& e : b.entries)
            {
                if (! e.slot.on || ! (e.slot.mix > 0.0f))
                    continue;
                if (e.slot.mix >= 0.999f)
                {
                    e.effect->process (workL.data(), workR.data(), m, e.slot.params.data(), tempo);
                    continue;
                }
                std::copy (workL.begin(), workL.begin() + m, preL.begin());
                std::copy (workR.begin(), workR.begin() + m, preR.begin());
                e.effect->process (workL.data(), workR.data(), m, e.slot.params.data(), tempo);
                const float mix = e.slot.mix;
                for (int s = 0; s < m; ++s)
                {
                    workL[(size_t) s] = preL[(size_t) s] + (workL[(size_t) s] - preL[(size_t) s]) * mix;
                    workR[(size_t) s] = preR[(size_t) s] + (workR[(size_t) s] - preR[(size_t) s]) * mix;
                }
            }
            for (int s = 0; s < m; ++s)
            {
                sumL[(size_t) s] += workL[(size_t) s] * b.gain;
                sumR[(size_t) s] += workR[(size_t) s] * b.gain;
            }
        }
        std::copy (sumL.begin(), sumL.begin() + m, L);
        std::copy (sumR.begin(), sumR.begin() + m, R);
    }
}
} // namespace kelv
