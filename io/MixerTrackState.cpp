#include "io/MixerTrackState.h"

#include "io/JsonReader.h"
#include "io/ProjectFile.h"
#include "io/ProjectJson.h"

namespace kelv
{
juce::String writeMixerTrackState (const Insert& insert)
{
    Insert copy = insert;
    copy.muted = false;
    copy.solo = false;
    copy.sends.clear();
    copy.toMaster = true;
    copy.masterLevel = 1.0f;
    copy.inputChannel = -1;
    copy.outputChannel = -2;
    copy.outputMode = 0;
    copy.monitor = 2;
    copy.standIns.clear();

    auto root = pjson::newObject();
    auto& o = pjson::obj (root);
    o.setProperty ("format", "kelv-mixer-track");
    o.setProperty ("version", 1);
    o.setProperty ("track", ProjectFile::insertToJson (copy));
    return juce::JSON::toString (root, false, 15);
}

std::optional<Insert> readMixerTrackState (const juce::String& text, juce::String& error)
{
    juce::var root;
    if (json::parse (text, root).failed() || pjson::textOr (root, "format") != "kelv-mixer-track"
        || ! pjson::isObj (pjson::get (root, "track")))
    {
        error = "not a Tavlen mixer track state";
        return std::nullopt;
    }
    return ProjectFile::insertFromJson (pjson::get (root, "track"));
}

void applyMixerTrackState (Insert& target, const Insert& loaded, bool takeNameAndColour)
{
    if (takeNameAndColour)
    {
        if (! loaded.name.empty())
            target.name = loaded.name;
        target.colour = loaded.colour;
    }
    else if (loaded.colour != 0)
    {
        target.colour = loaded.colour;
    }
    target.volume = loaded.volume;
    target.pan = loaded.pan;
    target.stereo = loaded.stereo;
    target.invertPhase = loaded.invertPhase;
    target.swapChannels = loaded.swapChannels;
    target.eq = loaded.eq;
    target.threaded = loaded.threaded;
    target.effects = loaded.effects;
}
} // namespace kelv
