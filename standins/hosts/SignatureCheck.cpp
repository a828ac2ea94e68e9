// signature_check: whether Windows trusts the Authenticode signatures of files, asked as
// Windows asks it (WinVerifyTrust with the generic verify action), and who signed them.
//
//   signature_check [--trust CERTIFICATE.cer] FILE...
//
// --trust first adds the DER certificate to the local machine's root store of the running
// system (for the project's test CA, in a private Wine prefix only). For each file it prints
// one line:
//   FILE: trusted, signed by "NAME"
//   FILE: not trusted (0xHHHHHHHH NAME-OF-RESULT)[, signed by "NAME"]
// where NAME is the simple display name of the signing certificate's subject, as the
// trust provider's signer chain holds it. Revocation is not checked (no network here).
// Exit code 0 when every file is trusted, 1 when one is not, 2 on a usage error.
#include "base/TextConversion.h"

#include <windows.h>
#include <softpub.h>
#include <wincrypt.h>
#include <wintrust.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

void PrintLine(const std::wstring& line)
{
    std::printf("%s\n", Util::WideToUtf8(line).c_str());
    std::fflush(stdout);
}

std::wstring Hex(LONG value)
{
    wchar_t text[16];
    std::swprintf(text, 16, L"0x%08lX", static_cast<unsigned long>(value));
    return text;
}

// The names of the results a signature check gives most often.
std::wstring ResultName(LONG result)
{
    switch (static_cast<HRESULT>(result)) {
    case TRUST_E_NOSIGNATURE: return L"TRUST_E_NOSIGNATURE";
    case TRUST_E_BAD_DIGEST: return L"TRUST_E_BAD_DIGEST";
    case TRUST_E_SUBJECT_FORM_UNKNOWN: return L"TRUST_E_SUBJECT_FORM_UNKNOWN";
    case TRUST_E_PROVIDER_UNKNOWN: return L"TRUST_E_PROVIDER_UNKNOWN";
    case TRUST_E_SUBJECT_NOT_TRUSTED: return L"TRUST_E_SUBJECT_NOT_TRUSTED";
    case TRUST_E_EXPLICIT_DISTRUST: return L"TRUST_E_EXPLICIT_DISTRUST";
    case CERT_E_UNTRUSTEDROOT: return L"CERT_E_UNTRUSTEDROOT";
    case CERT_E_CHAINING: return L"CERT_E_CHAINING";
    case CERT_E_EXPIRED: return L"CERT_E_EXPIRED";
    case CRYPT_E_FILE_ERROR: return L"CRYPT_E_FILE_ERROR";
    default: return L"unknown result";
    }
}

bool TrustRootCertificate(const std::wstring& path)
{
    std::ifstream file(path.c_str(), std::ios::binary);
    const std::vector<BYTE> encoded{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    if (encoded.empty()) {
        PrintLine(L"cannot read the certificate " + path);
        return false;
    }
    HCERTSTORE root = ::CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0, CERT_SYSTEM_STORE_LOCAL_MACHINE, L"Root");
    if (!root) {
        PrintLine(L"cannot open the local machine's root store: " + Hex(static_cast<LONG>(::GetLastError())));
        return false;
    }
    const BOOL added = ::CertAddEncodedCertificateToStore(root, X509_ASN_ENCODING, encoded.data(),
                                                          static_cast<DWORD>(encoded.size()),
                                                          CERT_STORE_ADD_REPLACE_EXISTING, nullptr);
    const DWORD error = ::GetLastError();
    ::CertCloseStore(root, 0);
    if (!added)
        PrintLine(L"cannot add " + path + L" to the root store: " + Hex(static_cast<LONG>(error)));
    return added != FALSE;
}

// The subject of the signing certificate in the signer chain that the verification built,
// empty when there is none (an unsigned file, or a signature that could not be read).
std::wstring SignerName(HANDLE stateData)
{
    CRYPT_PROVIDER_DATA* provider = ::WTHelperProvDataFromStateData(stateData);
    if (!provider)
        return {};
    CRYPT_PROVIDER_SGNR* signer = ::WTHelperGetProvSignerFromChain(provider, 0, FALSE, 0);
    if (!signer || signer->csCertChain == 0 || !signer->pasCertChain || !signer->pasCertChain[0].pCert)
        return {};
    wchar_t name[512] = {};
    ::CertGetNameStringW(signer->pasCertChain[0].pCert, CERT_NAME_SIMPLE_DISPLAY_TYPE, 0, nullptr, name, 512);
    return name;
}

// Verifies one file and prints its line; true when it is trusted.
bool CheckFile(const std::wstring& path)
{
    WINTRUST_FILE_INFO fileInfo = {};
    fileInfo.cbStruct = sizeof fileInfo;
    fileInfo.pcwszFilePath = path.c_str();

    WINTRUST_DATA data = {};
    data.cbStruct = sizeof data;
    data.dwUIChoice = WTD_UI_NONE;
    data.fdwRevocationChecks = WTD_REVOKE_NONE;
    data.dwUnionChoice = WTD_CHOICE_FILE;
    data.pFile = &fileInfo;
    data.dwStateAction = WTD_STATEACTION_VERIFY;

    GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
    const LONG result = ::WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);
    const std::wstring signer = SignerName(data.hWVTStateData);
    data.dwStateAction = WTD_STATEACTION_CLOSE;
    ::WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);

    const std::wstring signedBy = signer.empty() ? L"" : L"signed by \"" + signer + L"\"";
    if (result == ERROR_SUCCESS)
        PrintLine(path + L": trusted, " + (signer.empty() ? L"no signer found" : signedBy));
    else
        PrintLine(path + L": not trusted (" + Hex(result) + L" " + ResultName(result) + L")" +
                  (signer.empty() ? L"" : L", " + signedBy));
    return result == ERROR_SUCCESS && !signer.empty();
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    int first = 1;
    if (argc > 2 && std::wstring(argv[1]) == L"--trust") {
        if (!TrustRootCertificate(argv[2]))
            return 1;
        first = 3;
    }
    if (first >= argc) {
        PrintLine(L"usage: signature_check [--trust CERTIFICATE.cer] FILE...");
        return 2;
    }
    bool allTrusted = true;
    for (int index = first; index < argc; ++index)
        allTrusted = CheckFile(argv[index]) && allTrusted;
    return allTrusted ? 0 : 1;
}
