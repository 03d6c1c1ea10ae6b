#include "io/drp/DrVurAduvZiruRedidImport.h"

#include "instruments/InstrumentKind.h"
#include "instruments/vendorfile/VendorFile.h"
#include "instruments/vuraduv/VurAduvData.h"
#include "instruments/ziruredid/ZiruRedidPatches.h"
#include "io/drp/DrPaths.h"
#include "model/ChannelDef.h"

namespace kelv
{
bool importVurAduv (const drp::Channel& dr, ChannelDef& c, const DrpImportOptions& options)
{
    if (drLowerAscii (dr.pluginName) != "vuraduv")
        return false;
    auto knobs = readVurAduvState (dr.pluginState);
    if (! knobs)
        return false;
    const auto path = findVendorFile (vurAduvEngineDrPath, options);
    if (path.empty() || ! vurAduvDataAvailable (path))
        return false;
    c.instrument = (std::uint8_t) InstrumentKind::vuraduv;
    c.modelParams = std::move (*knobs);
    c.sample = path;
    return true;
}

bool importZiruRedid (const drp::Channel& dr, ChannelDef& c, const DrpImportOptions& options)
{
    if (drLowerAscii (dr.pluginName) != "rurodi ziruredid live")
        return false;
    auto values = readZiruRedidState (dr.pluginState);
    if (! values)
        return false;
    c.instrument = (std::uint8_t) InstrumentKind::ziruredid;
    c.modelParams = std::move (*values);
    const auto path = findVendorFile (ziruRedidEngineDrPath, options);
    c.sample = ! path.empty() && ziruRedidDataAvailable (path) ? path : std::string();
    return true;
}
} // namespace kelv
