// The exchange with the crypto provider's vendor: the registration form on the GUI
// thread, a multipart POST to the vendor's download service, three headers of the answer
// and its body, the distribution, written to the destination as it arrives.
#pragma once

#include <QList>
#include <QSslCertificate>
#include <QtGlobal>
#include <filesystem>
#include <optional>
#include <string>

#include "core/vendor_downloader.h"
#include "qdependent/crypto_pro_form.h"
#include "qdependent/distribution_file.h"

class QNetworkReply;

namespace Varnex::QDependent {

class CryptoProDownloader : public Core::VendorDownloader {
public:
    // The whole exchange. Blocks until the form is done and the reply has finished, so it
    // must not run on the GUI thread, which serves the form meanwhile. Stopping the worker
    // ends both waits.
    Result DownloadDistribution(const Request& request);

    // Shows a new form on the GUI thread and waits for what it delivers. Throws
    // std::future_error when the form is given up unanswered (the application stops).
    static CryptoProForm::User RequestUser();

    // The request and the answer as the log shows them, at TRACE.
    static void OnCryptoProRequest(const std::string& productName, const CryptoProForm::User& user);
    static void OnCryptoProResponse(QNetworkReply* reply);

    // Reads the finished reply's headers and puts its body, written beside `destination`
    // as it arrived, in the destination's place.
    Result OnCSPDownloaded(QNetworkReply* reply);

    // The percentage to report for `received` bytes of `total` (negative when the answer
    // gives no length: 10945024 bytes are assumed then); none when `total` is 0.
    static std::optional<int> DownloadPercent(qint64 received, qint64 total);

protected:
    // Roots to trust for the exchange besides the system's certificate authorities. With
    // none, Qt's own handling of the authorities is left as it is.
    virtual QList<QSslCertificate> TrustedRoots() const { return {}; }

    std::filesystem::path destination;

private:
    // Writes what has arrived of a distribution; drops what any other answer brings.
    void TakeArrived(QNetworkReply* reply);

    // The running exchange's body on its way to `destination`.
    std::optional<DistributionFile> file_;
};

}  // namespace Varnex::QDependent
