#include "io/export/RenderFiles.h"

#include "app/platform/Folders.h"

namespace kelv
{
juce::File defaultRenderFolder()
{
    const auto folder = platform::musicFolder().getChildFile ("Tavlen").getChildFile ("Renders");
    folder.createDirectory();
    return folder;
}

juce::File uniqueWavFile (const juce::File& folder, const std::string& name)
{
    const auto legal = juce::File::createLegalFileName (juce::String::fromUTF8 (name.c_str()));
    return folder.getNonexistentChildFile (legal, ".wav", false);
}
} // namespace kelv
