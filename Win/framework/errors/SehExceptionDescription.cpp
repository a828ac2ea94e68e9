#include "SehExceptionDescription.h"

#include <cstdio>

namespace Util {

namespace {

struct CodeName {
    DWORD code;
    const char* name;
};

const CodeName kCodeNames[] = {
    {0x00000002, "ERROR_FILE_NOT_FOUND"},
    {0xC0000005, "EXCEPTION_ACCESS_VIOLATION"},
    {0xC000008C, "EXCEPTION_ARRAY_BOUNDS_EXCEEDED"},
    {0x80000003, "EXCEPTION_BREAKPOINT"},
    {0x80000002, "EXCEPTION_DATATYPE_MISALIGNMENT"},
    {0xC000008D, "EXCEPTION_FLT_DENORMAL_OPERAND"},
    {0xC000008E, "EXCEPTION_FLT_DIVIDE_BY_ZERO"},
    {0xC000008F, "EXCEPTION_FLT_INEXACT_RESULT"},
    {0xC0000090, "EXCEPTION_FLT_INVALID_OPERATION"},
    {0xC0000091, "EXCEPTION_FLT_OVERFLOW"},
    {0xC0000092, "EXCEPTION_FLT_STACK_CHECK"},
    {0xC0000093, "EXCEPTION_FLT_UNDERFLOW"},
    {0xC000001D, "EXCEPTION_ILLEGAL_INSTRUCTION"},
    {0xC0000006, "EXCEPTION_IN_PAGE_ERROR"},
    {0xC0000094, "EXCEPTION_INT_DIVIDE_BY_ZERO"},
    {0xC0000095, "EXCEPTION_INT_OVERFLOW"},
    {0xC0000026, "EXCEPTION_INVALID_DISPOSITION"},
    {0xC0000025, "EXCEPTION_NONCONTINUABLE_EXCEPTION"},
    {0xC0000096, "EXCEPTION_PRIV_INSTRUCTION"},
    {0x80000004, "EXCEPTION_SINGLE_STEP"},
    {0xC00000FD, "EXCEPTION_STACK_OVERFLOW"},
};

const char* CodeNameOf(DWORD code)
{
    for (const CodeName& row : kCodeNames) {
        if (row.code == code)
            return row.name;
    }
    return "unknown";
}

}  // namespace

std::string DescribeSehException(const EXCEPTION_POINTERS* pointers)
{
    if (!pointers || !pointers->ExceptionRecord)
        return std::string();
    const EXCEPTION_RECORD& record = *pointers->ExceptionRecord;
    char text[160];
    std::snprintf(text, sizeof text, "Code: 0x%lx (%s)\nAddress: 0x%0*llX",
                  static_cast<unsigned long>(record.ExceptionCode), CodeNameOf(record.ExceptionCode),
                  static_cast<int>(sizeof(void*) * 2),
                  static_cast<unsigned long long>(reinterpret_cast<ULONG_PTR>(record.ExceptionAddress)));
    return text;
}

}  // namespace Util
