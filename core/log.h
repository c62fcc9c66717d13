// The per-run log file: one line per event, each with a local time stamp and a level.
// Every function may be called from any thread.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace Varnex::Core::Log {

enum class LogLevel { Trace = 0, Debug = 1, Info = 2, Warn = 3, Error = 4, Fatal = 5 };

enum class Stage { None = 0, Start = 1, Successful = 2, Unsuccessful = 3, Failed = 4 };

// Takes the log's time source from the installed SystemInfoCollector maker. Called by the
// composition root as soon as the platform's makers are installed; lines written before
// carry a zero time.
void InstallTimeSource();

// Creates "Logs" in the data folder and opens this run's file, named after the local
// time. Throws std::filesystem::filesystem_error when the folder cannot be created.
bool OpenFile();

// The file being written; empty before OpenFile.
std::filesystem::path FilePath();

bool Write(std::string_view message, LogLevel level);
bool WriteStage(std::string_view where, Stage stage);
bool WriteFailed(const char* where, const char* message);
bool WriteErrorCode(std::string_view where, const std::error_code& code);

std::string ErrorText(const std::error_code& code);
std::string PadNumber(unsigned long long n, int width);

const char* LevelWord(LogLevel level);
const char* StageWord(Stage stage);

}  // namespace Varnex::Core::Log
