// Native only: where the simulated machine lives when nothing names its folder.
#include "winapi/src/machine/machine.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "tests/winapi/child_program.h"

namespace {

using Varnex::WinApi::Machine::ChooseRoot;

TEST(MachineFolder, ChosenFromTheSettingsInOrder) {
    using Variables = std::map<std::string, std::string>;
    const struct {
        const char* what;
        Variables variables;
        std::string accountHome;
        std::optional<std::string> root;
        bool databaseAsked;
    } cases[] = {
        {"VARNEX_MACHINE first",
         {{"VARNEX_MACHINE", "/m"}, {"XDG_DATA_HOME", "/d"}, {"HOME", "/h"}},
         "/a",
         "/m",
         false},
        {"then XDG_DATA_HOME",
         {{"XDG_DATA_HOME", "/d"}, {"HOME", "/h"}},
         "/a",
         "/d/varnex/machine",
         false},
        {"then HOME", {{"HOME", "/h"}}, "/a", "/h/.local/share/varnex/machine", false},
        {"then the password database", {}, "/a", "/a/.local/share/varnex/machine", true},
        {"empty values count as unset",
         {{"VARNEX_MACHINE", ""}, {"XDG_DATA_HOME", ""}, {"HOME", ""}},
         "/a",
         "/a/.local/share/varnex/machine",
         true},
        {"none at all: no folder, not /tmp", {}, "", std::nullopt, true},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.what);
        bool asked = false;
        const auto root = ChooseRoot(
            [&](const char* name) {
                const auto found = entry.variables.find(name);
                return found == entry.variables.end() ? nullptr : found->second.c_str();
            },
            [&] {
                asked = true;
                return entry.accountHome;
            });
        EXPECT_EQ(root ? std::optional<std::string>(root->string()) : std::nullopt, entry.root);
        EXPECT_EQ(asked, entry.databaseAsked);
    }
}

// A user id the password database does not know.
uid_t StrangerId() {
    uid_t id = 54321;
    while (::getpwuid(id)) ++id;
    return id;
}

// The test child, run as a user without a home and with no variable naming a folder:
// the calls that need the machine fail, and stderr says what to set.
TEST(MachineFolder, WithoutAnyTheMachineIsRefused) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "only root can start the child as a user the password database "
                        "does not know; ChosenFromTheSettingsInOrder covers the choice";
    }
    const uid_t stranger = StrangerId();
    std::string program = std::filesystem::path(Varnex::WinApiTests::ChildProgram()).string();
    std::string mode = "user";
    std::string path = "PATH=/usr/bin:/bin";
    char* const arguments[] = {program.data(), mode.data(), nullptr};
    char* const environment[] = {path.data(), nullptr};
    int output[2];
    ASSERT_EQ(::pipe(output), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(output[1], 1);
        ::dup2(output[1], 2);
        if (::setgid(stranger) != 0 || ::setuid(stranger) != 0 || ::chdir("/") != 0) ::_exit(126);
        ::execve(program.c_str(), arguments, environment);
        ::_exit(127);
    }
    ::close(output[1]);
    std::string said;
    char buffer[512];
    for (ssize_t count; (count = ::read(output[0], buffer, sizeof buffer)) > 0;) {
        said.append(buffer, static_cast<std::size_t>(count));
    }
    ::close(output[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_NE(said.find("set VARNEX_MACHINE or HOME"), std::string::npos) << said;
    EXPECT_NE(said.find("[user error 1317][appdata 0x80004005]"), std::string::npos) << said;
}

}  // namespace
