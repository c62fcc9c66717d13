// The configure-computer screen: the user chooses both package groups, the CryptoPro group
// or the BCO group, and the core installs and configures them, then installs the root
// certificates. While a group is at work, a line under its row follows the package being
// worked on. Each result is shown after the check screen's delay (ResultDelayMs). When
// the configuration leaves one group usable, the screen chooses it and starts by itself.
// A failure offers the report for support. A later visit takes a new screen.
#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>
#include <memory>

#include "core/core_status.h"
#include "qdependent/core_connector.h"

class QAbstractButton;

namespace Ui {
class ConfigureComputerScreen;
}

namespace Varnex::Branch {

class SupportReportLink;

class ConfigureComputerScreen : public QWidget {
    Q_OBJECT

public:
    explicit ConfigureComputerScreen(QWidget* parent = nullptr);
    ~ConfigureComputerScreen() override;

    // Connects the connector's results; starts at once when the configuration leaves only
    // one group usable. Called once, after the screen's signals are connected.
    void SetConnector(std::shared_ptr<QDependent::CoreConnector> connector);

signals:
    void ListOfSoftware();
    void ConfiguringStarted();
    void Configured(bool ok);

public slots:
    void OnCryptoProConfigured(bool ok);
    void OnBCOConfigured(bool ok);
    void OnRootCertsInstalled(bool ok);
    void OnStartConfigButtonClicked();
    void OnConfigManuallyButtonClicked();

private:
    void AddStatusRows();
    // Checks `box`, hides the choice and starts.
    void StartWith(QAbstractButton* box);
    // Freezes the choice on the checked box: the others are disabled.
    void FreezeChoice();
    void Run(const QString& row, void (QDependent::CoreConnector::*job)());
    void RunGroup(const QString& row, void (QDependent::CoreConnector::*job)());
    // A package report of the group at work, shown on the line under its row.
    void ShowPackage(const QString& name, Core::CoreStatus status, int percent);
    // The group of `row` has given its result: later reports are the next group's.
    void GroupDone(const QString& row);
    void ShowResult(const QString& row, bool ok);
    void Finish(bool ok);

    std::unique_ptr<Ui::ConfigureComputerScreen> ui_;
    std::shared_ptr<QDependent::CoreConnector> connector_;
    bool cryptoProConfigured_ = false;
    bool bcoConfigured_ = false;
    // The rows of the groups asked for whose results have not come yet, in the order their
    // jobs run: the reports that come are the first one's.
    QStringList groupsAtWork_;
    SupportReportLink* reportLink_ = nullptr;
};

}  // namespace Varnex::Branch
