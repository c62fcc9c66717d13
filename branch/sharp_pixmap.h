// A picture scaled to a size on the screen. Scaled to that size in pixels, it is blurred
// wherever Windows scales the screen (150 %, 200 %); made at the screen's density instead,
// it is as sharp as the screen.
#pragma once

#include <QPixmap>
#include <QSize>

namespace Varnex::Branch {

// `picture` scaled to `size` (in the screen's units) times `ratio`, ignoring the aspect
// ratio and smoothly, drawn back at `size`.
QPixmap SharpScaled(const QPixmap& picture, const QSize& size, qreal ratio);

}  // namespace Varnex::Branch
