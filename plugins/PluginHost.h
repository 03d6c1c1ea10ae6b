#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace kelv
{
struct Song;
struct PluginRef;
struct ForeignPlugin;
struct PatcherDoc;
class Instrument;
class Effect;

/**
    The one object through which the program knows, finds and creates hosted plugins.

    It holds the plugin formats, the list of known plugins (kept in "plugins.xml" in the settings
    folder when the host is persistent), a cache of instances created ahead of a rack build, and
    the messages of plugins that could not be created while a rack was built. Message thread,
    except where an operation says otherwise.
*/
class PluginHost
{
public:
    /** With persistent set the known list is read from the settings folder at once; a transient
        host never touches a file. */
    explicit PluginHost (bool persistent);
    ~PluginHost();

    PluginHost (const PluginHost&) = delete;
    PluginHost& operator= (const PluginHost&) = delete;

    //==============================================================================
    // Known plugins
    /** Writes "plugins.xml" (persistent hosts only). */
    void savePluginList();
    /** The known description with that identifier string, or none. */
    std::unique_ptr<juce::PluginDescription> typeForIdentifier (const juce::String& identifier) const;
    /** Cached existence test of a plugin file; an empty path counts as present. */
    bool pluginFileExists (const juce::String& path);
    /** Known, and its file is present. */
    bool isPluginAvailable (const std::string& identifier);
    bool isPluginAvailable (const PluginRef& ref);

    /** The installed plugin a stored foreign reference stands for; the reason goes to reason. */
    std::optional<juce::PluginDescription> findMatch (const ForeignPlugin& stored, bool isInstrument, juce::String* reason);

    //==============================================================================
    // Instantiation
    /** Creates and prepares an instance now, with the reference's saved state; null with the
        message in error on failure. */
    std::unique_ptr<juce::AudioPluginInstance> loadPlugin (const PluginRef& ref, double rate, juce::String* error);

    /** Creates an instance through the format manager (no state, not prepared). */
    static std::unique_ptr<juce::AudioPluginInstance> createInstance (juce::AudioPluginFormatManager& formatManager,
                                                                      const juce::PluginDescription& description,
                                                                      double rate, int blockSize, juce::String& error);

    /** The key of the preload cache: identity, state and rate. */
    static std::string preloadKey (const PluginRef& ref, double rate);

    /** Creates one more instance at the load sample rate unless the cache already holds
        `occurrence` entries for the reference; a failed load is kept too, with its message. */
    void requestPluginLoad (const PluginRef& ref, int occurrence);

    /** One preloaded instance for the reference (the last added), or a new one made now. */
    std::unique_ptr<juce::AudioPluginInstance> takePreloaded (const PluginRef& ref, double rate, juce::String* error);

    /** Forgets the cached file answers and destroys the preloaded instances nobody took. */
    void clearFileStatus();

    /** The rack build's factories: empty on failure, the message kept in loadFailures. */
    std::shared_ptr<Instrument> makeInstrument (const PluginRef& ref, double rate, juce::String* error);
    std::shared_ptr<Effect> makeEffect (const PluginRef& ref, double rate, juce::String* error);

    juce::StringArray loadFailures() const;
    void clearLoadFailures();

    //==============================================================================
    // Imported projects
    /** Resolves every reference of the song that still names a plugin the way DO Rodive stores
        it, rewriting it to a known plugin. Lists (each may be null): not found; found
        ("name -> match (reason)"); found but playing defaults because the state was saved for
        another format; replaced by a built-in effect. Returns the number of references changed. */
    int adoptDrPlugins (Song& song, juce::StringArray* missing, juce::StringArray* found, juce::StringArray* otherFormat,
                        juce::StringArray* builtInReplacements);

    /** Adopts one reference; true when an installed plugin was found. */
    bool adoptReference (PluginRef& ref, bool isInstrument);

    /** Starts loading the modules of plugins a project will need ahead of time. */
    void warmUpModule (const juce::PluginDescription& description);
    void warmUpModules (const std::vector<ForeignPlugin>& plugins);

    //==============================================================================
    juce::AudioPluginFormatManager formats;
    juce::KnownPluginList knownPlugins;
    /** The rate ahead-of-time loads are made with; set by the project import. */
    double sampleRate = 44100.0;
    /** Called with a plugin's name before it is created (may be empty). */
    std::function<void (const juce::String&)> progress;

private:
    struct Preloaded
    {
        std::unique_ptr<juce::AudioPluginInstance> instance;
        juce::String error;
    };

    void addLoadFailure (const juce::String& message);
    /** A preloaded or new instance for the rack; a failure is kept in loadFailures. */
    std::unique_ptr<juce::AudioPluginInstance> instanceForRack (const PluginRef& ref, double rate, juce::String* error);
    void adoptPatcher (PatcherDoc& doc, int& adopted);

    const bool persistent;
    std::mutex preloadLock;
    std::map<std::string, std::vector<Preloaded>> preloaded;
    std::mutex fileLock;
    std::map<juce::String, bool> fileExists;
    mutable std::mutex failureLock;
    juce::StringArray failures;
    std::mutex listSaveLock;

    // Report lists of the adoption running now (null outside it).
    juce::StringArray* adoptMissing = nullptr;
    juce::StringArray* adoptFound = nullptr;
    juce::StringArray* adoptOtherFormat = nullptr;
};

/** The message kept when a plugin could not be created for the rack. */
juce::String loadFailureText (const PluginRef& ref, const juce::String& error);

/** Enables the plugin's buses, asks for stereo main buses and prepares it. */
void preparePlugin (juce::AudioPluginInstance& plugin, double rate, int blockSize);

/** The largest block and the rate hosted plugins run with, from the audio device (process-wide). */
void setPluginBlockSettings (int blockSize, double rate);
int pluginBlockSize() noexcept;
double pluginSampleRate() noexcept;

/** Drops the finished entries of the process-wide module warm-up table. */
void pruneModuleWarmUp();

/** A crash caught inside a hosted plugin. */
struct PluginCrash
{
    std::string name;
    int code = 0;
};

/** Every crash caught since start, and the latest 16 of them, oldest first. */
int pluginCrashCount() noexcept;
std::vector<PluginCrash> recentPluginCrashes();
} // namespace kelv
