#include "branch/description_text.h"

namespace Varnex::Branch {

QString DescriptionText(const char* lines) {
    return QStringLiteral("<html><head/><body><p style=\"line-height:24px;\">") +
           QString::fromUtf8(lines).replace(QChar('\n'), QStringLiteral("<br />")) +
           QStringLiteral("</p></body></html>");
}

}  // namespace Varnex::Branch
