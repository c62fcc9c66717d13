// The computer-check screen: it downloads the bank's configuration, which doubles as the
// internet test, then has the core check the CryptoPro and BCO package groups, showing
// each item as a status row, and reports one of three results. Every result is shown a
// moment after it arrives (ResultDelayMs), so that the loader stays visible. Without a
// connection it offers the report for support. A new check takes a new screen.
#pragma once

#include <QString>
#include <QWidget>
#include <memory>

#include "core/package.h"
#include "qdependent/core_connector.h"

namespace Ui {
class CheckPCScreen;
}

namespace Varnex::Branch {

class SupportReportLink;

class CheckPCScreen : public QWidget {
    Q_OBJECT

public:
    enum Status { NoConnection = 0, ProgramsMissing = 1, AllInstalled = 2 };
    Q_ENUM(Status)

    explicit CheckPCScreen(QWidget* parent = nullptr);
    ~CheckPCScreen() override;

    // Connects the connector's results, emits CheckingStarted and starts the download.
    // Called once, after CheckingStarted and Checked are connected.
    void SetConnector(std::shared_ptr<QDependent::CoreConnector> connector);

signals:
    void CheckingStarted();
    void Checked(Varnex::Branch::CheckPCScreen::Status status);

public slots:
    void OnCfgDownloaded();
    void OnCryptoProChecked(bool ok);
    void OnBCOChecked(bool ok);

private:
    // Adds the group's row, loading, when the group is usable; then runs the group's check
    // in any case.
    void CheckGroup(const QString& row, const Core::PackageList& packages,
                    void (QDependent::CoreConnector::*check)());
    void ShowConnection(bool connected);
    void ShowGroupResult(const QString& row, bool ok, bool& displayed);
    void Decide();

    std::unique_ptr<Ui::CheckPCScreen> ui_;
    std::shared_ptr<QDependent::CoreConnector> connector_;
    bool cryptoProOk_ = false;
    bool bcoOk_ = false;
    bool cryptoProDisplayed_ = false;
    bool bcoDisplayed_ = false;
    SupportReportLink* reportLink_ = nullptr;
};

}  // namespace Varnex::Branch
