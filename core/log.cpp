#include "core/log.h"

#include <fstream>
#include <memory>
#include <mutex>

#include "core/app_context.h"
#include "core/factory.h"
#include "core/file_system.h"
#include "core/system_info_collector.h"
#include "core/text.h"

namespace Varnex::Core::Log {
namespace {

class Logger {
public:
    void InstallTimeSource(std::shared_ptr<SystemInfoCollector> source) {
        std::lock_guard<std::mutex> guard(sourceLock_);
        timeSource_ = std::move(source);
    }

    // Without a time source (none installed yet) lines carry a zero time.
    LocalTimeInfo Now() const {
        std::shared_ptr<SystemInfoCollector> source;
        {
            std::lock_guard<std::mutex> guard(sourceLock_);
            source = timeSource_;
        }
        return source ? source->LocalTime() : LocalTimeInfo{};
    }

    bool Open() {
        const LocalTimeInfo now = Now();
        const std::string name = std::to_string(now.year) + "_" + std::to_string(now.month) + "_" +
                                 std::to_string(now.day) + "_" + std::to_string(now.hour) + "_" +
                                 std::to_string(now.minute) + "_" + std::to_string(now.second) +
                                 ".txt";
        const std::filesystem::path folder = AppContext::Instance().dataFolder / "Logs";
        EnsureDirectory(folder);

        std::lock_guard<std::mutex> guard(lock_);
        path_ = folder / name;
        // Appending keeps an earlier run's lines when two runs start in the same second.
        stream_.open(path_, std::ios::out | std::ios::app);
        return stream_.is_open();
    }

    std::filesystem::path Path() {
        std::lock_guard<std::mutex> guard(lock_);
        return path_;
    }

    // The line is complete before the lock is taken, so the lock covers one write.
    void WriteLine(const std::string& line) {
        std::lock_guard<std::mutex> guard(lock_);
        stream_.write(line.data(), static_cast<std::streamsize>(line.size()));
        stream_.flush();
    }

private:
    // Its own lock: reading the time stays outside the lock of the file.
    mutable std::mutex sourceLock_;
    std::shared_ptr<SystemInfoCollector> timeSource_;
    std::mutex lock_;
    std::filesystem::path path_;
    std::ofstream stream_;
};

Logger& Instance() {
    static Logger logger;
    return logger;
}

}  // namespace

void InstallTimeSource() { Instance().InstallTimeSource(Factory<SystemInfoCollector>::Make()); }

bool OpenFile() { return Instance().Open(); }

std::filesystem::path FilePath() { return Instance().Path(); }

const char* LevelWord(LogLevel level) {
    switch (level) {
        case LogLevel::Trace:
            return "TRACE";
        case LogLevel::Debug:
            return "DEBUG";
        case LogLevel::Info:
            return "INFO";
        case LogLevel::Warn:
            return "WARN";
        case LogLevel::Error:
            return "ERROR";
        case LogLevel::Fatal:
            return "FATAL";
    }
    return "";
}

const char* StageWord(Stage stage) {
    switch (stage) {
        case Stage::None:
            return "";
        case Stage::Start:
            return "start";
        case Stage::Successful:
            return "successful";
        case Stage::Unsuccessful:
            return "unsuccessful";
        case Stage::Failed:
            return "failed";
    }
    return "";
}

std::string PadNumber(unsigned long long n, int width) {
    std::string text = std::to_string(n);
    if (width == 2 && n < 10) return "0" + text;
    if (width == 3 && n < 10) return "00" + text;
    if (width == 3 && n < 100) return "0" + text;
    return text;
}

bool Write(std::string_view message, LogLevel level) {
    Logger& logger = Instance();
    const LocalTimeInfo now = logger.Now();
    std::string line;
    line.reserve(48 + message.size());
    line += '[';
    line += PadNumber(now.day, 2);
    line += ' ';
    line += now.monthName;
    line += ' ';
    line += PadNumber(now.hour, 2);
    line += ':';
    line += PadNumber(now.minute, 2);
    line += ':';
    line += PadNumber(now.second, 2);
    line += ':';
    line += PadNumber(now.millisecond, 3);
    line += ' ';
    line += std::to_string(now.year);
    line += "] [";
    line += LevelWord(level);
    line += "] ";
    line += message;
    line += '\n';
    logger.WriteLine(line);
    return true;
}

bool WriteStage(std::string_view where, Stage stage) {
    if (stage == Stage::None) return Write(where, LogLevel::Trace);
    std::string line(where);
    line += ": ";
    line += StageWord(stage);
    return Write(line, LogLevel::Trace);
}

bool WriteFailed(const char* where, const char* message) {
    std::string line(where);
    line += ": failed: ";
    line += message;
    return Write(line, LogLevel::Error);
}

bool WriteErrorCode(std::string_view where, const std::error_code& code) {
    std::string line(where);
    line += ": ";
    line += AnsiToUtf8(code.message());
    return Write(line, LogLevel::Error);
}

std::string ErrorText(const std::error_code& code) {
    // Windows error numbers belong to the category named "system", in both builds.
    const bool system = std::string_view(code.category().name()) == "system";
    // The message comes in the ANSI code page, as WriteErrorCode's does, and the log is
    // UTF-8: on a Russian Windows the two differ.
    return std::string(system ? "sys_" : "") +
           "error: code: " + Quoted(std::to_string(code.value())) +
           ", msg: " + Quoted(AnsiToUtf8(code.message()));
}

}  // namespace Varnex::Core::Log
