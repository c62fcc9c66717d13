// WinVerifyTrust on signed programs: natively the simulated machine's signature made by
// varnex-sign, on Windows an Authenticode signature made by osslsigncode at build time
// (a test certificate that signs itself, which no store trusts).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/wine_departure.h"
#include "tests/winapi/child_program.h"
#include "tests/winapi/drive_c_folder.h"
#include "winapi/windows_api.h"

#ifndef _WIN32
#include <sys/wait.h>

#include <cstdlib>
#endif

namespace Varnex::WinApiTests {
namespace {

namespace fs = std::filesystem;

struct Verification {
    GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
    DWORD choice = WTD_CHOICE_FILE;
    DWORD stateAction = WTD_STATEACTION_VERIFY;
    HANDLE file = nullptr;  // read instead of the path when given
};

LONG Verify(const std::wstring& path, Verification how = {}) {
    WINTRUST_FILE_INFO file{};
    file.cbStruct = sizeof file;
    file.pcwszFilePath = path.c_str();
    file.hFile = how.file;
    WINTRUST_DATA data{};
    data.cbStruct = sizeof data;
    data.dwUIChoice = WTD_UI_NONE;
    data.fdwRevocationChecks = WTD_REVOKE_NONE;
    data.dwUnionChoice = how.choice;
    data.pFile = &file;
    data.dwStateAction = how.stateAction;
    return WinVerifyTrust(nullptr, &how.action, &data);
}

fs::path ProgramFolder() { return fs::path(ChildProgram()).parent_path(); }

class WinVerifyTrustTest : public testing::Test {
protected:
#ifndef _WIN32
    static fs::path Publishers() { return fs::path(std::getenv("VARNEX_MACHINE")) / "publishers"; }

    static int ExitCode(const std::string& command) {
        const int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    static void Run(const std::string& command) { ASSERT_EQ(ExitCode(command), 0) << command; }

    // Two test publishers; the machine trusts the root of the first only.
    static void SetUpTestSuite() {
        for (const char* publisher : {"trusted", "untrusted"}) {
            Run(std::string(VARNEX_SIGN_TOOL) + " make-publisher '" +
                (Publishers() / publisher).string() + "'");
        }
        Run(std::string(VARNEX_CERT_TOOL) + " add HKLM Root '" +
            (Publishers() / "trusted" / "root.der").string() + "' >/dev/null");
    }

    // The test child, signed by `publisher` with its root in the signature.
    std::wstring SignedBy(const std::string& publisher) const {
        const std::wstring path = Unsigned(publisher + ".exe");
        const fs::path folder = Publishers() / publisher;
        Run(std::string(VARNEX_SIGN_TOOL) + " '" +
            (this->folder.Host() / (publisher + ".exe")).string() + "' --cert '" +
            (folder / "publisher.pem").string() + "' --key '" +
            (folder / "publisher-key.pem").string() + "' --chain '" +
            (folder / "root.pem").string() + "'");
        return path;
    }

    std::wstring SignedByUntrustedPublisher() const { return SignedBy("untrusted"); }
#else
    std::wstring SignedByUntrustedPublisher() const {
        return Staged(ProgramFolder() / "signed_test_child.exe", "untrusted.exe");
    }
#endif

    std::wstring Staged(const fs::path& source, const std::string& name) const {
        fs::copy_file(source, folder.Host() / name, fs::copy_options::overwrite_existing);
        return folder.Windows() + L"\\" + fs::path(name).wstring();
    }

    std::wstring Unsigned(const std::string& name) const {
        return Staged(ProgramFolder() / fs::path(ChildProgram()).filename(), name);
    }

    // A copy of the staged file `source` with one byte of its program changed.
    std::wstring Changed(const std::string& source, const std::string& name) const {
        const std::wstring copy = Staged(folder.Host() / source, name);
        std::fstream file(folder.Host() / name, std::ios::in | std::ios::out | std::ios::binary);
        file.seekg(2000);
        const char byte = static_cast<char>(file.get() ^ 0x01);
        file.seekp(2000);
        file.put(byte);
        return copy;
    }

    DriveCFolder folder{"trust"};
};

TEST_F(WinVerifyTrustTest, WhatIsNotSignedOrWasChangedIsRefused) {
    SignedByUntrustedPublisher();
    const std::wstring changed = Changed("untrusted.exe", "changed.exe");
    EXPECT_EQ(Verify(Unsigned("unsigned.exe")), TRUST_E_NOSIGNATURE);
    EXPECT_EQ(Verify(changed), TRUST_E_BAD_DIGEST);
    EXPECT_EQ(Verify(folder.Windows() + L"\\missing.exe"), static_cast<LONG>(ERROR_FILE_NOT_FOUND));
}

TEST_F(WinVerifyTrustTest, AGivenHandleIsReadInsteadOfThePath) {
    SignedByUntrustedPublisher();
    const std::wstring changed = Changed("untrusted.exe", "changed.exe");
    const std::wstring plain = Unsigned("unsigned.exe");
    const struct {
        std::wstring opened;
        std::wstring named;
        LONG verdict;
    } cases[] = {
        {plain, changed, TRUST_E_NOSIGNATURE},
        {changed, plain, TRUST_E_BAD_DIGEST},
    };
    for (const auto& c : cases) {
        Verification throughHandle;
        throughHandle.file = CreateFileW(c.opened.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(throughHandle.file, INVALID_HANDLE_VALUE);
        EXPECT_EQ(Verify(c.named, throughHandle), c.verdict);
        EXPECT_TRUE(CloseHandle(throughHandle.file));
    }
}

TEST_F(WinVerifyTrustTest, APublisherWhoseRootNoStoreTrustsIsRefused) {
    const std::wstring path = SignedByUntrustedPublisher();
    WINE_DEPARTS("a signature whose root no store trusts verifies")
    EXPECT_EQ(Verify(path), CERT_E_UNTRUSTEDROOT);
}

TEST_F(WinVerifyTrustTest, OnlyTheGenericVerifyActionIsKnown) {
    Verification unknownAction;
    unknownAction.action.Data1 ^= 1;
    const std::wstring path = Unsigned("unsigned.exe");
    WINE_DEPARTS("an unknown action verifies (0)")
    EXPECT_EQ(Verify(path, unknownAction), TRUST_E_PROVIDER_UNKNOWN);
    Verification close;
    close.stateAction = WTD_STATEACTION_CLOSE;
    EXPECT_EQ(Verify(path, close), 0);
}

#ifndef _WIN32
// Windows trusts such a signature only once the test root is in a Root store, which on
// Windows takes the user's consent or an administrator; so natively only.
TEST_F(WinVerifyTrustTest, APublisherOfATrustedRootIsAccepted) {
    EXPECT_EQ(Verify(SignedBy("trusted")), 0);
}

TEST_F(WinVerifyTrustTest, TheSigningToolRefusesAFileSignedAlready) {
    const std::wstring path = SignedBy("trusted");
    const fs::path publisher = Publishers() / "trusted";
    const fs::path errors = folder.Host() / "sign.err";
    EXPECT_EQ(
        ExitCode(std::string(VARNEX_SIGN_TOOL) + " '" + (folder.Host() / "trusted.exe").string() +
                 "' --cert '" + (publisher / "publisher.pem").string() + "' --key '" +
                 (publisher / "publisher-key.pem").string() + "' 2>'" + errors.string() + "'"),
        1);
    std::ifstream message(errors);
    std::string line;
    std::getline(message, line);
    EXPECT_NE(line.find("already signed"), std::string::npos) << line;
    EXPECT_EQ(Verify(path), 0);  // the file is as it was
}

TEST_F(WinVerifyTrustTest, TheStandInVerifiesOnlyFilesByPath) {
    Verification catalog;
    catalog.choice = 2;  // WTD_CHOICE_CATALOG
    EXPECT_EQ(Verify(SignedBy("trusted"), catalog), TRUST_E_SUBJECT_FORM_UNKNOWN);
}
#endif

}  // namespace
}  // namespace Varnex::WinApiTests
