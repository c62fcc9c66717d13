#include "branch/movie_label.h"

#include <QMovie>
#include <QPainter>
#include <QStyle>

namespace Varnex::Branch {

void MovieLabel::Play(const QString& file) {
    auto* animation = new QMovie(file, QByteArray(), this);
    animation->setScaledSize(size() * devicePixelRatioF());
    setMovie(animation);
    animation->start();
}

void MovieLabel::paintEvent(QPaintEvent* event) {
    const QMovie* animation = movie();
    QPixmap frame = animation ? animation->currentPixmap() : QPixmap();
    if (frame.isNull()) {
        QLabel::paintEvent(event);
        return;
    }
    const QRect area = contentsRect();
    // The frame's own density, as it was made for this label's size.
    frame.setDevicePixelRatio(static_cast<qreal>(frame.width()) / area.width());
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    style()->drawItemPixmap(&painter, area, static_cast<int>(alignment()), frame);
}

}  // namespace Varnex::Branch
