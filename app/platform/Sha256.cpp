#include "app/platform/Sha256.h"

#include <juce_cryptography/juce_cryptography.h>

namespace kelv
{
std::string sha256Hex (const void* data, std::size_t size)
{
    // An empty range may come with a null pointer; hash it from a valid one.
    static const char none = 0;
    return juce::SHA256 (size == 0 ? &none : data, size).toHexString().toStdString();
}
} // namespace kelv
