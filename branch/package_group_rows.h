// What the check and the configure screens share: the package groups' row names, and how
// long a result waits before it is shown, so that the loader is seen even when the result
// comes at once.
#pragma once

#include <QString>

namespace Varnex::Branch {

inline const QString CryptoProRow = QStringLiteral("КриптоПро");
inline const QString BcoRow = QStringLiteral("Инфотекс Интернет Траст");

constexpr int ResultDelayMs = 300;

}  // namespace Varnex::Branch
