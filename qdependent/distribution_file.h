// The distribution as it arrives from the vendor: written beside its destination, which
// it replaces only once the whole answer has come, so that a download that fails leaves
// whatever file was there before.
#pragma once

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace Varnex::QDependent {

class DistributionFile {
public:
    explicit DistributionFile(std::filesystem::path destination);
    DistributionFile(const DistributionFile&) = delete;
    DistributionFile& operator=(const DistributionFile&) = delete;
    // What was written and never committed goes.
    ~DistributionFile();

    // Writes the bytes behind those that came before; the file is made at the first
    // bytes. After a failure further bytes are dropped.
    void Append(const char* data, std::size_t size);
    // No byte has come.
    bool Empty() const { return !received_; }
    // Puts what came in the destination's place, once bytes have come. Else the failure's
    // text ("unable open <path> for writing" and the like), and the destination stays as
    // it was.
    std::optional<std::string> Commit();

private:
    void Discard();

    std::filesystem::path destination_;
    std::filesystem::path part_;
    std::ofstream file_;
    bool received_ = false;
    bool made_ = false;  // the part file is there and ours
    std::optional<std::string> failure_;
};

}  // namespace Varnex::QDependent
