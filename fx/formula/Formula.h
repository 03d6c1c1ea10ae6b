#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kelv::formula
{
/** The inputs of one evaluation. */
struct Context
{
    double a = 0.0, b = 0.0, c = 0.0;
    double songTime = 0.0; // quarter notes
    double tempo = 0.0;    // beats per minute
    double time = 0.0;     // whole milliseconds of a monotonic clock
    double date = 0.0;     // local days since 30 December 1899
    double mouseX = 0.0, mouseY = 0.0;
    std::uint32_t* randomState = nullptr; // advanced by every "rand"; null: "rand" is 0.5
};

/** One operation; operands always come before the node that uses them. */
struct Node
{
    std::int32_t op = 0;
    double value = 0.0;
    std::int32_t args[3] = { -1, -1, -1 };
};

/** A compiled formula; immutable, so the audio thread may evaluate it while the message thread
    compiles another. */
struct Program
{
    std::vector<Node> nodes;
    std::int32_t root = -1;
    bool usesDate = false;

    /** The formula's value (any double); 0 without a root. Allocates nothing. */
    double evaluate (const Context& context) const noexcept;
};

/** Compiles a formula; empty with the first error's message on failure. */
std::shared_ptr<const Program> compile (const std::string& text, std::string* error);
} // namespace kelv::formula
