#include "io/export/TargetRenderer.h"

#include "io/export/JobOnMessageThread.h"

namespace kelv
{
TargetRun renderTargets (juce::Thread& thread, const std::vector<RenderTarget>& targets, const exportopts::Options& options,
                         bool writeWavChunks, const std::function<void (const juce::String&)>& status,
                         const std::function<void (double)>& progress)
{
    TargetRun result;
    const double n = (double) std::max<size_t> (targets.size(), 1);
    for (size_t i = 0; i < targets.size(); ++i)
    {
        if (thread.threadShouldExit())
            break;
        const auto& target = targets[i];
        if (status)
            status (target.name);

        JobOnMessageThread owner (thread);
        auto* job = owner.create ([&target, &options] { return std::make_unique<ExportJob> (target.song, options, target.file); });
        if (job == nullptr)
            break;
        job->writeWavChunks = writeWavChunks;
        juce::String error;
        const bool ok = job->run ([&] (double p)
                                  {
                                      if (progress)
                                          progress ((double) i / n + p / n);
                                      return ! thread.threadShouldExit();
                                  },
                                  error);
        if (ok)
        {
            ++result.written;
            result.writtenFiles.push_back (target.file);
        }
        else if (! thread.threadShouldExit())
            result.failed = true;
    }
    return result;
}
} // namespace kelv
