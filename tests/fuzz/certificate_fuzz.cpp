// A certificate made from any bytes (CertCreateCertificateContext of the stand-in, which
// decodes with OpenSSL) and described as the certificate manager logs it. Bytes that are
// no certificate must give a system error, nothing else.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "crypto/manager.h"
#include "platform/cert.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The private-key lookup reads the simulated machine: a fresh one of this run's own.
    static std::string machine =
        std::filesystem::temp_directory_path() / "varnex-fuzz-machine-XXXXXX";
    if (!::mkdtemp(machine.data())) std::abort();
    std::atexit([] { std::filesystem::remove_all(machine); });
    ::setenv("VARNEX_MACHINE", machine.c_str(), 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Varnex::Platform::Cert cert;
    try {
        cert.FromEncoded(std::vector<std::uint8_t>(data, data + size));
    } catch (const std::system_error& error) {
        if (!error.code()) std::abort();
        return 0;
    }
    const std::string line = Varnex::Crypto::Description(cert);
    // Outside text reaches a log line only with its control characters escaped.
    for (const char c : line) {
        if (static_cast<unsigned char>(c) < 0x20) std::abort();
    }
    return 0;
}
