#include "core/package_operations.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/log_capture.h"
#include "tests/support/package_double.h"

namespace Varnex::Core {
namespace {

using testing::ElementsAre;
using testing::ElementsAreArray;

struct Reported {
    std::string name;
    CoreStatus status;
    int percent;

    bool operator==(const Reported& other) const {
        return name == other.name && status == other.status && percent == other.percent;
    }
};

void PrintTo(const Reported& report, std::ostream* out) {
    *out << "{" << report.name << ", " << static_cast<int>(report.status) << ", " << report.percent
         << "}";
}

// One package of a group: what its operations give and how the configuration marks it.
struct PackageSetup {
    const char* name;
    CoreStatus detection;
    CoreStatus installing = CoreStatus::InstallFailed;
    CoreStatus configuring = CoreStatus::Ok;
    bool mandatory = false;
    bool hide = false;
    std::vector<int> progress = {};
};

class PackageOperationsTest : public testing::Test {
protected:
    // The group under test; the packages of an earlier group are forgotten.
    PackageList Group(const std::vector<PackageSetup>& setups) {
        doubles_.clear();
        PackageList group;
        for (const PackageSetup& setup : setups) {
            auto package = std::make_shared<TestSupport::PackageDouble>();
            package->SetGuiName(setup.name);
            package->detection = setup.detection;
            package->installing = setup.installing;
            package->configuring = setup.configuring;
            package->SetMandatoryDelivery(setup.mandatory);
            package->SetHide(setup.hide);
            package->progressSteps = setup.progress;
            doubles_.push_back(package);
            group.push_back(package);
        }
        return group;
    }

    StatusReport Recorder() {
        return [this](const std::string& name, CoreStatus status, int percent) {
            reports_.push_back({name, status, percent});
        };
    }

    // "name: call, call" for every package of the group that was called at all.
    std::vector<std::string> Calls() const {
        std::vector<std::string> calls;
        for (const auto& package : doubles_) {
            if (package->calls.empty()) continue;
            std::string line = package->GuiName() + ":";
            for (const std::string& call : package->calls) line += " " + call;
            calls.push_back(line);
        }
        return calls;
    }

    std::vector<Reported> reports_;

private:
    std::vector<std::shared_ptr<TestSupport::PackageDouble>> doubles_;
};

TEST_F(PackageOperationsTest, CheckingReportsEveryVisiblePackage) {
    using S = CoreStatus;
    const struct {
        const char* title;
        std::vector<PackageSetup> group;
        bool result;
        std::vector<Reported> reports;
        std::vector<std::string> calls;
    } cases[] = {
        {"empty group", {}, true, {}, {}},
        {"hidden and missing, visible and present",
         {{"hidden", S::NotInstalled, S::Ok, S::Ok, true, true}, {"present", S::Ok}},
         true,
         {{"present", S::Ok, 0}},
         {"present: Detection"}},
        {"only hidden ones", {{"hidden", S::NotInstalled, S::Ok, S::Ok, true, true}}, true, {}, {}},
        {"a missing one first does not stop the walk",
         {{"missing", S::NotInstalled},
          {"present", S::Ok},
          {"hidden", S::Ok, S::Ok, S::Ok, false, true}},
         false,
         {{"missing", S::NotInstalled, 0}, {"present", S::Ok, 0}},
         {"missing: Detection", "present: Detection"}},
        {"a missing one last",
         {{"present", S::Ok}, {"missing", S::NotInstalled}},
         false,
         {{"present", S::Ok, 0}, {"missing", S::NotInstalled, 0}},
         {"present: Detection", "missing: Detection"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        reports_.clear();
        TestSupport::LogCapture log;

        EXPECT_EQ(CheckingPackages("BCO", Group(c.group), Recorder()), c.result);
        EXPECT_THAT(reports_, ElementsAreArray(c.reports));
        EXPECT_THAT(Calls(), ElementsAreArray(c.calls));
        EXPECT_THAT(log.Lines(),
                    ElementsAre("TRACE CheckingPackages: BCO: start",
                                c.result ? "TRACE CheckingPackages: BCO: successful"
                                         : "TRACE CheckingPackages: BCO: unsuccessful"));
    }
}

TEST_F(PackageOperationsTest, InstallingReportsEachStepOfEachVisiblePackage) {
    using S = CoreStatus;
    const struct {
        const char* title;
        std::vector<PackageSetup> group;
        bool result;
        std::vector<Reported> reports;
        std::vector<std::string> calls;
    } cases[] = {
        {"optional package whose download fails",
         {{"plugin", S::NotInstalled, S::DownloadFailed, S::Ok, false, false, {0, 40, 100}},
          {"drivers", S::Ok}},
         true,
         {{"plugin", S::InProgress, 0},
          {"plugin", S::InProgress, 40},
          {"plugin", S::InProgress, 100},
          {"plugin", S::DownloadFailed, 0},
          {"drivers", S::AlreadyInstalled, 0}},
         {"plugin: Detection Installing", "drivers: Detection Configuring"}},
        {"optional package whose installer fails",
         {{"plugin", S::NotInstalled, S::InstallFailed, S::Ok, false, false, {100}}},
         true,
         {{"plugin", S::InProgress, 100}, {"plugin", S::InstallFailed, 0}},
         {"plugin: Detection Installing"}},
        {"mandatory package whose installer fails, the walk goes on",
         {{"csp", S::NotInstalled, S::InstallFailed, S::Ok, true},
          {"hidden", S::NotInstalled, S::InstallFailed, S::Ok, true, true},
          {"plugin", S::NotInstalled, S::Ok}},
         false,
         {{"csp", S::InstallFailed, 0}, {"plugin", S::Ok, 0}},
         {"csp: Detection Installing", "plugin: Detection Installing Configuring"}},
        {"present optional package whose configuration fails",
         {{"plugin", S::Ok, S::Ok, S::ConfigureFailed}},
         false,
         {{"plugin", S::ConfigureFailed, 0}},
         {"plugin: Detection Configuring"}},
        {"installer finds another version, configuration follows",
         {{"csp", S::NotInstalled, S::AlreadyInstalled, S::Ok, true}},
         true,
         {{"csp", S::AlreadyInstalled, 0}},
         {"csp: Detection Installing Configuring"}},
        {"installed optional package whose configuration fails",
         {{"plugin", S::NotInstalled, S::Ok, S::ConfigureFailed}},
         true,
         {{"plugin", S::Ok, 0}, {"plugin", S::ConfigureFailed, 0}},
         {"plugin: Detection Installing Configuring"}},
        {"installed mandatory package whose configuration fails",
         {{"csp", S::NotInstalled, S::AlreadyInstalled, S::ConfigureFailed, true}},
         false,
         {{"csp", S::AlreadyInstalled, 0}, {"csp", S::ConfigureFailed, 0}},
         {"csp: Detection Installing Configuring"}},
        {"only hidden ones",
         {{"hidden", S::NotInstalled, S::InstallFailed, S::Ok, true, true}},
         true,
         {},
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        reports_.clear();
        TestSupport::LogCapture log;

        EXPECT_EQ(InstallingAndConfiguringPackages("CryptoPro", Group(c.group), Recorder()),
                  c.result);
        EXPECT_THAT(reports_, ElementsAreArray(c.reports));
        EXPECT_THAT(Calls(), ElementsAreArray(c.calls));
        const std::string subject = "TRACE InstallingAndConfiguringPackages: CryptoPro: ";
        EXPECT_THAT(log.Lines(), ElementsAre(subject + "start",
                                             subject + (c.result ? "successful" : "unsuccessful")));
    }
}

TEST_F(PackageOperationsTest, EmptyReportIsSkipped) {
    using S = CoreStatus;
    const PackageList group = Group({{"plugin", S::NotInstalled, S::Ok, S::Ok, false, false, {50}},
                                     {"csp", S::Ok, S::Ok, S::ConfigureFailed}});
    EXPECT_FALSE(InstallingAndConfiguringPackages("BCO", group, nullptr));
    EXPECT_FALSE(CheckingPackages("BCO", group, nullptr));
    EXPECT_THAT(Calls(), ElementsAre("plugin: Detection Installing Configuring Detection",
                                     "csp: Detection Configuring Detection"));
}

}  // namespace
}  // namespace Varnex::Core
