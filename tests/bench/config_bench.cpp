// Reading a large config.json into the model, against Qt's JSON parse of the same text
// alone: what the model costs on top of the parse.
#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QJsonDocument>
#include <fstream>
#include <string>

#include "core/factory.h"
#include "core/text.h"
#include "platform/factories.h"
#include "qdependent/json.h"
#include "tests/bench/ratio_reporter.h"
#include "tests/support/log_capture.h"
#include "tests/support/package_double.h"

namespace {

constexpr int packageCount = 1000;
constexpr int browserCount = 100;

std::string Package(int i) {
    static const char* tags[] = {"CryptoProCSP", "CryptoProCadesPlugin", "TrustPlugin",
                                 "RutokenDrivers", "RutokenPlugin"};
    const std::string n = std::to_string(i);
    return R"({"packageTag": ")" + std::string(tags[i % 5]) + R"(", "displayName": "Пакет )" + n +
           R"(", "displayNameEn": "Package )" + n + R"(", "guiName": "", "version": "5.0.)" + n +
           R"(", "minimumRequiredVersion": "5.0", "mandatoryDelivery": true, "hide": false,
              "downloadType": "http request",
              "httpRequest": {"method": "POST", "url": "https://vendor.test/download"},
              "directUrl": "https://bank.test/plugin_downloads/setup)" +
           n + R"(.exe",
              "installerName": "setup)" +
           n + R"(.exe", "installerFlags": "/quiet /norestart",
              "existingCheckPath": "C:\\Program Files\\Vendor\\Product )" +
           n + R"(",
              "additionally": {"productName": "csp", "trustedSites": ["https://a.test", "https://b.test"],
                               "trustedDomains": ["a.test", "b.test"]}})";
}

std::string Browser(int i) {
    static const char* names[] = {"Yandex",         "Google Chrome", "Mozilla Firefox", "Opera",
                                  "Microsoft Edge", "Атом",          "Chrome"};
    return R"({"name": ")" + std::string(names[i % 7]) + R"(", "minimumRequiredVersion": "100.0.)" +
           std::to_string(i) + R"(", "directDownloadUrl": "https://browser.test/get",
              "mandatoryDelivery": true, "mainBrowser": false})";
}

std::string ConfigText() {
    std::string text = R"({"browserCheckUrl": "https://bank.test/check",
        "browserCheckSignUrl": "https://bank.test/sign", "manuallyConfigurationUrl": "https://bank.test/manual",
        "browserDownloadUrl": "https://bank.test/browser", "installationPackages": [)";
    for (int i = 0; i < packageCount; ++i) text += (i ? ",\n" : "") + Package(i);
    text += "],\n\"webBrowsers\": [";
    for (int i = 0; i < browserCount; ++i) text += (i ? ",\n" : "") + Browser(i);
    text +=
        R"(], "machineRootCertsToAdd": ["https://bank.test/root1.cer", "https://bank.test/root2.cer"]})";
    return text;
}

const std::filesystem::path& ConfigFile() {
    static Varnex::TestSupport::TempFolder folder;
    static const std::filesystem::path path = [] {
        const auto file = Varnex::Core::Utf8Path(folder.Utf8()) / "config.json";
        std::ofstream(file, std::ios::binary) << ConfigText();
        return file;
    }();
    return path;
}

void BM_CreateCfg(benchmark::State& state) {
    const auto& path = ConfigFile();
    for (auto _ : state) {
        auto cfg = Varnex::QDependent::Json::CreateCfg(path);
        if (!cfg || cfg->Packages().size() != packageCount) state.SkipWithError("not read");
        benchmark::DoNotOptimize(cfg);
    }
}
BENCHMARK(BM_CreateCfg)->Unit(benchmark::kMillisecond);

std::string FileText() {
    std::ifstream in(ConfigFile(), std::ios::binary | std::ios::ate);
    std::string text(static_cast<std::size_t>(in.tellg()), '\0');
    in.seekg(0);
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    return text;
}

QJsonDocument Parse(const std::string& text) {
    return QJsonDocument::fromJson(
        QByteArray::fromRawData(text.data(), static_cast<int>(text.size())));
}

void BM_FromJson(benchmark::State& state) {
    const std::string text = FileText();
    for (auto _ : state) {
        const QJsonDocument document = Parse(text);
        if (!document.isObject()) state.SkipWithError("not parsed");
        benchmark::DoNotOptimize(document);
    }
}
BENCHMARK(BM_FromJson)->Unit(benchmark::kMillisecond);

// The parse with the file's reading, which the model's reader cannot skip either.
void BM_ReadAndFromJson(benchmark::State& state) {
    for (auto _ : state) {
        const QJsonDocument document = Parse(FileText());
        if (!document.isObject()) state.SkipWithError("not parsed");
        benchmark::DoNotOptimize(document);
    }
}
BENCHMARK(BM_ReadAndFromJson)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    Varnex::Platform::InstallFactories();
    Varnex::Core::Factory<Varnex::Core::Package>::Install(
        [] { return std::make_unique<Varnex::TestSupport::PackageDouble>(); });
    Varnex::TestSupport::OpenTestLog();
    return Varnex::Bench::RunWithRatios(
        argc, argv, {{"BM_CreateCfg", "BM_FromJson"}, {"BM_CreateCfg", "BM_ReadAndFromJson"}});
}
