#pragma once

#include "model/PluginRef.h"

#include <optional>

namespace kelv
{
class PluginHost;
}

namespace kelv::dorodive
{
/** The DR-side description of a hosted plugin: the one it came with from a DR project, else what
    the host knows of a VST2 plugin (its unique id, name, vendor and state). Plugins that DO
    Rodive's wrapper names by a class id the host does not give out stay undescribed (empty).
    Message thread. */
std::optional<ForeignPlugin> describeHostedPlugin (PluginHost* host, const PluginRef& ref, bool isInstrument);
} // namespace kelv::dorodive
