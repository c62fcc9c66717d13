#include "branch/support_report_link.h"

#include <QBoxLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <utility>

#include "branch/button.h"
#include "branch/reading_order.h"

namespace Varnex::Branch {
namespace {

using QDependent::CoreConnector;

const QString ResultStyle =
    QStringLiteral("font-size: 13px; font-weight: 400; line-height: 16px; color: #7A7E89;");

Button* LinkButton(const char* name, const QString& text, const QString& description,
                   QWidget* parent) {
    auto* button = new Button(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->SetStyle(Button::TextLink);
    button->setText(text);
    button->setAccessibleDescription(description);
    button->setFixedHeight(20);
    return button;
}

}  // namespace

SupportReportLink::SupportReportLink(std::shared_ptr<CoreConnector> connector, QWidget* parent)
    : QWidget(parent),
      connector_(std::move(connector)),
      saveButton_(LinkButton("saveReportButton",
                             QStringLiteral("Сохранить отчёт для службы поддержки"),
                             QStringLiteral("Сохраняет на рабочий стол файл со сведениями "
                                            "о работе помощника для службы поддержки банка"),
                             this)),
      openFolderButton_(LinkButton("openReportFolderButton", QStringLiteral("Открыть папку"),
                                   QStringLiteral("Показывает папку с сохранённым отчётом"), this)),
      resultLabel_(new QLabel(this)) {
    setObjectName(QStringLiteral("supportReportLink"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    auto* links = new QHBoxLayout;
    links->setContentsMargins(0, 0, 0, 0);
    links->setSpacing(16);
    links->addWidget(saveButton_, 0, Qt::AlignLeft);
    links->addWidget(openFolderButton_, 0, Qt::AlignLeft);
    links->addStretch(1);
    layout->addLayout(links);
    resultLabel_->setObjectName(QStringLiteral("reportResultLabel"));
    resultLabel_->setStyleSheet(ResultStyle);
    resultLabel_->setWordWrap(true);
    // The path may be wanted elsewhere, in a message to the bank for example.
    resultLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(resultLabel_);
    openFolderButton_->hide();
    resultLabel_->hide();

    connect(saveButton_, &QPushButton::clicked, this, &SupportReportLink::OnSaveClicked);
    connect(openFolderButton_, &QPushButton::clicked, this,
            &SupportReportLink::OnOpenFolderClicked);
    connect(connector_.get(), &CoreConnector::SupportReportSaved, this,
            &SupportReportLink::OnSaved);
    connect(connector_.get(), &CoreConnector::FolderOpened, this,
            &SupportReportLink::OnFolderOpened);
}

void SupportReportLink::OnSaveClicked() {
    if (saving_) return;
    saving_ = true;
    saveButton_->setEnabled(false);
    connector_->SaveSupportReport();
}

void SupportReportLink::OnSaved(const QString& path) {
    if (!saving_) return;
    saving_ = false;
    saveButton_->setEnabled(true);
    path_ = path;
    openFolderButton_->setVisible(!path.isEmpty());
    resultLabel_->setText(path.isEmpty()
                              ? QStringLiteral("Не удалось сохранить отчёт на рабочий стол")
                              : QStringLiteral("Отчёт сохранён: ") + path);
    resultLabel_->show();
}

void SupportReportLink::OnOpenFolderClicked() {
    if (opening_ || path_.isEmpty()) return;
    opening_ = true;
    connector_->OpenFolderOf(path_);
}

void SupportReportLink::OnFolderOpened(bool shown) {
    if (!opening_) return;
    opening_ = false;
    if (!shown) {
        resultLabel_->setText(QStringLiteral("Отчёт сохранён: ") + path_ +
                              QStringLiteral("\nНе удалось открыть папку"));
    }
}

SupportReportLink* OfferSupportReport(SupportReportLink* link, QBoxLayout* layout,
                                      const std::shared_ptr<CoreConnector>& connector) {
    if (!link) {
        if (!connector) return nullptr;
        link = new SupportReportLink(connector, layout->parentWidget());
        // The whole width, which the path may need.
        layout->addWidget(link, 0, Qt::AlignTop);
        FocusInReadingOrder(link->window());
    }
    link->show();
    return link;
}

}  // namespace Varnex::Branch
