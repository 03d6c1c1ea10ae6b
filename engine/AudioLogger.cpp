#include "engine/AudioLogger.h"

#include "app/platform/Folders.h"

namespace kelv
{
AudioLogger::AudioLogger (OutputCapture& ring) : juce::Thread ("KELV audio logger"), capture (ring) {}

AudioLogger::~AudioLogger() { stop(); }

juce::File AudioLogger::defaultFolder() { return platform::documentsFolder().getChildFile ("Tavlen").getChildFile ("Audio logger"); }

bool AudioLogger::start (const juce::File& folder, double rate)
{
    stop();
    if (rate <= 0.0 || ! folder.createDirectory())
        return false;
    auto target = folder.getChildFile ("KELV log " + juce::Time::getCurrentTime().formatted ("%Y-%m-%d %H-%M-%S") + ".wav");
    if (target.exists())
        target = target.getNonexistentSibling (true);
    auto stream = std::make_unique<juce::FileOutputStream> (target, 32768);
    if (! stream->openedOk())
        return false;
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> w (wav.createWriterFor (stream.get(), rate, 2, 24, {}, 0));
    if (w == nullptr)
        return false;
    stream.release(); // the writer owns the stream now
    {
        const juce::ScopedLock sl (lock);
        writer = std::move (w);
        file = target;
        sampleRate = rate;
        framesWritten = 0;
    }
    capture.start (0);
    startThread (juce::Thread::Priority::low);
    return true;
}

void AudioLogger::stop()
{
    {
        const juce::ScopedLock sl (lock);
        if (writer == nullptr)
            return;
    }
    signalThreadShouldExit();
    notify();
    stopThread (2000);
    capture.start (-1);
    const juce::ScopedLock sl (lock);
    writer.reset();
}

bool AudioLogger::isLogging() const
{
    const juce::ScopedLock sl (lock);
    return writer != nullptr;
}

juce::File AudioLogger::getFile() const
{
    const juce::ScopedLock sl (lock);
    return file;
}

double AudioLogger::getSampleRate() const
{
    const juce::ScopedLock sl (lock);
    return sampleRate;
}

void AudioLogger::run()
{
    while (! threadShouldExit())
    {
        drainOnce();
        wait (100);
    }
}

void AudioLogger::drainOnce()
{
    const juce::ScopedLock sl (lock);
    if (writer == nullptr)
        return;
    const auto avail = (int) std::min<std::int64_t> (capture.written.load() - capture.read.load(), OutputCapture::frames);
    left.resize ((size_t) std::max (avail, 0));
    right.resize ((size_t) std::max (avail, 0));
    const int got = capture.drain (left.data(), right.data(), avail);
    if (got > 0)
    {
        const float* channels[2] = { left.data(), right.data() };
        writer->writeFromFloatArrays (channels, 2, got);
        framesWritten += got;
    }
}
} // namespace kelv
