#include "qdependent/crypto_pro_downloader.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSslConfiguration>
#include <QUrl>
#include <algorithm>
#include <array>
#include <cmath>
#include <future>
#include <memory>
#include <string_view>
#include <utility>

#include "core/app_context.h"
#include "core/log.h"
#include "core/settings.h"
#include "core/text.h"
#include "core/worker.h"
#include "qdependent/vendor_headers.h"

namespace Varnex::QDependent {
namespace {

using User = CryptoProForm::User;

constexpr const char* Tag = "OnCSPDownloaded";
constexpr const char* Boundary = "------WebKitFormBoundary7MA4YWxkTrZu0gW";
// What progress assumes when the answer does not say how long it is.
constexpr qint64 AssumedLength = 10945024;
// The most of the answer taken from the reply at a time.
constexpr qint64 ChunkSize = 64 * 1024;

// The four parts of the form, in the order the vendor expects them.
std::array<std::pair<const char*, std::string_view>, 4> FormParts(const std::string& productName,
                                                                  const User& user) {
    return {{{"product", productName},
             {"username", user.fullName},
             {"company", user.company},
             {"email", user.email}}};
}

bool Complete(const User& user) {
    return !user.fullName.empty() && !user.company.empty() && !user.email.empty();
}

// Ends the wait for the form when the worker stops: the form may never be answered then.
// It may run just as the form delivers; whichever comes second finds the promise kept.
void GiveUp(const std::weak_ptr<std::promise<User>>& weakPromise) {
    const auto promise = weakPromise.lock();
    if (!promise) return;
    try {
        promise->set_exception(
            std::make_exception_ptr(std::future_error(std::future_errc::broken_promise)));
    } catch (const std::future_error&) {
    }
}

// Qt counts an answer of 3xx as no error, and does not follow it: its page is no
// distribution.
bool IsSuccessStatus(int status) { return status >= 200 && status <= 299; }

int HttpStatus(const QNetworkReply* reply) {
    return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

// Ends the wait for an answer that may never come when the worker stops: the reply is
// aborted, which finishes it as a network error. The release runs on the thread that stops
// the worker, so the abort is queued to `loop`, on the reply's thread, and looks at the
// reply only there. `loop` and `reply` outlive the registration; an abort still queued
// when the loop goes is dropped with it.
std::unique_ptr<Core::Worker::ReleaseRegistration> AbortOnStop(
    QEventLoop& loop, const QPointer<QNetworkReply>& reply) {
    return Core::AppContext::Instance().worker()->ReleaseOnStop([&loop, &reply] {
        QMetaObject::invokeMethod(
            &loop,
            [&reply] {
                if (reply && !reply->isFinished()) reply->abort();
            },
            Qt::QueuedConnection);
    });
}

}  // namespace

CryptoProForm::User CryptoProDownloader::RequestUser() {
    auto promise = std::make_shared<std::promise<User>>();
    std::future<User> future = promise->get_future();
    const auto release = Core::AppContext::Instance().worker()->ReleaseOnStop(
        [weakPromise = std::weak_ptr<std::promise<User>>(promise)] { GiveUp(weakPromise); });

    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [promise] {
            auto* form = new CryptoProForm;
            // A window of its own beside the wizard's, yet it must not keep the program
            // running once the wizard's window is closed: the program's end gives it up
            // as the user would, by closing it.
            form->setAttribute(Qt::WA_QuitOnClose, false);
            QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, form,
                             &QWidget::close);
            QObject::connect(
                form, &CryptoProForm::UserEntered, form,
                [promise, form](const User& user) {
                    try {
                        promise->set_value(user);
                    } catch (const std::future_error&) {
                        // Given up already: nobody waits for this answer.
                    }
                    form->deleteLater();
                },
                Qt::DirectConnection);
            form->show();
        },
        Qt::QueuedConnection);
    // From here only the posted task and the form keep the promise: a task discarded unrun
    // breaks it, and the wait ends.
    promise.reset();
    return future.get();
}

CryptoProDownloader::Result CryptoProDownloader::DownloadDistribution(const Request& request) {
    QNetworkAccessManager manager;
    auto body = std::make_unique<QHttpMultiPart>(QHttpMultiPart::FormDataType);

    User user;
    try {
        user = RequestUser();
    } catch (const std::future_error&) {
        Core::Log::WriteFailed(Tag, "the registration form was given up unanswered");
        return {};
    }
    if (!Complete(user)) return {};

    for (const auto& [name, text] : FormParts(request.productName, user)) {
        QHttpPart part;
        part.setHeader(QNetworkRequest::ContentDispositionHeader,
                       QStringLiteral("form-data; name=\"%1\"").arg(QLatin1String(name)));
        part.setBody(QByteArray(text.data(), static_cast<int>(text.size())));
        body->append(part);
    }
    OnCryptoProRequest(request.productName, user);

    QNetworkRequest post(QUrl(QString::fromStdString(request.httpUrl), QUrl::TolerantMode));
    const QList<QSslCertificate> roots = TrustedRoots();
    if (!roots.isEmpty()) {
        QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
        ssl.setCaCertificates(QSslConfiguration::systemCaCertificates() + roots);
        post.setSslConfiguration(ssl);
    }
    QNetworkReply* reply = manager.post(post, body.get());
    destination = request.destination;
    file_.emplace(destination);

    const QPointer<QNetworkReply> guardedReply(reply);
    Result result;
    QEventLoop loop;
    QObject::connect(
        reply, &QNetworkReply::readyRead, reply, [this, reply] { TakeArrived(reply); },
        Qt::DirectConnection);
    QObject::connect(
        reply, &QNetworkReply::finished, reply,
        [&] {
            result = OnCSPDownloaded(reply);
            loop.quit();
        },
        Qt::DirectConnection);
    if (request.progress) {
        QObject::connect(
            reply, &QNetworkReply::downloadProgress, reply,
            [&request](qint64 received, qint64 total) {
                if (const auto percent = DownloadPercent(received, total))
                    request.progress(*percent);
            },
            Qt::DirectConnection);
    }
    body.release()->setParent(reply);
    const auto abortOnStop = AbortOnStop(loop, guardedReply);
    loop.exec();
    // Whatever a failure left beside the destination goes.
    file_.reset();
    return result;
}

std::optional<int> CryptoProDownloader::DownloadPercent(qint64 received, qint64 total) {
    if (total == 0) return std::nullopt;
    if (total < 0) total = AssumedLength;
    // std::round takes halves away from zero.
    const double percent = std::round(static_cast<double>(received) / (total / 100.0));
    return static_cast<int>(std::min(100.0, percent));
}

void CryptoProDownloader::OnCryptoProRequest(const std::string& productName, const User& user) {
    std::string entry =
        "OnCryptoProRequest:\n"
        "POST /products/downloads/log HTTP/1.1\n"
        "Host: " +
        Core::Settings::VendorServiceHost() +
        "\n"
        "Content-Type: multipart/form-data; \n"
        "boundary=----WebKitFormBoundary7MA4YWxkTrZu0gW\n"
        "\n";
    for (const auto& [name, text] : FormParts(productName, user)) {
        entry += std::string(Boundary) + "\nContent-Disposition: form-data; name=\"" + name +
                 "\"\n\n" + Core::LogSafe(text) + "\n";
    }
    entry += std::string(Boundary) + "--\n";
    Core::Log::Write(entry, Core::Log::LogLevel::Trace);
}

void CryptoProDownloader::OnCryptoProResponse(QNetworkReply* reply) {
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    std::string entry = "OnCryptoProResponse:\nHttpCode: ";
    entry += status.isValid() ? std::to_string(status.toInt()) : "unable";
    for (const auto& [name, value] : reply->rawHeaderPairs()) {
        entry +=
            "\n" + Core::LogSafe(name.toStdString()) + ": " + Core::LogSafe(value.toStdString());
    }
    Core::Log::Write(entry, Core::Log::LogLevel::Trace);
}

CryptoProDownloader::Result CryptoProDownloader::OnCSPDownloaded(QNetworkReply* reply) {
    reply->deleteLater();
    if (reply->error() != QNetworkReply::NoError) {
        const std::string detail = "QNetworkReply error: " + std::to_string(reply->error());
        Core::Log::WriteFailed(Tag, detail.c_str());
        return {};
    }
    OnCryptoProResponse(reply);
    const int status = HttpStatus(reply);
    if (!IsSuccessStatus(status)) {
        const std::string detail = "HTTP status " + std::to_string(status);
        Core::Log::WriteFailed(Tag, detail.c_str());
        return {};
    }

    Result result;
    ReadVendorHeaders(reply->rawHeaderPairs(), result);

    TakeArrived(reply);
    if (file_->Empty()) {
        Core::Log::WriteFailed(Tag, "reply body size is 0");
        return result;
    }
    if (const auto failure = file_->Commit()) {
        Core::Log::WriteFailed(Tag, failure->c_str());
        return result;
    }
    result.code = 0;
    return result;
}

void CryptoProDownloader::TakeArrived(QNetworkReply* reply) {
    const bool distribution =
        reply->error() == QNetworkReply::NoError && IsSuccessStatus(HttpStatus(reply));
    while (reply->bytesAvailable() > 0) {
        const QByteArray chunk = reply->read(ChunkSize);
        if (chunk.isEmpty()) break;
        if (distribution) file_->Append(chunk.constData(), static_cast<std::size_t>(chunk.size()));
    }
}

}  // namespace Varnex::QDependent
