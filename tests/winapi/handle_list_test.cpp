// Passing chosen handles to a child: process attribute lists with
// PROC_THREAD_ATTRIBUTE_HANDLE_LIST.
#include <gtest/gtest.h>

#include <vector>

#include "tests/support/wine_departure.h"
#include "tests/winapi/child_program.h"
#include "winapi/windows_api.h"

namespace Varnex::WinApiTests {
namespace {

// A list in memory of the size InitializeProcThreadAttributeList asks for.
class AttributeList {
public:
    explicit AttributeList(DWORD count) {
        SIZE_T size = 0;
        // Without memory the call must fail, and it puts the bytes needed for count attributes
        // into size.
        EXPECT_FALSE(InitializeProcThreadAttributeList(nullptr, count, 0, &size));
        EXPECT_LAST_ERROR(ERROR_INSUFFICIENT_BUFFER);
        // Has to happen before Get() is used and never again afterwards, because growing the
        // vector would move the list.
        memory_.resize(size);
        EXPECT_TRUE(InitializeProcThreadAttributeList(Get(), count, 0, &size)) << GetLastError();
    }
    // The body runs before memory_ is destroyed, so the list is still in place when it is deleted.
    ~AttributeList() { DeleteProcThreadAttributeList(Get()); }
    // A copy would delete the same list a second time, from copied bytes.
    AttributeList(const AttributeList&) = delete;
    AttributeList& operator=(const AttributeList&) = delete;

    LPPROC_THREAD_ATTRIBUTE_LIST Get() {
        return reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(memory_.data());
    }

    // The length is in bytes: two handles are 16 in a 64-bit build. The list keeps a pointer to
    // the caller's array instead of its content, so the vector must stay alive and must not grow
    // while the list is in use.
    BOOL ListHandles(std::vector<HANDLE>& handles) {
        return UpdateProcThreadAttribute(Get(), 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST,
                                         handles.data(), handles.size() * sizeof(HANDLE), nullptr,
                                         nullptr);
    }

private:
    std::vector<char> memory_;
};

// Has no destructor that closes the ends: the tests close each one themselves, because the moment
// when an end closes is part of what they check.
struct Pipe {
    Pipe() {
        // The TRUE makes both ends inheritable. Tests take the flag off the ends a child should
        // not get.
        SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
        EXPECT_TRUE(CreatePipe(&read, &write, &inheritable, 0));
    }
    HANDLE read = nullptr;
    HANDLE write = nullptr;
};

// The child with the given standard input and output and the attribute list.
BOOL StartChild(const std::wstring& arguments, HANDLE input, HANDLE output, BOOL inheritHandles,
                LPPROC_THREAD_ATTRIBUTE_LIST list, PROCESS_INFORMATION& process) {
    STARTUPINFOEXW startup{};
    // The size of the extended structure, not of the StartupInfo inside it. It goes together with
    // EXTENDED_STARTUPINFO_PRESENT below; both are needed for lpAttributeList to be read.
    startup.StartupInfo.cb = sizeof startup;
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = input;
    startup.StartupInfo.hStdOutput = output;
    startup.StartupInfo.hStdError = output;
    startup.lpAttributeList = list;
    const std::wstring program = ChildProgram();
    // Not const, because CreateProcessW may write into the command line it is given. The program
    // comes first in it, as the child's own name.
    std::wstring commandLine = Quoted(program) + L" " + arguments;
    return CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, inheritHandles,
                          EXTENDED_STARTUPINFO_PRESENT, nullptr, nullptr, &startup.StartupInfo,
                          &process);
}

// Both pipes' write ends are inheritable; only one is listed. With its own ends closed,
// the parent sees a writer on the listed pipe while the child runs, and none on the
// other.
TEST(HandleList, ChildInheritsOnlyTheListedHandles) {
    Pipe input;
    Pipe listed;
    Pipe unlisted;
    // The parent keeps these three ends. A child that inherited input.write would hold its own
    // input open and never see it end.
    ASSERT_TRUE(SetHandleInformation(input.write, HANDLE_FLAG_INHERIT, 0));
    ASSERT_TRUE(SetHandleInformation(listed.read, HANDLE_FLAG_INHERIT, 0));
    ASSERT_TRUE(SetHandleInformation(unlisted.read, HANDLE_FLAG_INHERIT, 0));
    AttributeList list(1);
    // A handle list limits the standard handles as well, so the child's input and output must be
    // in it. unlisted.write stays inheritable and is left out on purpose.
    std::vector<HANDLE> passed{input.read, listed.write};
    ASSERT_TRUE(list.ListHandles(passed)) << GetLastError();
    PROCESS_INFORMATION process{};
    ASSERT_TRUE(StartChild(L"drain 5", input.read, listed.write, TRUE, list.Get(), process))
        << GetLastError();
    // The child has its own copies by now. While the parent held these ends too, a pipe would look
    // open whatever the child had inherited.
    CloseHandle(input.read);
    CloseHandle(listed.write);
    CloseHandle(unlisted.write);

    DWORD available = 0;
    // No data is needed: the call succeeds as long as somebody still holds a write end, and here
    // that can only be the child.
    EXPECT_TRUE(PeekNamedPipe(listed.read, nullptr, 0, nullptr, &available, nullptr))
        << GetLastError();
    WINE_DEPARTS("passes every inheritable handle, listed or not") {
        // With the parent's end closed and none in the child, the pipe has no writer left and
        // counts as broken.
        EXPECT_FALSE(PeekNamedPipe(unlisted.read, nullptr, 0, nullptr, &available, nullptr));
        EXPECT_LAST_ERROR(ERROR_BROKEN_PIPE);
    }

    CloseHandle(input.write);  // the child's input ends, and so does the child
    // Waits without a limit, so it must come after closing input.write; a child still waiting for
    // input would never end.
    EXPECT_EQ(WaitForSingleObject(process.hProcess, INFINITE), WAIT_OBJECT_0);
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeProcess(process.hProcess, &code));
    // The number passed in "drain 5" comes back, which tells a regular end from a crash.
    EXPECT_EQ(code, 5u);
    // The same call succeeded while the child ran, so it was the child that held the write end.
    EXPECT_FALSE(PeekNamedPipe(listed.read, nullptr, 0, nullptr, &available, nullptr));
    EXPECT_LAST_ERROR(ERROR_BROKEN_PIPE);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    CloseHandle(listed.read);
    CloseHandle(unlisted.read);
}

TEST(HandleList, ListedHandleMustBeInheritable) {
    Pipe pipe;
    // Listing this handle still succeeds below; the refusal is expected only when the child is
    // started.
    ASSERT_TRUE(SetHandleInformation(pipe.write, HANDLE_FLAG_INHERIT, 0));
    AttributeList list(1);
    std::vector<HANDLE> passed{pipe.write};
    ASSERT_TRUE(list.ListHandles(passed));
    PROCESS_INFORMATION process{};
    WINE_DEPARTS("starts the child with a listed handle that is not inheritable") {
        EXPECT_FALSE(StartChild(L"exit 0", nullptr, nullptr, TRUE, list.Get(), process));
        EXPECT_LAST_ERROR(ERROR_INVALID_PARAMETER);
    }
    CloseHandle(pipe.read);
    CloseHandle(pipe.write);
}

// ERROR_OBJECT_NAME_EXISTS, which MinGW's headers do not name.
constexpr DWORD ObjectNameExists = 698;

// What Wine answers where Windows documents no error number.
TEST(HandleList, UpdateRefusals) {
    // No child is started here, so the handles only fill the array.
    std::vector<HANDLE> handles{GetCurrentProcess(), GetCurrentProcess()};
    AttributeList list(1);
    EXPECT_FALSE(UpdateProcThreadAttribute(list.Get(), 0, 0x00020099, handles.data(),
                                           sizeof(HANDLE), nullptr, nullptr));
    EXPECT_LAST_ERROR(ERROR_NOT_SUPPORTED);
    // One byte more than a handle: the length must be a whole number of handles.
    EXPECT_FALSE(UpdateProcThreadAttribute(list.Get(), 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST,
                                           handles.data(), sizeof(HANDLE) + 1, nullptr, nullptr));
    EXPECT_LAST_ERROR(ERROR_BAD_LENGTH);
    // Succeeds in a list with room for one, so the two refused updates took no place.
    EXPECT_TRUE(list.ListHandles(handles));
    // The list is full now, and that is reported before the repeated attribute is. The roomy list
    // below still has a free place and so shows the error for the repetition.
    EXPECT_FALSE(list.ListHandles(handles));
    EXPECT_LAST_ERROR(ERROR_GEN_FAILURE);

    AttributeList roomy(2);
    EXPECT_TRUE(roomy.ListHandles(handles));
    EXPECT_FALSE(roomy.ListHandles(handles));
    EXPECT_LAST_ERROR(ObjectNameExists);
}

#ifndef _WIN32
// Windows documents these as rules without an error number; the stand-in refuses what
// breaks them, where Wine lets it pass.
TEST(HandleList, ReservedParametersAndInheritanceAreRequired) {
    SIZE_T size = 0;
    // The third argument is reserved and must be 0. The size query with 0 fails as well, but with
    // ERROR_INSUFFICIENT_BUFFER, so the error number is what tells the two apart.
    EXPECT_FALSE(InitializeProcThreadAttributeList(nullptr, 1, 1, &size));
    EXPECT_LAST_ERROR(ERROR_INVALID_PARAMETER);
    AttributeList list(1);
    std::vector<HANDLE> handles;
    SIZE_T returned = 0;
    // The flags are 1 here. The next call has them at 0 and passes a place for the returned size,
    // so each refusal has one cause.
    EXPECT_FALSE(UpdateProcThreadAttribute(list.Get(), 1, PROC_THREAD_ATTRIBUTE_HANDLE_LIST,
                                           handles.data(), 0, nullptr, nullptr));
    EXPECT_LAST_ERROR(ERROR_INVALID_PARAMETER);
    EXPECT_FALSE(UpdateProcThreadAttribute(list.Get(), 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST,
                                           handles.data(), 0, nullptr, &returned));
    EXPECT_LAST_ERROR(ERROR_INVALID_PARAMETER);

    // A list asks for inheritance.
    ASSERT_TRUE(list.ListHandles(handles));
    PROCESS_INFORMATION process{};
    // The handle list is empty, yet it still requires inheritHandles to be TRUE.
    EXPECT_FALSE(StartChild(L"exit 0", nullptr, nullptr, FALSE, list.Get(), process));
    EXPECT_LAST_ERROR(ERROR_INVALID_PARAMETER);
}
#endif

}  // namespace
}  // namespace Varnex::WinApiTests
