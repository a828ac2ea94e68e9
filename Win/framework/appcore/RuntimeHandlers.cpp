#include "RuntimeHandlers.h"

#include <atomic>
#include <cstdlib>
#include <new>
#include <stdexcept>

namespace VtUI {

namespace {

class BadAllocation : public std::bad_alloc {
public:
    const char* what() const noexcept override { return "bad allocation"; }
};

void ThrowBadAllocation()
{
    throw BadAllocation();
}

std::atomic<bool> s_pureVirtualCallThrows{false};

}  // namespace

void InstallAllocationFailureHandler()
{
    std::set_new_handler(ThrowBadAllocation);
}

void InstallPureVirtualCallHandler()
{
    s_pureVirtualCallThrows = true;
}

}  // namespace VtUI

// GCC's runtime has no handler to install for pure virtual calls: every vtable slot of a
// pure virtual function points at this function, and a program's own definition takes
// the place of the runtime's, which would end the process.
extern "C" void __cxa_pure_virtual()
{
    if (VtUI::s_pureVirtualCallThrows)
        throw std::runtime_error("Pure virtual call error");
    std::abort();
}
