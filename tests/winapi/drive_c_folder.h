// A folder on the C: drive for one test, removed with the object: natively on the
// simulated machine (its C: drive is a host folder), on Windows in the temporary folder.
// Files are staged with the standard library; the test reaches them through the API by
// their Windows path.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace Varnex::WinApiTests {

class DriveCFolder {
public:
    explicit DriveCFolder(const std::string& name)
#ifdef _WIN32
        : host_(std::filesystem::temp_directory_path() / name),
          windows_(host_.wstring())
#else
        : host_(std::filesystem::path(std::getenv("VARNEX_MACHINE")) / "drive_c" / name),
          windows_(L"C:\\" + std::filesystem::u8path(name).wstring())
#endif
    {
        std::filesystem::remove_all(host_);
        std::filesystem::create_directories(host_);
    }
    ~DriveCFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(host_, ignored);
    }
    DriveCFolder(const DriveCFolder&) = delete;
    DriveCFolder& operator=(const DriveCFolder&) = delete;

    // The folder's path for the API: "C:\..." without a closing backslash.
    const std::wstring& Windows() const { return windows_; }
    const std::filesystem::path& Host() const { return host_; }

    // `relative` uses '/' between names in both builds.
    void WriteFile(const std::string& relative, const std::string& content) const {
        const std::filesystem::path path = host_ / std::filesystem::u8path(relative);
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
    }

    void MakeFolder(const std::string& relative) const {
        std::filesystem::create_directories(host_ / std::filesystem::u8path(relative));
    }

private:
    std::filesystem::path host_;
    std::wstring windows_;
};

}  // namespace Varnex::WinApiTests
