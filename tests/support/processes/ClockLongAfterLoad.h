// Makes this program's C runtime clock read 20 seconds ahead for the object's lifetime,
// as in a process that has run that long since it loaded. The dump writer waits three
// seconds when a dump comes within 15 seconds of the load: a child whose tests are not
// about that wait skips it this way, and one that is about it shows the other side.
#pragma once

#include "ImportReplacement.h"

namespace TestSupport {

class ClockLongAfterLoad {
public:
    ClockLongAfterLoad();

private:
    ImportReplacement m_clock;
};

}  // namespace TestSupport
