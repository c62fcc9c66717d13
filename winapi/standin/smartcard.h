// Stand-in for the Windows API: the smart-card service. The simulated machine's readers
// are the subkeys of HKLM\SOFTWARE\Microsoft\Cryptography\Calais\Readers.
#pragma once

#include "winapi/standin/base.h"

using SCARDCONTEXT = ULONG_PTR;
using LPSCARDCONTEXT = SCARDCONTEXT*;

constexpr DWORD SCARD_SCOPE_USER = 0;
constexpr DWORD SCARD_SCOPE_SYSTEM = 2;
constexpr DWORD SCARD_AUTOALLOCATE = static_cast<DWORD>(-1);

constexpr LONG SCARD_S_SUCCESS = 0;
constexpr LONG SCARD_E_INVALID_HANDLE = static_cast<LONG>(0x80100003u);
constexpr LONG SCARD_E_INVALID_PARAMETER = static_cast<LONG>(0x80100004u);
constexpr LONG SCARD_E_NO_MEMORY = static_cast<LONG>(0x80100006u);
constexpr LONG SCARD_E_INSUFFICIENT_BUFFER = static_cast<LONG>(0x80100008u);
constexpr LONG SCARD_E_INVALID_VALUE = static_cast<LONG>(0x80100011u);
constexpr LONG SCARD_F_INTERNAL_ERROR = static_cast<LONG>(0x80100001u);
constexpr LONG SCARD_E_NO_SERVICE = static_cast<LONG>(0x8010001Du);
constexpr LONG SCARD_E_NO_READERS_AVAILABLE = static_cast<LONG>(0x8010002Eu);

LONG WINAPI SCardEstablishContext(DWORD dwScope, LPCVOID pvReserved1, LPCVOID pvReserved2,
                                  LPSCARDCONTEXT phContext);
LONG WINAPI SCardReleaseContext(SCARDCONTEXT hContext);
// Reader names as a multi-string (each name ends in a zero, the list in one more); with
// *pcchReaders == SCARD_AUTOALLOCATE, mszReaders receives a pointer to a list that the
// service allocated, freed with SCardFreeMemory.
LONG WINAPI SCardListReadersA(SCARDCONTEXT hContext, LPCSTR mszGroups, LPSTR mszReaders,
                              LPDWORD pcchReaders);
LONG WINAPI SCardFreeMemory(SCARDCONTEXT hContext, LPCVOID pvMem);
