#include "engine/DoRodiveAccess.h"

#include "app/platform/Folders.h"
#include "services/DoRodiveDetection.h"

namespace kelv
{
namespace natives
{
DrFolders drFolders()
{
    DrFolders f;
    const auto found = detectDoRodive();
    if (found.installFolder.isDirectory())
    {
        f.installFolder = found.installFolder.getFullPathName().toStdString();
        f.installDataFolder = found.installFolder.getChildFile ("Data").getFullPathName().toStdString();
    }
    if (found.userDataFolder.isDirectory())
        f.userDataFolder = found.userDataFolder.getFullPathName().toStdString();
    f.homeFolder = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getFullPathName().toStdString();
    return f;
}

std::string writeEmbeddedSample (const std::vector<std::uint8_t>& data, const std::string& name)
{
    const auto folder = dataFolder().getChildFile ("drp-embedded");
    folder.createDirectory();
    // The key hashes the head of the sample read as text. JUCE's decoder may look up to three
    // bytes past a torn sequence at the end, so it gets zero bytes to stop on.
    std::vector<std::uint8_t> head (data.begin(), data.begin() + (std::ptrdiff_t) std::min<size_t> (data.size(), 65536));
    const auto headSize = (int) head.size();
    head.resize (head.size() + 4, 0);
    auto text = juce::String::createStringFromData (head.data(), headSize);
    text << juce::String ((juce::int64) data.size());
    const auto key = juce::String::toHexString ((juce::int64) ((std::uint32_t) text.hashCode() % 2147483647u));
    const auto file = folder.getChildFile (juce::File::createLegalFileName (juce::String::fromUTF8 (name.c_str())) + "-" + key + ".wav");
    if (file.existsAsFile())
        return file.getFullPathName().toStdString();
    return file.replaceWithData (data.data(), data.size()) ? file.getFullPathName().toStdString() : std::string();
}
} // namespace natives

const natives::DrAccess& doRodiveAccess()
{
    static const natives::DrAccess access = []
    {
        natives::DrAccess a;
        const auto f = natives::drFolders();
        a.installFolder = f.installFolder;
        a.installDataFolder = f.installDataFolder;
        a.userDataFolder = f.userDataFolder;
        a.homeFolder = f.homeFolder;
        a.fileExists = [] (const std::string& path) { return platform::toFile (path).existsAsFile(); };
        a.readFile = [] (const std::string& path)
        {
            juce::MemoryBlock block;
            std::vector<std::uint8_t> out;
            if (platform::toFile (path).loadFileAsData (block))
                out.assign ((const std::uint8_t*) block.getData(), (const std::uint8_t*) block.getData() + block.getSize());
            return out;
        };
        a.listPresetFiles = [] (const std::string& folder)
        {
            std::vector<std::string> out;
            const auto dir = platform::toFile (folder);
            if (! dir.isDirectory())
                return out;
            // Extensions match without regard to case, as on the system the presets come from.
            juce::Array<juce::File> files;
            for (const auto& f : dir.findChildFiles (juce::File::findFiles, true, "*", juce::File::FollowSymlinks::yes))
                if (juce::StringArray { ".drst", ".dize", ".rursynth", ".mvn" }.contains (f.getFileExtension(), true))
                    files.add (f);
            std::sort (files.begin(), files.end(),
                       [] (const juce::File& x, const juce::File& y) { return x.getFullPathName().compareNatural (y.getFullPathName()) < 0; });
            for (const auto& file : files)
                out.push_back (file.getFullPathName().toStdString());
            return out;
        };
        a.writeEmbeddedSample = natives::writeEmbeddedSample;
        return a;
    }();
    return access;
}
} // namespace kelv
