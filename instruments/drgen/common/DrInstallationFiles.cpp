#include "instruments/drgen/common/DrInstallationFiles.h"

#include "io/drp/DrPaths.h"

namespace kelv
{
namespace
{
const std::string generators = "%DoRodiveFactoryData%\\Plugins\\Rurodi\\Generators\\";
}

std::string dizaVuzuDataFolder (const DrpImportOptions& folders)
{
    return expandDrPathVariables (generators + "DizaVuzu", folders);
}

std::string morvaneNoiseSamplePath (const DrpImportOptions& folders, const std::string& name)
{
    if (name.empty() || name == "." || name == ".." || name.find_first_of ("/\\:") != std::string::npos)
        return {};
    return expandDrPathVariables (generators + "Divuriru\\Noise Samples\\" + name, folders);
}

std::string vivuRirerWaveDataPath (const DrpImportOptions& folders)
{
    return expandDrPathVariables (generators + "Vivurirer\\oscdata.dat", folders);
}

std::string ziveroEngineFilePath (const DrpImportOptions& folders)
{
    return expandDrPathVariables (generators + "Zivero\\engine_x64.dll", folders);
}

std::string dareriZorEngineFilePath (const DrpImportOptions& folders)
{
    return expandDrPathVariables (generators + "Dareri Zor\\engine_x64.dll", folders);
}

std::string zadodezoCompressorPresetPath (const DrpImportOptions& folders, int n)
{
    return expandDrPathVariables (generators + "Zadodezo\\Data\\Compression\\" + std::to_string (n) + ".drst", folders);
}

std::string vozudeCompressorPresetPath (const DrpImportOptions& folders, int n)
{
    return expandDrPathVariables (generators + "Vozude\\System\\Compression\\" + std::to_string (n) + ".drst", folders);
}
} // namespace kelv
