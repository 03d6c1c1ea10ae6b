#pragma once

#include <string>

namespace kelv
{
struct DrpImportOptions;

// The data files of a DO Rodive installation that the re-created generators read when present.
// Each function gives the expanded path (POSIX separators below a POSIX installation), or an
// empty text when no installation is known. None of them checks that the file exists.

/** The DizaVuzu data folder, which holds "sounddata" and the folder "Noise Samples". */
std::string dizaVuzuDataFolder (const DrpImportOptions& folders);

/** A Divuriru noise sample of the installation, by its file name; empty when the name is not a
    plain file name (one that could point outside the noise sample folder) or no installation is known. */
std::string morvaneNoiseSamplePath (const DrpImportOptions& folders, const std::string& name);

/** The VivuRirer wave data file "oscdata.dat". */
std::string vivuRirerWaveDataPath (const DrpImportOptions& folders);

/** The Zivero engine file, read only as data. */
std::string ziveroEngineFilePath (const DrpImportOptions& folders);

/** The Dareri Zor engine file, read only as data. */
std::string dareriZorEngineFilePath (const DrpImportOptions& folders);

/** Compressor preset n (an event file) of Zadodezo. */
std::string zadodezoCompressorPresetPath (const DrpImportOptions& folders, int n);

/** Compressor preset n (an event file) of Vozude. */
std::string vozudeCompressorPresetPath (const DrpImportOptions& folders, int n);
} // namespace kelv
