// The process's locale for the life of one object: the C library's and, natively, the
// LC_ALL of the environment, as if the process had started in it.
//
//   for (const char* name : {"C", "tr_TR.UTF-8"}) {
//       const ProcessLocale locale(name);
//       if (!locale.Applied()) continue;
//       ...
//   }
#pragma once

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

namespace Varnex::TestSupport {

class ProcessLocale {
public:
    explicit ProcessLocale(const char* name) : saved_(std::setlocale(LC_ALL, nullptr)) {
#ifndef _WIN32
        if (const char* environment = std::getenv("LC_ALL")) savedEnvironment_ = environment;
        ::setenv("LC_ALL", name, 1);
#endif
        applied_ = std::setlocale(LC_ALL, name) != nullptr;
        // A locale this system lacks is said, so that a run that could not try it shows.
        if (!applied_) std::printf("[ NO LOCALE ] %s is not installed here\n", name);
    }
    ~ProcessLocale() {
#ifndef _WIN32
        if (savedEnvironment_) {
            ::setenv("LC_ALL", savedEnvironment_->c_str(), 1);
        } else {
            ::unsetenv("LC_ALL");
        }
#endif
        std::setlocale(LC_ALL, saved_.c_str());
    }
    ProcessLocale(const ProcessLocale&) = delete;
    ProcessLocale& operator=(const ProcessLocale&) = delete;

    bool Applied() const { return applied_; }

private:
    std::string saved_;
    std::optional<std::string> savedEnvironment_;
    bool applied_ = false;
};

}  // namespace Varnex::TestSupport
