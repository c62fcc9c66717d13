// What the check and the configure screens share about the two package groups: their rows'
// names, which group is usable, and how long a result waits before it is shown, so that
// the loader is seen even when the result comes at once.
#pragma once

#include <QString>

#include "core/package.h"

namespace Varnex::Branch {

inline const QString CryptoProRow = QStringLiteral("КриптоПро");
inline const QString BCORow = QStringLiteral("Инфотекс Интернет Траст");

constexpr int ResultDelayMs = 300;

// A group with no package, or with one the bank hides, has no row on the check screen and
// cannot be chosen on the configure screen.
bool IsUsableGroup(const Core::PackageList& packages);

}  // namespace Varnex::Branch
