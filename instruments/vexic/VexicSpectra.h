#pragma once

// The built-in spectra of the Diziz Edazevave waves, read as plain data out of DO Rodive's engine
// file when a recognised release of it is installed. Nothing in the file is executed.
#include "instruments/vexic/VexicState.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace kelv
{
namespace vexic
{
    /** Spectrum s (1..32) of a selector; record 0 stays zero. Immutable once published. */
    struct BuiltinSpectra
    {
        std::array<Spectrum, 33> spectra {};
        bool loaded = false;

        BuiltinSpectra() { spectra[1][0] = 1.0f; }
    };

    /** Where the 16-byte chunks of each spectrum lie in one release of the engine file, and the
        SHA-256 digest of that release; an offset of 0 is a chunk of zeros. */
    struct SpectraFileLayout
    {
        std::string digest;
        std::array<std::array<std::uint32_t, 64>, 32> offsets {};
    };

    /** The layout of the supported release (its digest is a build setting). */
    const SpectraFileLayout& releaseLayout();

    const char* engineFileDrPath();

    /** The spectra of the engine file at `path`, loaded once per path and remembered, failures
        too; never null. The empty path gives the table with only the sine. */
    std::shared_ptr<const BuiltinSpectra> loadBuiltinSpectra (const std::string& path);
    std::shared_ptr<const BuiltinSpectra> loadBuiltinSpectra (const std::string& path, const SpectraFileLayout& layout);
} // namespace vexic

bool vexicSpectraAvailable (const std::string& path);
} // namespace kelv
