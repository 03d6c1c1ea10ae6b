#pragma once

#include "fx/Effect.h"
#include "fx/formula/Formula.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kelv::formula
{
/** The formula and knobs kept in a Formula Controller slot's state bytes. */
struct FormulaState
{
    std::int32_t version = 2;
    float a = 0.0f, b = 0.0f, c = 0.0f;
    std::string text;
};

std::optional<FormulaState> readState (const std::vector<std::uint8_t>& bytes);
std::vector<std::uint8_t> writeState (const FormulaState& state);
/** The text of a readable state, else the default "a+b+c". */
std::string formulaText (const std::vector<std::uint8_t>& bytes);

/** The mouse position relative to the main display, read by every Formula Controller. */
void setMousePosition (double x, double y) noexcept;

/** An effect that leaves its audio alone and computes one output, 0..1, once per block from its
    formula. The formula is fixed at creation; a new one comes with a new effect. */
class FormulaEffect : public Effect
{
public:
    explicit FormulaEffect (std::shared_ptr<const Program> compiled);

    void prepare (double) noexcept override {}
    void reset() noexcept override {}
    void process (float* left, float* right, int numSamples, const float* params, double tempo) noexcept override;
    float readout (int) const noexcept override { return output.load (std::memory_order_relaxed); }
    void setPosition (double ticks) noexcept override { position = ticks; }

    const std::shared_ptr<const Program> program;

private:
    double position = 0.0;
    std::uint32_t randomState = 0x2545F491u;
    std::atomic<float> output { 0.0f };
};

std::unique_ptr<Effect> createFormulaEffect (const std::vector<std::uint8_t>& state);
} // namespace kelv::formula
