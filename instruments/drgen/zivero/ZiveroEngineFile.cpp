#include "instruments/drgen/zivero/ZiveroEngineFile.h"

#include "instruments/vendorfile/VendorFile.h"

namespace kelv
{
const char* ziveroEngineFileDrPath (bool oxu)
{
    return oxu ? "%DoRodiveFactoryData%\\Plugins\\Rurodi\\Generators\\Dareri Zor\\engine_x64.dll"
               : "%DoRodiveFactoryData%\\Plugins\\Rurodi\\Generators\\Zivero\\engine_x64.dll";
}

std::string findZiveroEngineFile (bool oxu, const DrpImportOptions& options) { return findVendorFile (ziveroEngineFileDrPath (oxu), options); }
} // namespace kelv
