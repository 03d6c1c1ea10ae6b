#pragma once

#include "io/drp/DrpProject.h"
#include "model/PluginRef.h"

#include <vector>

namespace kelv
{
/** The plugins that DR's plugin wrapper hosts in a project, channels first, then insert by insert
    and slot by slot; one entry per wrapper whose state can be read. */
std::vector<ForeignPlugin> drpWrappedPlugins (const drp::Project& project);
} // namespace kelv
