#include "branch/status_widget.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMovie>
#include <QPixmap>

#include "branch/movie_label.h"

namespace Varnex::Branch {
namespace {

constexpr int IconSize = 16;

QString IconMeaning(int state) {
    switch (state) {
        case StatusWidget::Checking:
            return QStringLiteral("Выполняется");
        case StatusWidget::Ready:
            return QStringLiteral("Готово");
        case StatusWidget::NotReady:
            return QStringLiteral("Не готово");
        default:
            return {};
    }
}

}  // namespace

StatusWidget::StatusWidget(const QString& name, QWidget* parent)
    : QWidget(parent),
      layout_(new QHBoxLayout(this)),
      iconLabel_(new MovieLabel(this)),
      textLabel_(new QLabel(this)),
      idlePrefix_(QStringLiteral("Готовность к работе с ")),
      name_(name),
      checkingPrefix_(QStringLiteral("Проверяем готовность к работе с ")),
      readyPrefix_(QStringLiteral("Компьютер готов к работе с ")),
      notReadyPrefix_(QStringLiteral("Компьютер не готов к работе с ")) {
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(12);
    iconLabel_->setFixedSize(IconSize, IconSize);
    // The marks are drawn at the label's size whatever the size of their files.
    iconLabel_->setScaledContents(true);
    textLabel_->setStyleSheet(
        QStringLiteral("font-size: 16px; font-weight: 400; line-height: 20px; color: #22242B;"));
    layout_->addWidget(iconLabel_, 0, Qt::AlignLeft);
    layout_->addWidget(textLabel_, 1, Qt::AlignLeft);
    SetStatus(Idle);
}

void StatusWidget::SetStatus(int state) {
    const QString* prefix = PrefixOf(state);
    if (!prefix) return;
    // A loader that is no longer shown would go on animating unseen.
    QMovie* previousLoader = iconLabel_->movie();
    switch (state) {
        case Idle:
            iconLabel_->clear();
            break;
        case Checking:
            ShowLoader();
            break;
        case Ready:
            ShowMark(QStringLiteral(":/branch/icons/success.png"));
            break;
        case NotReady:
            ShowMark(QStringLiteral(":/branch/icons/failed.png"));
            break;
    }
    delete previousLoader;
    textLabel_->setText(*prefix + name_);
    textLabel_->setEnabled(state != Idle);
    // The icon says what the text may not: for those who hear it rather than see it.
    iconLabel_->setAccessibleName(IconMeaning(state));
}

void StatusWidget::SetText(int state, const QString& text) {
    if (QString* prefix = PrefixOf(state)) *prefix = text;
}

QString* StatusWidget::PrefixOf(int state) {
    switch (state) {
        case Idle:
            return &idlePrefix_;
        case Checking:
            return &checkingPrefix_;
        case Ready:
            return &readyPrefix_;
        case NotReady:
            return &notReadyPrefix_;
        default:
            return nullptr;
    }
}

void StatusWidget::ShowLoader() { iconLabel_->Play(QStringLiteral(":/branch/gifs/loader.gif")); }

void StatusWidget::ShowMark(const QString& path) { iconLabel_->setPixmap(QPixmap(path)); }

}  // namespace Varnex::Branch
