#pragma once

// Where a DO Rodive installation keeps the Zivero and Dareri Zor engine files.
#include <string>

namespace kelv
{
struct DrpImportOptions;

/** The engine file of the installation the options name; empty when there is none. */
std::string findZiveroEngineFile (bool oxu, const DrpImportOptions& options);
} // namespace kelv
