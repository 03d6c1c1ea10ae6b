#pragma once

#include "model/PluginRef.h"

#include <string>

namespace kelv
{
/** The text form of the foreign part of a plugin reference: standard base64 of a little-endian
    blob "KOF1", format, identifier, class id, flags, name, vendor, file, state, wrapper version
    and second flags, followed by the remaining fields so that nothing is lost on a round trip. */
std::string encodeForeignPlugin (const ForeignPlugin& plugin);

/** Reads the text of encodeForeignPlugin into `plugin`; false when the text is not base64, is
    shorter than 4 bytes, lacks the "KOF1" mark or names a format above 4. Fields missing at the
    end of a shorter blob read as 0 or empty. */
bool decodeForeignPlugin (const std::string& text, ForeignPlugin& plugin);
} // namespace kelv
