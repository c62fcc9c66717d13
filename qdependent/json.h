// Reads the bank's config.json into the Core's configuration model. Every key is
// optional: a missing key or one of the wrong type gives its default.
#pragma once

#include <QJsonObject>
#include <QLatin1String>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/configuration.h"
#include "core/package.h"

namespace Varnex::QDependent::Json {

// Empty when the file cannot be opened or holds no JSON object.
std::unique_ptr<Core::Configuration> CreateCfg(const std::filesystem::path& path);

// One package entry. Empty when the platform supplies no package.
std::unique_ptr<Core::Package> CreatePkg(const QJsonObject& object);

// The member's text as UTF-8 when it is a string, else "".
std::string StringMember(const QJsonObject& object, QLatin1String key);
// The string elements of an array member, in order; others are skipped.
std::vector<std::string> StringListMember(const QJsonObject& object, QLatin1String key);
// StringListMember joined with single spaces.
std::string JoinedListMember(const QJsonObject& object, QLatin1String key);
// The member's value when it is a boolean, else false.
bool BoolMember(const QJsonObject& object, QLatin1String key);
// The member when it is an object, else an empty object.
QJsonObject ObjectMember(const QJsonObject& object, QLatin1String key);

}  // namespace Varnex::QDependent::Json
