// Downloaders that record what they were asked, installed through the Core's factories,
// and a fixture that points the Downloads folder at a temporary folder.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/app_context.h"
#include "core/vendor_downloader.h"
#include "core/direct_downloader.h"
#include "core/text.h"
#include "tests/support/log_capture.h"
#include "tests/support/scoped_maker.h"

namespace Varnex::TestSupport {

// What the doubles were asked, in order, with the percentages they passed on.
struct DownloadRecord {
    std::vector<std::string> calls;
    std::vector<int> progress;
    std::vector<Core::VendorDownloader::Request> requests;
};

// A transfer that succeeds writes the address itself as the file's body.
class DirectDownloaderDouble final : public Core::DirectDownloader {
public:
    using FailsFor = std::function<bool(const std::string& url)>;

    DirectDownloaderDouble(std::shared_ptr<DownloadRecord> record, FailsFor failsFor)
        : record_(std::move(record)), failsFor_(std::move(failsFor)) {}

    bool Download(const std::string& url, const std::filesystem::path& filePath,
                  const Core::Progress& progress) override {
        record_->calls.push_back("Download " + url + " " + Core::PathText(filePath));
        if (progress) progress(50);
        if (failsFor_(url)) return true;
        std::ofstream(filePath, std::ios::binary) << url;
        return false;
    }
    void Prepare(const std::string& url) override { record_->calls.push_back("Prepare " + url); }

private:
    std::shared_ptr<DownloadRecord> record_;
    FailsFor failsFor_;
};

class CryptoProDownloaderDouble final : public Core::VendorDownloader {
public:
    CryptoProDownloaderDouble(std::shared_ptr<DownloadRecord> record, int code)
        : record_(std::move(record)), code_(code) {}

    Result Download(const Request& request) override {
        record_->requests.push_back(request);
        if (request.progress) request.progress(70);
        Result result;
        result.code = code_;
        return result;
    }

private:
    std::shared_ptr<DownloadRecord> record_;
    int code_;
};

class DownloadTest : public testing::Test {
protected:
    void SetUp() override {
        Core::AppContext::Instance().downloadsFolder = Core::Utf8Path(folder_.Utf8());
    }
    void TearDown() override { Core::AppContext::Instance().downloadsFolder.clear(); }

    std::filesystem::path Downloads() const { return Core::Utf8Path(folder_.Utf8()); }
    // Log text of a path in the Downloads folder; the name is UTF-8, which a narrow path on
    // Windows would not take it for.
    std::string DownloadsText(const char* name) const {
        return Core::PathText(Downloads() / Core::Utf8Path(name));
    }

    void InstallDirectDownloader(bool fail) {
        InstallDirectDownloaderFailingFor([fail](const std::string&) { return fail; });
    }
    void InstallDirectDownloaderFailingFor(DirectDownloaderDouble::FailsFor failsFor) {
        directDownloader_.Install([record = record_, failsFor = std::move(failsFor)] {
            return std::make_unique<DirectDownloaderDouble>(record, failsFor);
        });
    }
    void InstallCryptoProDownloader(int code) {
        cryptoProDownloader_.Install([record = record_, code] {
            return std::make_unique<CryptoProDownloaderDouble>(record, code);
        });
    }
    Core::Progress Recorder() {
        // Not a shared owner: the record keeps the requests, which keep this callable.
        return [record = record_.get()](int percent) { record->progress.push_back(percent); };
    }

    std::shared_ptr<DownloadRecord> record_ = std::make_shared<DownloadRecord>();

private:
    TempFolder folder_;
    // No downloader until a test installs one; the earlier makers come back afterwards.
    ScopedMaker<Core::DirectDownloader> directDownloader_{nullptr};
    ScopedMaker<Core::VendorDownloader> cryptoProDownloader_{nullptr};
};

}  // namespace Varnex::TestSupport
