#include "model/PluginRef.h"

namespace kelv
{
bool PluginRef::operator== (const PluginRef& o) const
{
    return id == o.id && state == o.state && foreign == o.foreign && fixedBuffers == o.fixedBuffers
           && separateProcess == o.separateProcess && maxSizeBuffers == o.maxSizeBuffers && threaded == o.threaded
           && allowIdleBypass == o.allowIdleBypass && hostMaxBuffer == o.hostMaxBuffer && midiInPort == o.midiInPort
           && midiOutPort == o.midiOutPort && notifyRender == o.notifyRender && latencyMs == o.latencyMs
           && releaseVelocity == o.releaseVelocity && sendBendRange == o.sendBendRange && bendRange == o.bendRange
           && modXAftertouch == o.modXAftertouch && allNotesOffOnStop == o.allNotesOffOnStop
           && resetOnFlush == o.resetOnFlush && sendLoopPosition == o.sendLoopPosition;
}
} // namespace kelv
