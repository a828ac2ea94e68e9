// Which COM apartment the calling thread is in, as the tests of the helper's COM use see
// it: what a request for a single-threaded apartment answers, given back at once.
#pragma once

#include <ostream>

namespace EnrolixTests {

enum class Apartment { kNone, kSingleThreaded, kMultithreaded };

// Leaves the thread's COM as it found it. Throws std::runtime_error when COM answers
// something else than S_OK, S_FALSE or RPC_E_CHANGED_MODE.
Apartment ThreadApartment();

std::ostream& operator<<(std::ostream& out, Apartment apartment);

}  // namespace EnrolixTests
