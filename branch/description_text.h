// The descriptions of the check and configure screens: one rich-text paragraph with a line
// height of 24px.
#pragma once

#include <QString>
#include <QStringList>

namespace Varnex::Branch {

// The paragraph of `lines`, joined by forced line breaks; an empty line stays one.
QString DescriptionText(const QStringList& lines);

}  // namespace Varnex::Branch
