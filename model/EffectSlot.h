#pragma once

#include "model/PatcherDoc.h"
#include "model/PluginRef.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace kelv
{
struct EffectSlot;

/** One branch of a parallel slot: a chain of slots with its gain. */
struct ParallelChain
{
    std::vector<EffectSlot> chain;
    float gain = 1.0f;
};

/** A parameter link between the branches of a parallel slot. */
struct Branch
{
    std::int32_t branch = 0;
    std::int32_t source = 0;
    std::int32_t target = 0;
    std::int32_t param = 0;
    std::vector<float> curve;

    bool operator== (const Branch&) const = default;
};
using BranchLink = Branch;

/** One effect of an insert's chain: which effect runs there and everything needed to rebuild
    it. A plain value; default construction draws a new runtime id (a copy keeps it). New slots
    of a kind come from kelv::initEffectSlot (fx/EffectFactory.h). */
struct EffectSlot
{
    static constexpr int numParams = 192;

    std::uint8_t kind = 0; // kelv::EffectKind
    bool on = true;
    std::array<float, numParams> params {};
    float mix = 1.0f;
    bool idleBypass = true;
    PluginRef plugin;
    std::int32_t sidechain = -1;  // insert feeding the side-chain input, -1 none
    std::int32_t sidechain2 = -1; // second side-chain input (vocoder carrier), -1 none
    std::int32_t sendTransient = 0; // target insert of the transient output, 0 none
    std::int32_t sendSustain = 0;   // target insert of the sustain output, 0 none
    std::vector<ParallelChain> branches; // parallel chains of a parallel slot (kind 15)
    std::vector<Branch> links;           // parameter links between those chains
    std::vector<std::uint8_t> state;
    std::string sample;
    PluginRef substituteFor;
    std::string preset;
    std::vector<float> abOther;
    bool abB = false;
    PatcherDoc patcher;
    std::int32_t row = -1; // row 0..9 on the insert's slot grid, -1 none
    DrOrigin drOrigin;
    std::uint64_t id; // runtime instance id, not saved

    EffectSlot();

    /** Compares every saved member (not idleBypass, not the runtime id); floats exactly, so a
        NaN anywhere makes two slots differ. */
    bool operator== (const EffectSlot& other) const;

    // Defined by the effect framework (fx/).
    bool isSingleBranchParallel() const;
    std::uint64_t storedParamCount() const;
    void fillMissingParams (std::uint64_t storedCount);
};
} // namespace kelv
