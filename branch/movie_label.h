// A label whose animation is drawn at the screen's density. QLabel draws a movie's frames
// pixel for pixel, which on a screen scaled to 150 or 200 % blurs them; here each frame is
// made at the label's size times the density and drawn back at the label's size.
#pragma once

#include <QLabel>

namespace Varnex::Branch {

class MovieLabel : public QLabel {
public:
    using QLabel::QLabel;

    // Plays `file` (a GIF resource) at the label's size: a new animation, owned by the
    // label, in place of the one before.
    void Play(const QString& file);

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace Varnex::Branch
