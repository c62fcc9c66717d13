// Stand-in for the Windows API: WinVerifyTrust for files that carry the simulated
// machine's signature (winapi/README.md: "Signed installers").
#pragma once

#include "winapi/standin/base.h"
#include "winapi/standin/sysinfo.h"

struct WINTRUST_FILE_INFO {
    DWORD cbStruct;
    LPCWSTR pcwszFilePath;
    HANDLE hFile;
    GUID* pgKnownSubject;
};

constexpr DWORD WTD_UI_ALL = 1;
constexpr DWORD WTD_UI_NONE = 2;
constexpr DWORD WTD_REVOKE_NONE = 0;
constexpr DWORD WTD_REVOKE_WHOLECHAIN = 1;
constexpr DWORD WTD_CHOICE_FILE = 1;
constexpr DWORD WTD_STATEACTION_IGNORE = 0;
constexpr DWORD WTD_STATEACTION_VERIFY = 1;
constexpr DWORD WTD_STATEACTION_CLOSE = 2;

struct WINTRUST_DATA {
    DWORD cbStruct;
    LPVOID pPolicyCallbackData;
    LPVOID pSIPClientData;
    DWORD dwUIChoice;
    DWORD fdwRevocationChecks;
    DWORD dwUnionChoice;
    union {
        WINTRUST_FILE_INFO* pFile;
        void* pOther;
    };
    DWORD dwStateAction;
    HANDLE hWVTStateData;
    WCHAR* pwszURLReference;
    DWORD dwProvFlags;
    DWORD dwUIContext;
    void* pSignatureSettings;
};

// {00AAC56B-CD44-11d0-8CC2-00C04FC295EE}
inline GUID WINTRUST_ACTION_GENERIC_VERIFY_V2 = {
    0x00aac56b, 0xcd44, 0x11d0, {0x8c, 0xc2, 0x00, 0xc0, 0x4f, 0xc2, 0x95, 0xee}};

constexpr LONG TRUST_E_PROVIDER_UNKNOWN = static_cast<LONG>(0x800B0001u);
constexpr LONG TRUST_E_ACTION_UNKNOWN = static_cast<LONG>(0x800B0002u);
constexpr LONG TRUST_E_SUBJECT_FORM_UNKNOWN = static_cast<LONG>(0x800B0003u);
constexpr LONG TRUST_E_SYSTEM_ERROR = static_cast<LONG>(0x80096001u);
constexpr LONG TRUST_E_NOSIGNATURE = static_cast<LONG>(0x800B0100u);
constexpr LONG TRUST_E_BAD_DIGEST = static_cast<LONG>(0x80096010u);
constexpr LONG CERT_E_UNTRUSTEDROOT = static_cast<LONG>(0x800B0109u);
constexpr LONG CERT_E_CHAINING = static_cast<LONG>(0x800B010Au);
constexpr LONG CERT_E_EXPIRED = static_cast<LONG>(0x800B0101u);

// 0 when the file's signature verifies up to a root of the machine's trusted root stores;
// otherwise the trust error: TRUST_E_NOSIGNATURE (no signature, or none that decodes),
// TRUST_E_BAD_DIGEST (the content changed), CERT_E_UNTRUSTEDROOT (the chain ends at a
// root no store trusts), CERT_E_CHAINING (it ends before any root), CERT_E_EXPIRED; a
// file that cannot be read gives its error number (ERROR_FILE_NOT_FOUND), as Wine does.
// Only WINTRUST_ACTION_GENERIC_VERIFY_V2 (another action: TRUST_E_PROVIDER_UNKNOWN) on a
// file (another subject: TRUST_E_SUBJECT_FORM_UNKNOWN), read through WINTRUST_FILE_INFO's
// hFile when it is given (the path is still required), else by its path; no user interface is ever
// shown and revocation is not checked. WTD_STATEACTION_CLOSE succeeds.
LONG WINAPI WinVerifyTrust(HWND hwnd, GUID* pgActionID, LPVOID pWVTData);
