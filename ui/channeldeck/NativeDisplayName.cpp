#include "ui/channeldeck/NativeDisplayName.h"

#include "app/Translation.h"

namespace kelv
{
juce::String nativeDisplayName (const natives::NativeInstrumentInfo& row)
{
    const auto name = juce::String::fromUTF8 (row.displayName);
    if (! row.isAvailable (doRodiveAccess()))
        return trArgs ("{0} (requires DO Rodive)", { name });
    if (row.beta)
        return trArgs ("{0} (beta)", { name });
    return name;
}
} // namespace kelv
