#include "platform/held_downloads.h"

#include <algorithm>

namespace Varnex::Platform {
namespace {

thread_local HeldDownloads* collector = nullptr;

}  // namespace

HeldDownloads::HeldDownloads() : outer_(collector) { collector = this; }

HeldDownloads::~HeldDownloads() { collector = outer_; }

void HeldDownloads::Offer(HeldFile file) {
    if (collector && file.IsHeld()) collector->files_.push_back(std::move(file));
}

HeldFile HeldDownloads::Take(const std::wstring& path) {
    const auto found = std::find_if(files_.begin(), files_.end(),
                                    [&](const HeldFile& file) { return file.Path() == path; });
    if (found == files_.end()) return {};
    HeldFile taken = std::move(*found);
    files_.erase(found);
    return taken;
}

}  // namespace Varnex::Platform
