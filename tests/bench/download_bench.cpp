// Downloading a 256 MiB file from the tests' local server through DownloadFile, against
// the curl command fetching the same file from the same server to the same disk, in one
// run: the throughput of each and their ratio, and the peak resident memory of each (ours
// after a 64 MiB and after a 256 MiB download, which must not differ by the file's size).
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "core/app_context.h"
#include "core/direct_downloader.h"
#include "platform/factories.h"
#include "tests/support/log_capture.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr std::uintmax_t MiB = 1024 * 1024;
constexpr int Runs = 5;

// Peak resident memory of a process (of this one since the last reset), in KiB.
long PeakKib(const std::string& process = "self") {
    std::ifstream status("/proc/" + process + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
    }
    return -1;
}

void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

void MakeFile(const fs::path& path, std::uintmax_t size) {
    std::ofstream out(path, std::ios::binary);
    std::string block(MiB, '\0');
    for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>(i * 31 + 7);
    for (std::uintmax_t written = 0; written < size; written += block.size()) out << block;
}

// Seconds for the program's download of the URL into the Downloads folder.
double Ours(const std::string& url, const std::string& name) {
    const auto start = Clock::now();
    const fs::path path = Varnex::Core::DirectDownloader::DownloadFile(url, name, {});
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (path.empty()) {
        std::fprintf(stderr, "the download of %s failed\n", url.c_str());
        std::exit(1);
    }
    return seconds;
}

// Seconds for curl's download of the URL to the file, and curl's peak memory in KiB.
double Curl(const std::string& url, const fs::path& file, long& peakKib) {
    std::vector<std::string> words = {"curl", "--silent", "--fail",      "--noproxy",
                                      "*",    "--output", file.string(), url};
    std::vector<char*> arguments;
    for (std::string& word : words) arguments.push_back(word.data());
    arguments.push_back(nullptr);
    const auto start = Clock::now();
    pid_t child = 0;
    if (posix_spawnp(&child, "curl", nullptr, nullptr, arguments.data(), environ) != 0) {
        std::fprintf(stderr, "curl cannot be started (Debian package curl)\n");
        std::exit(1);
    }
    // Watched while it runs: the peak that rusage reports for a child counts the memory of
    // the process that started it.
    int status = 0;
    while (waitpid(child, &status, WNOHANG) == 0) {
        peakKib = std::max(peakKib, PeakKib(std::to_string(child)));
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "curl failed\n");
        std::exit(1);
    }
    return seconds;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

std::string Read(const fs::path& path) {
    std::ifstream in(path);
    std::string text;
    std::getline(in, text);
    return text;
}

}  // namespace

int main() {
    static Varnex::TestSupport::TempFolder work;
    const fs::path root = fs::u8path(work.Utf8());
    ::setenv("VARNEX_MACHINE", (root / "machine").c_str(), 1);
    Varnex::Platform::InstallFactories();
    const fs::path downloads = root / "machine" / "drive_c" / "Downloads";
    fs::create_directories(downloads);
    Varnex::Core::AppContext::Instance().dataFolder = downloads;
    Varnex::Core::AppContext::Instance().downloadsFolder = downloads;
    Varnex::TestSupport::OpenTestLog();

    const fs::path state = root / "server";
    const fs::path files = root / "files";
    fs::create_directories(files);
    MakeFile(files / "64.bin", 64 * MiB);
    MakeFile(files / "256.bin", 256 * MiB);
    const std::string start = "python3 '" VARNEX_TEST_SERVER_SCRIPT "' start --state '" +
                              state.string() + "' --files '" + files.string() + "' >/dev/null";
    if (std::system(start.c_str()) != 0) return 1;
    const std::string base = "http://127.0.0.1:" + Read(state / "http_port") + "/files/";

    ResetPeak();
    Ours(base + "64.bin", "ours-64.bin");
    const long ours64 = PeakKib();
    ResetPeak();
    // Taken in turns, so that the disk's moods fall on both alike; the median of each.
    std::vector<double> ours;
    std::vector<double> curl;
    long curlPeak = 0;
    for (int run = 0; run < Runs; ++run) {
        ours.push_back(Ours(base + "256.bin", "ours-256.bin"));
        curl.push_back(Curl(base + "256.bin", downloads / "curl-256.bin", curlPeak));
    }
    const long ours256 = PeakKib();
    std::system(
        ("python3 '" VARNEX_TEST_SERVER_SCRIPT "' stop --state '" + state.string() + "' >/dev/null")
            .c_str());

    const double size = 256.0;
    std::printf("256 MiB over HTTP from 127.0.0.1, median of %d:\n", Runs);
    std::printf("  DownloadFile  %7.1f MiB/s  peak memory %ld KiB (after 64 MiB: %ld KiB)\n",
                size / Median(ours), ours256, ours64);
    std::printf("  curl          %7.1f MiB/s  peak memory %ld KiB\n", size / Median(curl),
                curlPeak);
    std::printf("ratio DownloadFile / curl throughput: %.2f\n", Median(curl) / Median(ours));
    return 0;
}
