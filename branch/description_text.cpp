#include "branch/description_text.h"

namespace Varnex::Branch {

QString DescriptionText(const QStringList& lines) {
    return QStringLiteral("<html><head/><body><p style=\"line-height:24px;\">") +
           lines.join(QStringLiteral("<br />")) + QStringLiteral("</p></body></html>");
}

}  // namespace Varnex::Branch
