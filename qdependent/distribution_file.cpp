#include "qdependent/distribution_file.h"

#include <system_error>
#include <utility>

#include "core/log.h"
#include "core/text.h"

namespace Varnex::QDependent {

DistributionFile::DistributionFile(std::filesystem::path destination)
    : destination_(std::move(destination)), part_(destination_) {
    part_ += ".part";
}

DistributionFile::~DistributionFile() { Discard(); }

void DistributionFile::Append(const char* data, std::size_t size) {
    if (size == 0 || failure_) return;
    if (!received_) {
        received_ = true;
        file_.open(part_, std::ios::binary | std::ios::trunc);
        if (!file_) {
            // "unable open": worded as log readers expect it.
            failure_ = "unable open " + Core::PathText(destination_) + " for writing";
            return;
        }
        made_ = true;
    }
    if (!file_.write(data, static_cast<std::streamsize>(size))) {
        failure_ = "unable write " + Core::PathText(destination_);
    }
}

std::optional<std::string> DistributionFile::Commit() {
    if (!failure_) {
        file_.close();
        if (file_.fail()) failure_ = "unable write " + Core::PathText(destination_);
    }
    if (!failure_) {
        std::error_code error;
        std::filesystem::rename(part_, destination_, error);
        if (!error) {
            made_ = false;
            return std::nullopt;
        }
        failure_ =
            "unable replace " + Core::PathText(destination_) + ": " + Core::Log::ErrorText(error);
    }
    Discard();
    return failure_;
}

void DistributionFile::Discard() {
    if (!made_) return;
    made_ = false;
    file_.close();
    std::error_code ignored;
    std::filesystem::remove(part_, ignored);
}

}  // namespace Varnex::QDependent
