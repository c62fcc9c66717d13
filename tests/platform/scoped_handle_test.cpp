// The handle owners close what they hold on every path, and only once.
#include "platform/scoped_handle.h"

#include <gtest/gtest.h>

#include <utility>

namespace Varnex::Platform {
namespace {

// A pipe whose read end tells whether the write end is still open somewhere.
struct Pipe {
    Pipe() { EXPECT_TRUE(CreatePipe(read.Receive(), write.Receive(), nullptr, 0)); }

    // True when a read sees the end of the pipe: every write end has been closed.
    bool WriterGone() {
        DWORD available = 0;
        return !PeekNamedPipe(read.Get(), nullptr, 0, nullptr, &available, nullptr) &&
               GetLastError() == ERROR_BROKEN_PIPE;
    }

    KernelHandle read;
    KernelHandle write;
};

TEST(ScopedHandle, ClosesWhenItGoesAndGivesUpOnTake) {
    Pipe pipe;
    EXPECT_TRUE(pipe.write.IsValid());
    EXPECT_FALSE(pipe.WriterGone());
    {
        KernelHandle moved = std::move(pipe.write);
        EXPECT_FALSE(pipe.write.IsValid());
        EXPECT_FALSE(pipe.WriterGone());
    }
    EXPECT_TRUE(pipe.WriterGone());

    Pipe kept;
    const HANDLE raw = kept.write.Take();
    EXPECT_FALSE(kept.write.IsValid());
    EXPECT_FALSE(kept.WriterGone());
    EXPECT_TRUE(CloseHandle(raw));
    EXPECT_TRUE(kept.WriterGone());
}

TEST(ScopedHandle, SetAndReceiveCloseTheHandleHeldFirst) {
    Pipe first;
    Pipe second;
    KernelHandle owner(first.write.Take());
    owner.Set(second.write.Take());
    EXPECT_TRUE(first.WriterGone());
    EXPECT_FALSE(second.WriterGone());
    owner.Receive();
    EXPECT_TRUE(second.WriterGone());
    EXPECT_FALSE(owner.IsValid());
}

TEST(ScopedHandle, InvalidHandleValueIsNoKernelHandle) {
    KernelHandle none(INVALID_HANDLE_VALUE);
    EXPECT_FALSE(none.IsValid());
    none.Close();  // must not hand INVALID_HANDLE_VALUE, the current process, to CloseHandle
    EXPECT_EQ(none.Get(), nullptr);
}

TEST(ScopedHandle, RegistryKeyIsClosedWithItsOwner) {
    HKEY raw = nullptr;
    {
        RegistryKeyHandle key;
        ASSERT_EQ(RegCreateKeyA(HKEY_CURRENT_USER, "Software", key.Receive()), ERROR_SUCCESS);
        raw = key.Get();
        EXPECT_EQ(RegQueryInfoKeyA(raw, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                   nullptr, nullptr, nullptr, nullptr, nullptr),
                  ERROR_SUCCESS);
    }
    EXPECT_EQ(RegCloseKey(raw), ERROR_INVALID_HANDLE);
}

TEST(LastSystemError, IsTheLastErrorInTheSystemCategory) {
    SetLastError(ERROR_ACCESS_DENIED);
    const std::error_code error = WinApi::LastSystemError();
    EXPECT_EQ(error, WinApi::SystemError(ERROR_ACCESS_DENIED));
    EXPECT_STREQ(error.category().name(), "system");
}

}  // namespace
}  // namespace Varnex::Platform
