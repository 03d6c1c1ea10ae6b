#include "io/export/DrExport.h"

#include "instruments/InstrumentKind.h"
#include "plugins/HostedPluginDescription.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <map>
#include <set>
#include <tuple>

namespace kelv::dorodive
{
namespace
{
    /** Windows paths as DO Rodive writes them, and this machine's own absolute paths. */
    bool isAbsolutePath (const std::string& path)
    {
        return (! path.empty() && (path[0] == '\\' || path[0] == '/')) || (path.size() >= 2 && path[1] == ':');
    }

    juce::String utf8 (const std::string& s) { return juce::String::fromUTF8 (s.c_str(), (int) s.size()); }

    using CacheKey = std::tuple<std::string, std::string, bool>;
    using PluginDescriptionCache = std::map<CacheKey, std::optional<ForeignPlugin>>;

    juce::String renderLabel (bool isChannel, int index, const juce::String& name)
    {
        auto label = isChannel ? "Channel " + juce::String (index + 1) : "Insert " + juce::String (index);
        if (name.isNotEmpty())
            label << " '" << name << "'";
        return label;
    }

    juce::File renderFile (const juce::File& folder, bool isChannel, int index, const juce::String& name)
    {
        auto base = isChannel ? "Channel " + juce::String (index + 1) : "Insert " + juce::String (index);
        if (name.isNotEmpty())
            base << " " << name;
        base = juce::File::createLegalFileName (base).trim();
        if (base.isEmpty())
            base = "render";
        return folder.getNonexistentChildFile (base, ".wav", false);
    }

    void addSection (juce::String& out, const juce::String& title, const std::vector<std::string>& lines,
                     const std::function<juce::String (const juce::String&)>& translate)
    {
        if (lines.empty())
            return;
        out << (translate ? translate (title) : title) << " (" << (int) lines.size() << ")\n";
        for (const auto& line : lines)
            out << "  - " << utf8 (line) << "\n";
        out << "\n";
    }
} // namespace

juce::String describeWritten (const Written& w, const std::function<juce::String (const juce::String&)>& translate)
{
    juce::String out;
    addSection (out, "Exported exactly", w.exact, translate);
    addSection (out, "Rendered to audio", w.rendered, translate);
    addSection (out, "Replaced by a DR plugin", w.substituted, translate);
    addSection (out, "Left out", w.dropped, translate);
    addSection (out, "Worth knowing", w.worthKnowing, translate);
    if (! w.missingSamples.isEmpty())
    {
        const juce::String title ("Samples not on this PC");
        out << (translate ? translate (title) : title) << " (" << w.missingSamples.size() << ")\n";
        for (const auto& path : w.missingSamples)
            out << "  - " << path << "\n";
    }
    return out;
}

double audioSeconds (const std::string& path)
{
    if (! isAbsolutePath (path) || ! juce::File::isAbsolutePath (utf8 (path)))
        return 0.0;
    const juce::File file (utf8 (path));
    if (! file.existsAsFile())
        return 0.0;
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    if (reader == nullptr || reader->sampleRate <= 0.0)
        return 0.0;
    return (double) reader->lengthInSamples / reader->sampleRate;
}

drpexport::Options optionsFor (PluginHost* host, drpexport::KelvOnly choice)
{
    drpexport::Options options;
    options.kelvOnly = choice;
    options.sampleLength = audioSeconds;
    if (host != nullptr)
        options.foreignFor = [host] (const PluginRef& ref) { return describeHostedPlugin (host, ref, false); };
    return options;
}

drpexport::Options optionsFor (PluginHost* host, drpexport::KelvOnly choice, const Song& song)
{
    auto options = optionsFor (host, choice);
    if (host == nullptr)
        return options;
    auto cache = std::make_shared<PluginDescriptionCache>();
    auto describe = [&] (const PluginRef& ref, bool isInstrument)
    {
        CacheKey key { ref.id, ref.state, isInstrument };
        if (cache->count (key) == 0)
            (*cache)[key] = describeHostedPlugin (host, ref, isInstrument);
    };
    for (const auto& c : song.channels)
        if (c.instrument == (std::uint8_t) InstrumentKind::plugin)
            describe (c.plugin, true);
    for (const auto& insert : song.mixer)
        for (const auto& slot : insert.effects)
            if (slot.kind == 4)
                describe (slot.plugin, false);
    // The export asks by reference only; a channel's description serves before a slot's.
    options.foreignFor = [cache] (const PluginRef& ref) -> std::optional<ForeignPlugin>
    {
        for (bool isInstrument : { true, false })
            if (const auto it = cache->find ({ ref.id, ref.state, isInstrument }); it != cache->end() && it->second)
                return it->second;
        return std::nullopt;
    };
    return options;
}

bool write (const Song& song, drpexport::Options options, const juce::File& target, bool zip, Written& written, juce::String& error)
{
    written = Written {};
    std::map<std::string, std::string> packed;
    std::set<juce::String> takenNames;
    if (! zip)
    {
        options.samplePath = [] (const std::string& path)
        {
            auto out = path;
            std::replace (out.begin(), out.end(), '/', '\\');
            return out;
        };
    }
    else
    {
        options.samplePath = [&packed, &takenNames, &written] (const std::string& path) -> std::string
        {
            if (const auto it = packed.find (path); it != packed.end())
                return it->second;
            const juce::File file (utf8 (path));
            if (isAbsolutePath (path) && juce::File::isAbsolutePath (utf8 (path)) && file.existsAsFile())
            {
                auto candidate = file.getFileName();
                for (int counter = 2; takenNames.count (candidate.toLowerCase()) != 0; ++counter)
                    candidate = file.getFileNameWithoutExtension() + " (" + juce::String (counter) + ")" + file.getFileExtension();
                takenNames.insert (candidate.toLowerCase());
                packed[path] = candidate.toStdString();
                return packed[path];
            }
            written.missingSamples.addIfNotAlreadyThere (utf8 (path));
            return path;
        };
    }

    const auto bytes = drpexport::exportDrpBytes (song, options, written);
    if (bytes.empty())
    {
        error = "nothing to write";
        return false;
    }
    const auto failed = [&error, &target]
    {
        error = "could not write " + target.getFullPathName();
        return false;
    };

    juce::TemporaryFile temp (target);
    if (! zip)
    {
        if (! temp.getFile().replaceWithData (bytes.data(), bytes.size()))
            return failed();
    }
    else
    {
        juce::ZipFile::Builder builder;
        for (const auto& [source, stored] : packed)
        {
            builder.addFile (juce::File (utf8 (source)), 0, utf8 (stored));
            ++written.samples;
        }
        builder.addEntry (new juce::MemoryInputStream (bytes.data(), bytes.size(), true), 9,
                          juce::File::createLegalFileName (target.getFileNameWithoutExtension()) + ".drp", juce::Time::getCurrentTime());
        juce::FileOutputStream stream (temp.getFile(), 16384);
        if (! stream.openedOk())
            return failed();
        stream.setPosition (0);
        stream.truncate();
        if (! builder.writeToStream (stream, nullptr))
            return failed();
        stream.flush();
        if (stream.getStatus().failed())
            return failed();
    }
    if (! temp.overwriteTargetFileWithTemporary())
        return failed();
    return true;
}

bool exportProject (const Song& song, const drpexport::Options& options, const juce::File& target, bool zip,
                    const juce::File& renderFolder, double sampleRate, const RenderFunction& render,
                    const ProgressFunction& progress, Written& written, juce::String& error)
{
    const auto plan = drpexport::planExport (song, options);
    Song working = song;
    Written local;

    struct Item
    {
        bool isChannel;
        int index;
        juce::String name;
        juce::File file;
    };
    std::vector<Item> items;

    if (! plan.channels.empty() || ! plan.inserts.empty())
    {
        if (! render)
        {
            error = "no renderer";
            return false;
        }
        if (! renderFolder.createDirectory())
        {
            error = "could not create " + renderFolder.getFullPathName();
            return false;
        }
        ExportSettings request;
        request.kind = 2;
        request.sampleRate = sampleRate > 0.0 ? sampleRate : 44100.0;
        request.wholeSong = true;
        request.maxTail = 4.0;
        std::int64_t endTick = 0;
        songForExport (song, true, 0, endTick);
        const double tempo = song.tempoAt ((double) endTick);

        for (auto c : plan.channels)
            items.push_back ({ true, c, utf8 (song.channels[(size_t) c].name), {} });
        for (auto i : plan.inserts)
            items.push_back ({ false, i, utf8 (song.mixer[(size_t) i].name), {} });
        const auto n = (double) items.size();
        for (size_t i = 0; i < items.size(); ++i)
        {
            auto& item = items[i];
            const auto label = renderLabel (item.isChannel, item.index, item.name);
            if (progress && ! progress ((double) i / (n + 1.0), label))
                return false;
            item.file = renderFile (renderFolder, item.isChannel, item.index, item.name);
            const auto renderSong = item.isChannel ? drpexport::songForChannelRender (song, item.index)
                                                   : drpexport::songForInsertRender (song, item.index);
            const std::function<bool (double)> inner = [&progress, i, n, label] (double p)
            { return ! progress || progress ((double) i / (n + 1.0) + p / (n + 1.0), label); };
            if (! render (renderSong, request, item.file, inner, error))
            {
                if (error.isEmpty())
                    error = "cancelled";
                return false;
            }
        }

        const auto clipLength = (std::int64_t) (4.0 * tempo * 960.0 / 60.0) + endTick;
        for (const auto& item : items)
        {
            const auto path = item.file.getFullPathName().toStdString();
            if (item.isChannel)
                drpexport::applyChannelRender (working, item.index, path, clipLength, local);
            else if (drpexport::applyInsertRender (working, item.index, path, clipLength, options, local) < 0)
                local.worthKnowing.push_back ("Insert " + std::to_string (item.index) + ": the mixer is full, its render was not added");
        }
    }

    const double done = items.empty() ? 0.5 : (double) items.size() / (double) (items.size() + 1);
    if (progress && ! progress (done, "DO Rodive project"))
        return false;
    if (! write (working, options, target, zip, written, error))
        return false;
    written.rendered.insert (written.rendered.begin(), local.rendered.begin(), local.rendered.end());
    written.worthKnowing.insert (written.worthKnowing.end(), local.worthKnowing.begin(), local.worthKnowing.end());
    return true;
}
} // namespace kelv::dorodive
