// The configuration reader on any file content (config.json as downloaded), with the
// platform's packages, as the program reads it.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/configuration.h"
#include "platform/factories.h"
#include "qdependent/json.h"

namespace {

std::string folder;
std::string file;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The file is written once per input: in TMPDIR, which scripts/fuzz puts in memory.
    folder = std::filesystem::temp_directory_path() / "varnex-fuzz-config-XXXXXX";
    if (!::mkdtemp(folder.data())) std::abort();
    std::atexit([] { std::filesystem::remove_all(folder); });
    ::setenv("VARNEX_MACHINE", (folder + "/machine").c_str(), 1);
    file = folder + "/config.json";
    Varnex::Platform::InstallFactories();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::FILE* out = std::fopen(file.c_str(), "wb");
    if (!out) std::abort();
    const bool written = std::fwrite(data, 1, size, out) == size;
    if (std::fclose(out) != 0 || !written) std::abort();
    const auto configuration = Varnex::QDependent::Json::CreateCfg(file);
    // Every package of a group is one of all the packages.
    if (configuration &&
        configuration->Packages().size() < configuration->RutokenPackages().size()) {
        std::abort();
    }
    return 0;
}
