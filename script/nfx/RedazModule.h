#pragma once

// The Python module "redaz" that note-effect scripts import: voices, dialogs and output
// controllers in Python objects, reported to the runtime through the native module "_kelvnfx".
namespace kelv::nfx::script
{
/** The module's source text, run as the module "redaz" in every slot that loads a script. */
const char* redazSource();

/** The help text of the script editor. */
const char* helpText();
} // namespace kelv::nfx::script
