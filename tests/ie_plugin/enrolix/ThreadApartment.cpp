/*
 * Finds the calling thread's COM apartment by requesting a single-threaded one and reading the
 * answer, and prints the result in words for test messages.
 */
#include "ThreadApartment.h"

#include <objbase.h>

#include <stdexcept>
#include <string>

namespace EnrolixTests {

Apartment ThreadApartment()
{
    const HRESULT result = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    if (result == RPC_E_CHANGED_MODE)
        return Apartment::kMultithreaded;
    // S_OK and S_FALSE both count as an initialization that CoUninitialize must balance;
    // RPC_E_CHANGED_MODE does not, so that case has already returned.
    if (result != S_OK && result != S_FALSE)
        throw std::runtime_error("CoInitializeEx answered " + std::to_string(static_cast<unsigned long>(result)));
    ::CoUninitialize();
    return result == S_OK ? Apartment::kNone : Apartment::kSingleThreaded;
}

std::ostream& operator<<(std::ostream& out, Apartment apartment)
{
    switch (apartment) {
    case Apartment::kNone: return out << "no apartment";
    case Apartment::kSingleThreaded: return out << "single-threaded apartment";
    case Apartment::kMultithreaded: return out << "multithreaded apartment";
    }
    return out << "apartment " << static_cast<int>(apartment);
}

}  // namespace EnrolixTests
