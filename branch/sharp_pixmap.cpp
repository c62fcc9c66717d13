#include "branch/sharp_pixmap.h"

namespace Varnex::Branch {

QPixmap SharpScaled(const QPixmap& picture, const QSize& size, qreal ratio) {
    QPixmap scaled = picture.scaled(size * ratio, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    scaled.setDevicePixelRatio(ratio);
    return scaled;
}

}  // namespace Varnex::Branch
