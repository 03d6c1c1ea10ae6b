#pragma once

#include "io/drp/DrpImport.h"
#include "model/PatcherDoc.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace drp
{
struct Channel;
struct Project;
} // namespace drp

namespace kelv
{
struct PatchNode;
struct DrPatcherModule;

/** Turns a saved DR Patcher state into a patcher document; empty when the state does not read.
    channel is the DR channel that holds the Patcher as its generator, or null. */
using PatcherConversion = std::function<std::optional<PatcherDoc> (const std::vector<std::uint8_t>& state, const drp::Channel* channel)>;

/** What the conversion borrows from the import that runs it. */
struct PatcherContext
{
    const DrpImportOptions* options = nullptr; // its report, when present, takes the notes
    const drp::Project* project = nullptr;
    const PatcherConversion* self = nullptr;   // for Patchers inside the Patcher
    double tempo = 140.0;                      // the song's, in beats per minute
    std::int32_t* sidechainInsert = nullptr;   // set from the input terminal's side-chain pin
};

std::optional<PatcherDoc> patcherFromDr (const PatcherContext& context, const std::vector<std::uint8_t>& state,
                                         const drp::Channel* channel);

/** The conversion bound to a context whose self is the conversion itself. The context must
    outlive the callable. */
PatcherConversion makePatcherConversion (PatcherContext& context);

/** The parameter of a converted node that a DR module's parameter index drives; -1 for none. */
int patcherParamFromDr (const PatchNode& node, const DrPatcherModule& module, int index);
} // namespace kelv
