#include "qdependent/json.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <algorithm>
#include <cstring>

#include "core/factory.h"
#include "core/log.h"
#include "core/text.h"
#include "core/text_file.h"

namespace Varnex::QDependent::Json {
namespace {

using Core::Log::LogLevel;
using Core::Log::Stage;

constexpr const char* cfgWhere = "Varnex::QDependent::Json::CreateCfg";

// config.json is small; a file above this is refused rather than read into memory.
constexpr std::uintmax_t SizeLimit = 16 * 1024 * 1024;

// QString::toStdString goes through a temporary QByteArray. The configuration's texts
// are mostly ASCII, which is copied straight across.
void AppendUtf8(const QString& text, std::string& out) {
    const QChar* begin = text.constData();
    const QChar* end = begin + text.size();
    if (std::any_of(begin, end, [](QChar c) { return c.unicode() >= 0x80; })) {
        out += text.toStdString();
        return;
    }
    const std::size_t start = out.size();
    out.resize(start + static_cast<std::size_t>(text.size()));
    std::transform(begin, end, out.begin() + static_cast<std::ptrdiff_t>(start),
                   [](QChar c) { return static_cast<char>(c.unicode()); });
}

std::string Utf8(const QString& text) {
    std::string out;
    AppendUtf8(text, out);
    return out;
}

void AddParameter(Core::Package::ParameterMap& parameters, const char* key, std::string value) {
    if (!value.empty()) parameters.emplace(key, std::move(value));
}

// The groups each tag belongs to.
void AddToGroups(const std::shared_ptr<Core::Package>& package, Core::PackageList& cryptoPro,
                 Core::PackageList& bco, Core::PackageList& rutoken) {
    switch (package->Kind()) {
        case Core::PackageKind::CryptoProCSP:
            cryptoPro.push_back(package);
            bco.push_back(package);
            break;
        case Core::PackageKind::CryptoProCadesPlugin:
            cryptoPro.push_back(package);
            break;
        case Core::PackageKind::TrustPlugin:
            bco.push_back(package);
            break;
        case Core::PackageKind::RutokenDrivers:
            cryptoPro.push_back(package);
            bco.push_back(package);
            rutoken.push_back(package);
            break;
        case Core::PackageKind::RutokenPlugin:
            rutoken.push_back(package);
            break;
        case Core::PackageKind::Unknown:
            break;
    }
}

void ReadPackages(const QJsonObject& root, Core::Configuration& configuration) {
    Core::PackageList all;
    Core::PackageList cryptoPro;
    Core::PackageList bco;
    Core::PackageList rutoken;
    const QJsonArray list = root.value(QLatin1String("installationPackages")).toArray();
    all.reserve(static_cast<std::size_t>(list.size()));
    for (const QJsonValue element : list) {
        if (!element.isObject()) continue;
        std::shared_ptr<Core::Package> package = CreatePkg(element.toObject());
        // Without a package there is nothing to group; the reason is already logged.
        if (!package) continue;
        AddToGroups(package, cryptoPro, bco, rutoken);
        all.push_back(std::move(package));
    }
    configuration.SetPackages(std::move(all));
    configuration.SetCryptoProPackages(std::move(cryptoPro));
    configuration.SetBcoPackages(std::move(bco));
    configuration.SetRutokenPackages(std::move(rutoken));
}

void ReadBrowsers(const QJsonObject& root, Core::Configuration& configuration) {
    std::vector<Core::WebBrowserEntry> browsers;
    const QJsonArray list = root.value(QLatin1String("webBrowsers")).toArray();
    browsers.reserve(static_cast<std::size_t>(list.size()));
    for (const QJsonValue element : list) {
        if (!element.isObject()) continue;
        const QJsonObject object = element.toObject();
        Core::WebBrowserEntry entry;
        entry.name = StringMember(object, QLatin1String("name"));
        entry.type = Core::WebBrowser::KindFromName(entry.name);
        if (entry.type == Core::WebBrowser::Type::None) continue;
        entry.minimumRequiredVersion =
            StringMember(object, QLatin1String("minimumRequiredVersion"));
        entry.directDownloadUrl = StringMember(object, QLatin1String("directDownloadUrl"));
        entry.mandatoryDelivery = BoolMember(object, QLatin1String("mandatoryDelivery"));
        entry.mainBrowser = BoolMember(object, QLatin1String("mainBrowser"));
        if (object.contains(QLatin1String("installPackage"))) {
            entry.installPackage = CreatePkg(ObjectMember(object, QLatin1String("installPackage")));
        }
        browsers.push_back(std::move(entry));
    }
    configuration.SetWebBrowsers(std::move(browsers));
}

}  // namespace

std::string StringMember(const QJsonObject& object, QLatin1String key) {
    // A value of any other type reads as an empty text.
    return Utf8(object.value(key).toString());
}

std::vector<std::string> StringListMember(const QJsonObject& object, QLatin1String key) {
    std::vector<std::string> texts;
    for (const QJsonValue element : object.value(key).toArray()) {
        if (element.isString()) texts.push_back(Utf8(element.toString()));
    }
    return texts;
}

std::string JoinedListMember(const QJsonObject& object, QLatin1String key) {
    const std::vector<std::string> texts = StringListMember(object, key);
    std::string joined;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (i > 0) joined += ' ';
        joined += texts[i];
    }
    return joined;
}

bool BoolMember(const QJsonObject& object, QLatin1String key) {
    // A value of any other type reads as false.
    return object.value(key).toBool();
}

QJsonObject ObjectMember(const QJsonObject& object, QLatin1String key) {
    return object.value(key).toObject();
}

std::unique_ptr<Core::Configuration> CreateCfg(const std::filesystem::path& path) {
    // The path as given, backslashes kept.
    const std::string quotedPath = Core::Quoted(Core::LogSafe(path.u8string()));
    const std::string subject = std::string(cfgWhere) + ": " + quotedPath;
    Core::Log::WriteStage(subject, Stage::Start);

    std::string text;
    const Core::TextFileRead read = Core::ReadTextFile(path, SizeLimit, text);
    if (read != Core::TextFileRead::Read) {
        const std::string reason = read == Core::TextFileRead::TooLarge
                                       ? ": larger than " + std::to_string(SizeLimit) + " bytes: "
                                       : ": unable to open ";
        Core::Log::Write(cfgWhere + reason + quotedPath, LogLevel::Error);
        Core::Log::WriteStage(subject, Stage::Unsuccessful);
        return nullptr;
    }
    // The text ends at its first zero byte.
    text.resize(std::strlen(text.c_str()));
    const QJsonDocument document = QJsonDocument::fromJson(
        QByteArray::fromRawData(text.data(), static_cast<int>(text.size())));
    if (!document.isObject()) {
        Core::Log::Write(std::string(cfgWhere) + ": bad json content in " + quotedPath,
                         LogLevel::Error);
        Core::Log::WriteStage(subject, Stage::Unsuccessful);
        return nullptr;
    }

    const QJsonObject root = document.object();
    auto configuration = std::make_unique<Core::Configuration>();
    configuration->SetBrowserCheckUrl(StringMember(root, QLatin1String("browserCheckUrl")));
    configuration->SetBrowserDownloadUrl(StringMember(root, QLatin1String("browserDownloadUrl")));
    configuration->SetBrowserCheckSignUrl(StringMember(root, QLatin1String("browserCheckSignUrl")));
    configuration->SetManuallyConfigurationUrl(
        StringMember(root, QLatin1String("manuallyConfigurationUrl")));
    ReadPackages(root, *configuration);
    ReadBrowsers(root, *configuration);
    configuration->SetMachineRootCertsToAdd(
        StringListMember(root, QLatin1String("machineRootCertsToAdd")));

    Core::Log::WriteStage(subject, Stage::Successful);
    return configuration;
}

std::unique_ptr<Core::Package> CreatePkg(const QJsonObject& object) {
    std::unique_ptr<Core::Package> package = Core::Factory<Core::Package>::Make();
    if (!package) {
        Core::Log::WriteFailed("Varnex::QDependent::Json::CreatePkg", "no realization of Package");
        return nullptr;
    }
    package->SetMandatoryDelivery(BoolMember(object, QLatin1String("mandatoryDelivery")));
    package->SetHide(BoolMember(object, QLatin1String("hide")));
    package->SetPackageTag(StringMember(object, QLatin1String("packageTag")));
    package->SetDisplayName(StringMember(object, QLatin1String("displayName")));
    package->SetDisplayNameEn(StringMember(object, QLatin1String("displayNameEn")));
    std::string guiName = StringMember(object, QLatin1String("guiName"));
    if (guiName.empty()) {
        guiName =
            package->DisplayName().empty() ? package->DisplayNameEn() : package->DisplayName();
    }
    package->SetGuiName(std::move(guiName));
    package->SetVersion(StringMember(object, QLatin1String("version")));
    package->SetMinimumRequiredVersion(
        StringMember(object, QLatin1String("minimumRequiredVersion")));

    Core::Package::ParameterMap parameters;
    if (StringMember(object, QLatin1String("downloadType")) == "http request") {
        const QJsonObject request = ObjectMember(object, QLatin1String("httpRequest"));
        parameters.emplace("httpMethod", StringMember(request, QLatin1String("method")));
        parameters.emplace("httpUrl", StringMember(request, QLatin1String("url")));
    }

    package->SetDirectUrl(StringMember(object, QLatin1String("directUrl")));
    package->SetInstallerName(StringMember(object, QLatin1String("installerName")));
    package->SetInstallerFlags(StringMember(object, QLatin1String("installerFlags")));
    package->SetExistingCheckPath(
        Core::Utf8Path(StringMember(object, QLatin1String("existingCheckPath"))));

    const QJsonObject additionally = ObjectMember(object, QLatin1String("additionally"));
    AddParameter(parameters, "productName",
                 StringMember(additionally, QLatin1String("productName")));
    AddParameter(parameters, "trustedSites",
                 JoinedListMember(additionally, QLatin1String("trustedSites")));
    AddParameter(parameters, "trustedDomains",
                 JoinedListMember(additionally, QLatin1String("trustedDomains")));
    package->SetParameters(std::move(parameters));
    return package;
}

}  // namespace Varnex::QDependent::Json
