// Reads the lines this run's log gained since the capture was made.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Varnex::TestSupport {

class LogCapture {
public:
    LogCapture();

    // Each line as "LEVEL message", without the time stamp; continuation lines of a
    // multi-line message come as they are.
    std::vector<std::string> Lines() const;

private:
    std::uintmax_t start_ = 0;
};

// A fresh folder under the system's temporary folder, removed again at the end.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& Utf8() const { return utf8_; }

private:
    std::string utf8_;
};

// Points the data folder at a temporary folder and opens the log there. Test programs
// call it once, from main, after installing what gives the log its time.
void OpenTestLog();

}  // namespace Varnex::TestSupport
