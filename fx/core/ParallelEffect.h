#pragma once

#include "fx/Effect.h"
#include "model/EffectSlot.h"

#include <memory>
#include <vector>

namespace kelv
{
/** Runs several chains of effects side by side on the same input and sums them, each with its
    gain (kind 15). Links let one child's readout drive a parameter of another child of the same
    chain. The structure is fixed at construction; process allocates nothing. */
class ParallelEffect : public Effect
{
public:
    explicit ParallelEffect (const EffectSlot& slot);

    void prepare (double sampleRate) noexcept override;
    void reset() noexcept override;
    void process (float* left, float* right, int numSamples, const float* params, double tempo) noexcept override;
    void setPosition (double ticks) noexcept override;
    void setIntState (int value) noexcept override;
    void setNoteInput (const KeySet* keys, int count) noexcept override;
    int latencySamples() const noexcept override;

    static constexpr int maxPiece = 4096;

private:
    struct Entry
    {
        std::unique_ptr<Effect> effect;
        EffectSlot slot;
    };
    struct BranchRecord
    {
        std::vector<Entry> entries;
        float gain = 1.0f;
    };
    struct Link
    {
        int branch = 0, source = 0, target = 0, param = 0;
        std::vector<float> curve;
    };

    std::vector<BranchRecord> branches;
    std::vector<Link> links;
    std::vector<float> dryL, dryR, sumL, sumR, workL, workR, preL, preR;

    template <typename Fn>
    void forEachChild (Fn&& fn) noexcept
    {
        for (auto& b : branches)
            for (auto& e : b.entries)
                fn (*e.effect);
    }
};
} // namespace kelv
