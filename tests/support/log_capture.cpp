#include "tests/support/log_capture.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>

#include "core/app_context.h"
#include "core/log.h"
#include "core/text.h"

namespace fs = std::filesystem;

namespace Varnex::TestSupport {
namespace {

std::uintmax_t LogSize() {
    std::error_code error;
    const auto size = fs::file_size(Core::Log::FilePath(), error);
    return error ? 0 : size;
}

}  // namespace

LogCapture::LogCapture() : start_(LogSize()) {}

std::vector<std::string> LogCapture::Lines() const {
    std::ifstream in(Core::Log::FilePath(), std::ios::binary);
    in.seekg(static_cast<std::streamoff>(start_));
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // "[05 December 14:03:07:123 2022] [TRACE] message" -> "TRACE message"
        const auto stamp = line.find("] [");
        const auto level = stamp == std::string::npos ? stamp : line.find("] ", stamp + 3);
        if (line.rfind('[', 0) == 0 && level != std::string::npos) {
            line = line.substr(stamp + 3, level - stamp - 3) + " " + line.substr(level + 2);
        }
        lines.push_back(line);
    }
    return lines;
}

TempFolder::TempFolder() {
    static std::atomic<unsigned> counter{0};
    std::random_device random;
    const fs::path path = fs::temp_directory_path() / ("varnex-test-" + std::to_string(random()) +
                                                       "-" + std::to_string(++counter));
    fs::create_directories(path);
    utf8_ = path.u8string();
}

TempFolder::~TempFolder() {
    std::error_code ignored;
    fs::remove_all(Core::Utf8Path(utf8_), ignored);
}

void OpenTestLog() {
    static TempFolder dataFolder;
    Core::AppContext::Instance().dataFolder = Core::Utf8Path(dataFolder.Utf8());
    Core::Log::OpenFile();
}

}  // namespace Varnex::TestSupport
