// Which entries of a process snapshot hold the wait for an installer. Windows reuses
// process ids and keeps an ended parent's id in its children's entries, so a process much
// older than the installer may name the installer's id as its parent's: such a process
// cannot be made on demand, so the rule is checked on its own, then with the creation
// times of real processes.
#include "platform/installer_wait.h"

#include <gtest/gtest.h>

#include "tests/winapi/child_program.h"

namespace Varnex::Platform {
namespace {

constexpr DWORD InstallerId = 1200;
constexpr std::uint64_t Created = 133500000000000000;  // early 2024

TEST(InstallerWait, HeldByTheInstallerAndTheProcessesCreatedAfterIt) {
    const struct {
        const char* name;
        DWORD processId;
        DWORD parentId;
        CreationTime installerCreated;
        CreationTime entryCreated;
        bool holds;
    } cases[] = {
        {"the installer", InstallerId, 4, Created, std::nullopt, true},
        {"the installer, its creation unknown", InstallerId, 4, std::nullopt, std::nullopt, true},
        {"a child created after it", 1300, InstallerId, Created, Created + 1, true},
        {"a child created at its clock tick", 1300, InstallerId, Created, Created, true},
        {"an older process whose parent had the installer's id", 1300, InstallerId, Created,
         Created - 1, false},
        {"a child whose creation cannot be read", 1300, InstallerId, Created, std::nullopt, false},
        {"a child of an installer whose creation is unknown", 1300, InstallerId, std::nullopt,
         Created + 1, false},
        {"another process's child", 1300, InstallerId + 4, Created, Created + 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int asked = 0;
        const bool holds =
            HoldsTheWait({InstallerId, c.installerCreated}, c.processId, c.parentId, [&] {
                ++asked;
                return c.entryCreated;
            });
        EXPECT_EQ(holds, c.holds);
        // Only an entry that names the installer as its parent is opened to be asked.
        EXPECT_LE(asked, c.processId != InstallerId && c.parentId == InstallerId ? 1 : 0);
    }
}

StartedProcess StartChild() {
    StartedProcess started;
    const std::error_code error =
        Launch({WinApiTests::ChildProgram(), CommandLine(L"child").Add(L"exit")}, started);
    EXPECT_FALSE(error) << error.message();
    return started;
}

// Creation times advance with the system clock's tick (10 ms on Linux, up to 15.6 ms on
// Windows): processes started this far apart cannot share one.
constexpr DWORD TicksApart = 50;

TEST(InstallerWait, AProcessCreatedBeforeTheInstallerIsNotItsChild) {
    const StartedProcess older = StartChild();
    Sleep(TicksApart);
    const StartedProcess installer = StartChild();
    Sleep(TicksApart);
    const StartedProcess newer = StartChild();
    // The processes may have ended: their handles, held, keep them and their ids.
    for (const StartedProcess* started : {&older, &installer, &newer}) {
        ASSERT_EQ(WaitForSingleObject(started->process.Get(), INFINITE), WAIT_OBJECT_0);
    }

    const WatchedInstaller watched = Watch(installer);
    EXPECT_EQ(watched.id, installer.id);
    ASSERT_TRUE(watched.created);
    const auto createdAt = [](DWORD id) { return [id] { return CreationTimeOf(id); }; };
    EXPECT_FALSE(HoldsTheWait(watched, older.id, installer.id, createdAt(older.id)));
    EXPECT_TRUE(HoldsTheWait(watched, newer.id, installer.id, createdAt(newer.id)));
}

}  // namespace
}  // namespace Varnex::Platform
