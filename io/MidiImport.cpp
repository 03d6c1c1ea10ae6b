#include "io/MidiImport.h"

namespace kelv::midiimport
{
bool importIntoSong (Song& song, const juce::File& file, const Options& options, juce::String& error)
{
    auto parsed = parseFile (file, error);
    if (! parsed)
        return false;
    std::string mergeError;
    if (! mergeIntoSong (song, *parsed, options, file.getFileNameWithoutExtension().toStdString(), mergeError))
    {
        error = juce::String::fromUTF8 (mergeError.data(), (int) mergeError.size());
        return false;
    }
    return true;
}
} // namespace kelv::midiimport
