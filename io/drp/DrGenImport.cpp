// The DR channels whose generators are re-created with the channel envelope block or the
// installation's data files: their states are kept, with the envelopes where the twin reads them.
#include "io/drp/DrGenImport.h"

#include "instruments/InstrumentKind.h"
#include "instruments/drgen/common/DrGenBytes.h"
#include "instruments/drgen/common/DrInstallationFiles.h"
#include "instruments/drgen/dizavuzu/DizaVuzuEngine.h"
#include "instruments/drgen/ri10/Ri10State.h"
#include "instruments/drgen/vivurirer/VivuRirerState.h"
#include "instruments/drgen/zurikick/ZuriKickState.h"
#include "instruments/vendorfile/VendorFile.h"
#include "instruments/vexic/VexicSpectra.h"
#include "instruments/morvane/MorvaneState.h"
#include "io/drp/DrPaths.h"
#include "model/ChannelDef.h"

#include <cstring>

namespace kelv
{
namespace
{
void setKind (ChannelDef& c, InstrumentKind kind) { c.instrument = (std::uint8_t) kind; }

/** The channel's five envelope records as stored (empty when one was not saved whole). */
std::vector<std::vector<std::uint8_t>> envelopeRecords (const drp::Channel& dr)
{
    std::vector<std::vector<std::uint8_t>> records;
    for (const auto& e : dr.envelopes)
        if (e.rawLength >= 68)
            records.emplace_back (e.raw.begin(), e.raw.begin() + 68);
    return records.size() == 5 ? records : std::vector<std::vector<std::uint8_t>> {};
}

/** The 364-byte envelope block of a DR channel: its records (RI10's default record for one not
    saved) and its filter cut-off, resonance and type. */
std::vector<std::uint8_t> envelopeBlock (const drp::Channel& dr)
{
    std::vector<std::uint8_t> block (364, 0);
    defaultRi10Envelopes (block.data());
    for (size_t i = 0; i < dr.envelopes.size(); ++i)
        if (dr.envelopes[i].rawLength >= 68)
            std::memcpy (block.data() + 68 * i, dr.envelopes[i].raw.data(), 68);
    drgen::putLe32 (block.data() + 348, dr.filterModX);
    drgen::putLe32 (block.data() + 352, dr.filterModY);
    drgen::putLe32 (block.data() + 360, dr.filterType);
    return block;
}

bool exists (const DrpImportOptions& options, const std::string& path)
{
    return ! path.empty() && options.fileExists && options.fileExists (path);
}

/** A Diziz Edazevave state plays as it is; the installation's engine file, when its spectra
    load, goes with it for the built-in waves. A state that needs those waves without them stays
    with the import's own conversion. */
bool importVexic (const drp::Channel& dr, ChannelDef& c, const DrpImportOptions& options)
{
    if (! isDrVexicState (dr.pluginState))
        return false;
    const auto path = findVendorFile (vexic::engineFileDrPath(), options);
    const bool spectra = ! path.empty() && vexicSpectraAvailable (path);
    if (! spectra && vexicStateNeedsSpectra (dr.pluginState))
        return false;
    setKind (c, InstrumentKind::vexic);
    c.pluginState = dr.pluginState;
    if (spectra)
        c.sample = path;
    return true;
}

/** A Divuriru state plays as it is; the noise sample it names is looked up in the installation. */
bool importMorvane (const drp::Channel& dr, ChannelDef& c, const DrpImportOptions& options)
{
    if (! isMorvaneState (dr.pluginState))
        return false;
    setKind (c, InstrumentKind::morvane);
    c.pluginState = dr.pluginState;
    const auto noise = morvaneNoiseSampleName (dr.pluginState);
    if (noise.empty())
        return true;
    const auto path = morvaneNoiseSamplePath (options, noise);
    if (exists (options, path))
        c.sample = path;
    else if (options.report != nullptr)
        DrpImportReport::count (options.report->unsupported, "Divuriru noise sample (not found)");
    return true;
}
} // namespace

bool importDrGeneratorChannel (const drp::Channel& dr, ChannelDef& c, const DrpImportOptions& options)
{
    const auto name = drLowerAscii (dr.pluginName);
    if (name == "zevev avez" && isZuriKickState (dr.pluginState))
    {
        setKind (c, InstrumentKind::zurikick);
        c.pluginState = convertZuriKickState (dr.pluginState, envelopeRecords (dr), dr.filterModX, dr.filterModY, dr.filterType);
        if (options.report != nullptr)
            for (const auto& warning : zuriKickStateWarnings (c.pluginState))
                DrpImportReport::count (options.report->unsupported, "Zevev Avez: " + warning);
        return true;
    }
    if (name == "diziz edazevave")
        return importVexic (dr, c, options);
    if (name == "divuriru")
        return importMorvane (dr, c, options);
    if (name == "rurodi ri10")
    {
        // A channel that saved no envelopes keeps RI10's default ones rather than losing the sound.
        auto state = ri10ImportState (dr.pluginState, envelopeBlock (dr), false);
        if (state.empty())
            return false;
        setKind (c, InstrumentKind::ri10);
        c.pluginState = std::move (state);
        return true;
    }
    if (name == "vivurirer")
    {
        const auto path = vivuRirerWaveDataPath (options);
        if (! isVivuRirerState (dr.pluginState) || ! exists (options, path))
            return false;
        setKind (c, InstrumentKind::vivurirer);
        c.pluginState = dr.pluginState;
        c.sample = path;
        return true;
    }
    if (name == "dizavuzu")
    {
        const auto folder = dizaVuzuDataFolder (options);
        if (folder.empty() || ! exists (options, dizaVuzuJoinPath (folder, "sounddata")) || ! isDizaVuzuState (dr.pluginState))
            return false;
        setKind (c, InstrumentKind::dizavuzu);
        c.pluginState = dr.pluginState;
        c.sample = folder;
        const auto noise = dizaVuzuSample (dr.pluginState);
        if (! noise.empty() && ! exists (options, dizaVuzuJoinPath (dizaVuzuJoinPath (folder, "Noise Samples"), noise)) && options.report != nullptr)
            DrpImportReport::count (options.report->unsupported, "DizaVuzu noise sample (not found)");
        return true;
    }
    return false;
}
} // namespace kelv
