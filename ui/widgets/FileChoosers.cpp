#include "ui/widgets/FileChoosers.h"

#include <map>

namespace kelv::ui
{
namespace
{
    struct ChooserRecord
    {
        juce::String title, patterns;
        juce::File initial;
        bool native = false;
    };

    // Message thread only, like the choosers themselves.
    std::map<const juce::FileChooser*, ChooserRecord>& records()
    {
        static std::map<const juce::FileChooser*, ChooserRecord> map;
        return map;
    }

    bool builtInFlag = false;

    juce::String dialogChoice() { return juce::SystemStats::getEnvironmentVariable ("KELV_FILE_DIALOG", {}).trim(); }

    void noteFallback()
    {
        filechooser::switchToBuiltIn (true);
        juce::Logger::writeToLog ("File chooser: the system dialog did not open; using the built-in one from now on");
    }
} // namespace

bool useNativeChooser()
{
    const auto choice = dialogChoice();
    if (choice.equalsIgnoreCase ("builtin") || choice.equalsIgnoreCase ("built-in") || choice.equalsIgnoreCase ("juce"))
        return false;
    if (choice.equalsIgnoreCase ("native"))
        return true;
    return ! builtInFlag;
}

void makeChooser (std::unique_ptr<juce::FileChooser>& chooser, const juce::String& title, const juce::File& initial,
                  const juce::String& patterns)
{
    if (chooser != nullptr)
        records().erase (chooser.get());
    const bool native = useNativeChooser();
    chooser = std::make_unique<juce::FileChooser> (title, initial, patterns, native);
    records()[chooser.get()] = { title, patterns, initial, native };
}

namespace filechooser
{
    std::vector<std::unique_ptr<juce::FileChooser>>& keptChoosers()
    {
        static std::vector<std::unique_ptr<juce::FileChooser>> kept;
        return kept;
    }

    void switchToBuiltIn (bool builtIn) { builtInFlag = builtIn; }

    Callback watched (const juce::FileChooser* chooser, int flags, Callback callback, Fallback fallback)
    {
        ChooserRecord record;
        if (const auto it = records().find (chooser); it != records().end())
        {
            record = it->second;
            records().erase (it);
        }
        if (dialogChoice().equalsIgnoreCase ("native") || ! record.native)
            return callback;

        const double launched = juce::Time::getMillisecondCounterHiRes();
        return [record, flags, callback, fallback, launched] (const juce::FileChooser& fc)
        {
            const bool empty = fc.getResults().isEmpty();
            if (empty && juce::Time::getMillisecondCounterHiRes() - launched < 1000.0 && fallback)
                fallback (record.title, record.initial, record.patterns, flags, callback);
            else if (callback)
                callback (fc);
        };
    }
} // namespace filechooser

void launchChooser (std::unique_ptr<juce::FileChooser>& chooser, int flags, std::function<void (const juce::FileChooser&)> callback)
{
    if (chooser == nullptr)
        return;
    auto* holder = &chooser;
    auto wrapped = filechooser::watched (chooser.get(), flags, std::move (callback),
                                         [holder] (const juce::String& title, const juce::File& initial, const juce::String& patterns,
                                                   int launchFlags, filechooser::Callback inner)
                                         {
                                             noteFallback();
                                             // The failed chooser is inside its own callback: it goes on the next message.
                                             auto* failed = holder->release();
                                             juce::MessageManager::callAsync ([failed] { delete failed; });
                                             *holder = std::make_unique<juce::FileChooser> (title, initial, patterns, false);
                                             (*holder)->launchAsync (launchFlags, std::move (inner));
                                         });
    chooser->launchAsync (flags, std::move (wrapped));
}

void launchChooser (const std::shared_ptr<juce::FileChooser>& chooser, int flags, std::function<void (const juce::FileChooser&)> callback)
{
    if (chooser == nullptr)
        return;
    auto wrapped = filechooser::watched (chooser.get(), flags, std::move (callback),
                                         [] (const juce::String& title, const juce::File& initial, const juce::String& patterns,
                                             int launchFlags, filechooser::Callback inner)
                                         {
                                             noteFallback();
                                             auto& kept = filechooser::keptChoosers();
                                             kept.push_back (std::make_unique<juce::FileChooser> (title, initial, patterns, false));
                                             kept.back()->launchAsync (launchFlags, std::move (inner));
                                         });
    chooser->launchAsync (flags, std::move (wrapped));
}
} // namespace kelv::ui
