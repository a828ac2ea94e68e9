// Process-wide handlers that turn two runtime failures into exceptions the nearest
// guarded call reports: a failed allocation and a call of a pure virtual function.
#pragma once

namespace VtUI {

// Makes a failed allocation throw std::bad_alloc whose text is "bad allocation".
void InstallAllocationFailureHandler();

// Makes a pure virtual call throw std::runtime_error "Pure virtual call error" instead
// of ending the process.
void InstallPureVirtualCallHandler();

}  // namespace VtUI
