#include "instruments/drgen/zivero/ZiveroEngineFile.h"

#include "instruments/drgen/common/DrInstallationFiles.h"
#include "io/drp/DrpImport.h"

namespace kelv
{
std::string findZiveroEngineFile (bool oxu, const DrpImportOptions& options)
{
    const auto path = oxu ? dareriZorEngineFilePath (options) : ziveroEngineFilePath (options);
    if (path.empty() || ! options.fileExists || ! options.fileExists (path))
        return {};
    return path;
}
} // namespace kelv
