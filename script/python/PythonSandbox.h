#pragma once

// The limits every script runs within; Python thread only.
namespace kelv::python::sandbox
{
/** Before the interpreter starts: the audit hook that refuses files, processes, the network and
    unlisted imports while a script runs. */
void installAuditHook();

/** After the interpreter started: loads the modules scripts may import, routes print output,
    installs the stop check and the source checker. */
void prepareProcess();

/** Takes a stop the watchdog raised into the thread after the script it was meant for had
    already ended, so that it cannot end the next one. */
void settlePendingStop();
} // namespace kelv::python::sandbox
