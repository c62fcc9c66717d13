// The smart-card service as the platform code asks it for readers, on a machine without any.
#include <gtest/gtest.h>

#include "tests/support/wine_departure.h"
#include "winapi/windows_api.h"

namespace {

// The real header defines the service's results as DWORD constants, its functions return LONG.
#define EXPECT_SCARD(result, expected) \
    EXPECT_EQ(static_cast<DWORD>(result), static_cast<DWORD>(expected))

// Having no readers is an error of the listing calls, not of the context, which is established and
// released normally.
TEST(SmartCardTest, AMachineWithoutReadersSaysSo) {
    SCARDCONTEXT context = 0;
    const LONG established = SCardEstablishContext(SCARD_SCOPE_USER, nullptr, nullptr, &context);
    WINE_DEPARTS(
        "without a PC/SC service SCardEstablishContext fails with SCARD_F_INTERNAL_ERROR") {
        ASSERT_EQ(established, SCARD_S_SUCCESS);
        LPSTR list = nullptr;
        // This size asks the service to allocate the list itself. The text argument is then really
        // the address of a pointer, hence the cast.
        DWORD size = SCARD_AUTOALLOCATE;
        EXPECT_SCARD(SCardListReadersA(context, nullptr, reinterpret_cast<LPSTR>(&list), &size),
                     SCARD_E_NO_READERS_AVAILABLE);
        // Nothing was allocated, so there is nothing to free.
        EXPECT_EQ(list, nullptr);
        // Asking only for the size gives the same error, not success with a size of zero.
        size = 0;
        EXPECT_SCARD(SCardListReadersA(context, nullptr, nullptr, &size),
                     SCARD_E_NO_READERS_AVAILABLE);
        EXPECT_SCARD(SCardReleaseContext(context), SCARD_S_SUCCESS);
    }
}

// The number did not come from SCardEstablishContext. Both calls are made before the checks, so
// the release is tried whatever the listing returned.
TEST(SmartCardTest, AnUnknownContextIsAnInvalidHandle) {
    const SCARDCONTEXT unknown = 0x7654;
    LPSTR list = nullptr;
    DWORD size = SCARD_AUTOALLOCATE;
    const LONG listed = SCardListReadersA(unknown, nullptr, reinterpret_cast<LPSTR>(&list), &size);
    const LONG released = SCardReleaseContext(unknown);
    WINE_DEPARTS(
        "without a PC/SC service an unknown context gives SCARD_E_NO_READERS_AVAILABLE "
        "from SCardListReadersA and SCARD_F_INTERNAL_ERROR from SCardReleaseContext") {
        EXPECT_SCARD(listed, SCARD_E_INVALID_HANDLE);
        EXPECT_SCARD(released, SCARD_E_INVALID_HANDLE);
    }
}

}  // namespace
