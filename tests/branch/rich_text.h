// The visible text of a label's rich text, each forced line break and paragraph end as
// "\n"; no-break spaces stay U+00A0.
#pragma once

#include <QChar>
#include <QString>
#include <QTextDocument>
#include <string>

namespace Varnex::BranchTests {

inline std::string PlainText(const QString& html) {
    QTextDocument document;
    document.setHtml(html);
    // toPlainText would turn no-break spaces into plain ones; the raw text keeps them.
    return document.toRawText()
        .replace(QChar::LineSeparator, QChar('\n'))
        .replace(QChar::ParagraphSeparator, QChar('\n'))
        .toStdString();
}

}  // namespace Varnex::BranchTests
