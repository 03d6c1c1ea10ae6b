#include "app/platform/CrashInfo.h"

namespace kelv
{
void (*startupTrace) (const char*) = nullptr;
} // namespace kelv

namespace kelv::platform
{
void addBreadcrumb (const char*) {}
void noteLoadedPlugin (const std::string&) {}
void setCrashInfo (const std::string&, const std::string&) {}
} // namespace kelv::platform
