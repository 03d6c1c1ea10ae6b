#pragma once

#include "io/drp/DrpImportContext.h"

#include <vector>

// The phases of a DR import after the channels and the mixer, in the order importDrp runs them.
namespace kelv::drpimport
{
/** Patterns with notes, markers and event lanes, then the control values stored outside patterns. */
void importPatterns (DrpImportContext& context);
/** Automation-clip channels as song automations. */
void importAutomationClips (DrpImportContext& context);
/** Controls linked to controller outputs, as link automations or constant values. */
void importControllerLinks (DrpImportContext& context);
/** Arrangements with their clips and markers; chooses the current one and returns its DR tracks
    (null when the project has no arrangement). */
const std::vector<drp::Track>* importArrangements (DrpImportContext& context);
/** The playlist tracks of the current arrangement, then the play mode. */
void importPlaylistTracks (DrpImportContext& context, const std::vector<drp::Track>* tracks);
/** The current pattern: the project's when it was imported, else the one with the most notes. */
void chooseCurrentPattern (DrpImportContext& context);
} // namespace kelv::drpimport
