// What a screen that shows a failure offers: "Сохранить отчёт для службы поддержки",
// which has the connector save the report for support on the user's desktop, then the
// file's path and "Открыть папку", which shows its folder in Explorer; or why it could not.
#pragma once

#include <QString>
#include <QWidget>
#include <memory>

#include "qdependent/core_connector.h"

class QBoxLayout;
class QLabel;

namespace Varnex::Branch {

class Button;

class SupportReportLink : public QWidget {
    Q_OBJECT

public:
    SupportReportLink(std::shared_ptr<QDependent::CoreConnector> connector, QWidget* parent);

private:
    void OnSaveClicked();
    void OnSaved(const QString& path);
    void OnOpenFolderClicked();
    void OnFolderOpened(bool shown);

    std::shared_ptr<QDependent::CoreConnector> connector_;
    Button* saveButton_;
    Button* openFolderButton_;
    QLabel* resultLabel_;
    QString path_;
    // The connector answers every screen's requests: only the answers to this link's own
    // are this link's.
    bool saving_ = false;
    bool opening_ = false;
};

// Shows a screen's link at the end of `layout`, made there the first time: the screen's
// form has no place for it before a failure. Returns the link, null without a connector.
SupportReportLink* OfferSupportReport(SupportReportLink* link, QBoxLayout* layout,
                                      const std::shared_ptr<QDependent::CoreConnector>& connector);

}  // namespace Varnex::Branch
