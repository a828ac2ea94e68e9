#include "ClockLongAfterLoad.h"

#include <ctime>

namespace TestSupport {

namespace {

using ClockFunction = std::clock_t(__cdecl*)();
ClockFunction g_realClock = nullptr;

std::clock_t __cdecl ClockTwentySecondsLater()
{
    return g_realClock() + 20 * CLOCKS_PER_SEC;
}

}  // namespace

ClockLongAfterLoad::ClockLongAfterLoad()
    : m_clock("msvcrt.dll", "clock", reinterpret_cast<void*>(&ClockTwentySecondsLater))
{
    g_realClock = reinterpret_cast<ClockFunction>(m_clock.Original());
}

}  // namespace TestSupport
