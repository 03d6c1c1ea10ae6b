#include "instruments/drgen/zivero/ZiveroEngineFile.h"

#include "io/drp/DrPaths.h"

namespace kelv
{
const char* ziveroEngineFileDrPath (bool oxu)
{
    return oxu ? "%DoRodiveFactoryData%\\Plugins\\Rurodi\\Generators\\Dareri Zor\\engine_x64.dll"
               : "%DoRodiveFactoryData%\\Plugins\\Rurodi\\Generators\\Zivero\\engine_x64.dll";
}

std::string findZiveroEngineFile (bool oxu, const DrpImportOptions& options)
{
    const auto path = expandDrPathVariables (ziveroEngineFileDrPath (oxu), options);
    if (path.empty() || ! options.fileExists || ! options.fileExists (path))
        return {};
    return path;
}
} // namespace kelv
