#include "io/export/RenderFiles.h"

namespace kelv
{
juce::File defaultRenderFolder()
{
    const auto folder = juce::File::getSpecialLocation (juce::File::userMusicDirectory).getChildFile ("Tavlen").getChildFile ("Renders");
    folder.createDirectory();
    return folder;
}

juce::File uniqueWavFile (const juce::File& folder, const std::string& name)
{
    const auto legal = juce::File::createLegalFileName (juce::String::fromUTF8 (name.c_str()));
    return folder.getNonexistentChildFile (legal, ".wav", false);
}
} // namespace kelv
