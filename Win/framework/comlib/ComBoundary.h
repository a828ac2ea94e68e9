// The edge between COM callers and the framework. Inside, the framework throws; no
// exception may cross an exported entry point or an interface method, so each of them
// runs its body through CallAtComBoundary.
#pragma once

#include "base/Exceptions.h"

#include <windows.h>

#include <utility>

namespace ComLib {

// The HRESULT `body` returns, unchanged; if it throws, the HRESULT
// Util::HResultOfCurrentException gives the exception instead.
template <class Body>
HRESULT CallAtComBoundary(Body&& body)
{
    try {
        return std::forward<Body>(body)();
    } catch (...) {
        return Util::HResultOfCurrentException();
    }
}

}  // namespace ComLib
