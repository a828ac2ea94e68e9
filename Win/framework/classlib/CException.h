// The class library's own exceptions. They are thrown as pointers to heap objects
// (`throw new CResourceException`) and caught as `CException*`; the catcher owns the
// object and ends it with Delete().
#pragma once

#include <windows.h>

class CException {
public:
    CException() = default;
    CException(const CException&) = delete;
    CException& operator=(const CException&) = delete;
    virtual ~CException() = default;

    // Copies the message into `buffer` (at most maxChars units including the
    // terminating NUL, cut off when longer). Returns FALSE and leaves an empty text
    // when there is no message or no room. `helpContext`, when given, is set to 0.
    virtual BOOL GetErrorMessage(LPWSTR buffer, UINT maxChars, PUINT helpContext = nullptr) const;

    // Ends a caught exception object.
    void Delete() { delete this; }

protected:
    // The text GetErrorMessage hands out; empty for none.
    virtual const wchar_t* GetMessageText() const { return L""; }
};

// A graphical or other Windows resource could not be obtained.
class CResourceException : public CException {
protected:
    const wchar_t* GetMessageText() const override;
};

// Memory could not be obtained.
class CMemoryException : public CException {
protected:
    const wchar_t* GetMessageText() const override;
};
