#pragma once

#include <string>

// Hooks the rest of the program calls to leave traces for crash reports. The crash reporter
// fills them in; until it is active they do nothing.
namespace kelv
{
/** Null unless the start-up trace is on; callers test it before calling. */
extern void (*startupTrace) (const char* line);
} // namespace kelv

namespace kelv::platform
{
void addBreadcrumb (const char* text);
void noteLoadedPlugin (const std::string& identityLine);
void setCrashInfo (const std::string& key, const std::string& value);
} // namespace kelv::platform
