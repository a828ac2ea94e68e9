// Hardware faults as this platform delivers them. Windows and Wine report an access
// violation as EXCEPTION_ACCESS_VIOLATION; a 32-bit process whose Linux side runs under
// qemu's user-mode emulation (machines without IA-32 support) receives other codes, since
// the emulator does not pass on the processor's trap number: an access violation arrives
// as an illegal instruction, an integer division by zero as an invalid floating-point
// operation.
#pragma once

#include "support/checks/NamedRow.h"

#include <windows.h>

#include <string>

namespace TestSupport {

// Faults the calling process: a write through a null pointer, an integer division by zero.
void WriteThroughNullPointer();
void DivideIntegerByZero();
// Recurses until the thread's stack overflows (EXCEPTION_STACK_OVERFLOW, also under qemu).
void OverflowStack();

// The code a fault with Windows code `windowsCode` arrives with on this platform.
DWORD DeliveredFaultCode(DWORD windowsCode);

// A structured exception a test raises: a hardware fault, or a code raised on purpose.
struct RaisedFault : NamedRow {
    void (*raise)();
    DWORD windowsCode;
    bool isHardwareFault;

    // The code it arrives with on this platform.
    DWORD DeliveredCode() const { return isHardwareFault ? DeliveredFaultCode(windowsCode) : windowsCode; }
};

// How a report's description of a fault with Windows code `windowsCode` starts here: its
// code line, `lineBreak`, then "Address: 0x".
std::string FaultDescriptionStart(DWORD windowsCode, const char* lineBreak);

}  // namespace TestSupport
