#pragma once

#include <juce_core/juce_core.h>

#include <functional>

/** The interface trace: switched on by the environment variable "KELV_TRACE_UI" (read once). */
namespace kelv::uitrace
{
bool enabled();

/** Measures a scope of interface work while the trace is on; the longest time per name is kept. */
class Scope
{
public:
    explicit Scope (const char* name);
    ~Scope();

private:
    const char* name;
    double start = 0.0;
};

/** The longest time of a named scope so far, in milliseconds (0 when never measured). */
double longestMs (const char* name);

/** A thread named "KELV ui trace" that writes the described state to ui.log once a second. */
class Monitor : private juce::Thread
{
public:
    Monitor();
    ~Monitor() override;

    /** Starts only while the trace is on. */
    void start (std::function<juce::String()> describe);

private:
    void run() override;
    std::function<juce::String()> describe;
};
} // namespace kelv::uitrace
