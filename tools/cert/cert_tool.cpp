#include "tools/cert/cert_tool.h"

#include <openssl/pem.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <memory>
#include <ostream>
#include <sstream>

#include "winapi/src/crypto/certificate.h"
#include "winapi/src/crypto/crypto_provider.h"
#include "winapi/src/crypto/key_containers.h"
#include "winapi/src/crypto/key_provider_info.h"
#include "winapi/src/crypto/openssl_owners.h"
#include "winapi/src/crypto/serialized_certificate.h"
#include "winapi/src/crypto/system_stores.h"
#include "winapi/windows_api.h"

namespace Varnex::Tools::Cert {
namespace {

using WinApi::Certificate;
namespace KeyContainers = WinApi::KeyContainers;
namespace SerializedCertificate = WinApi::SerializedCertificate;
namespace SystemStores = WinApi::SystemStores;

// Why a command failed, or nothing when it succeeded.
using Failure = std::optional<std::string>;

std::string StoreFailure(DWORD error) { return WinApi::SystemError(error).message() + "."; }

std::optional<std::string> ReadFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return std::nullopt;
    std::stringstream contents;
    contents << file.rdbuf();
    return contents.str();
}

// The DER bytes of a certificate file: the file itself, or the first CERTIFICATE block of
// a PEM file, decoded.
std::optional<std::string> CertificateBytes(const std::string& file) {
    if (file.find("-----BEGIN") == std::string::npos) return file;
    const WinApi::OpenSsl::Bio input = WinApi::OpenSsl::MemoryBio(file);
    char* name = nullptr;
    char* header = nullptr;
    unsigned char* data = nullptr;
    long length = 0;
    std::optional<std::string> bytes;
    while (input && PEM_read_bio(input.get(), &name, &header, &data, &length) == 1) {
        if (std::strcmp(name, "CERTIFICATE") == 0)
            bytes.emplace(reinterpret_cast<char*>(data), length);
        OPENSSL_free(name);
        OPENSSL_free(header);
        OPENSSL_free(data);
        if (bytes) break;
    }
    return bytes;
}

class Tool {
public:
    Tool(const Command& command, std::ostream& out) : command(command), out(out) {}

    Failure Execute() {
        switch (command.operation) {
            case Operation::Add:
                return Add();
            case Operation::List:
                return List();
            case Operation::Delete:
                return Delete();
        }
        return std::nullopt;
    }

private:
    SystemStores::Location Store() const { return {command.hive, command.store}; }

    std::string Line(const Certificate& certificate) const {
        return certificate.Thumbprint() + "  " +
               WinApi::SimpleDisplayName(*certificate.Context(), false) + "\n";
    }

    Failure Add() {
        const auto file = ReadFile(command.certificateFile);
        if (!file) return command.certificateFile + ": " + std::strerror(errno);
        const auto bytes = CertificateBytes(*file);
        if (!bytes) return command.certificateFile + ": no CERTIFICATE block in this PEM file";
        HRESULT error = S_OK;
        const auto certificate =
            Certificate::Parse(reinterpret_cast<const BYTE*>(bytes->data()), bytes->size(), error);
        if (!certificate) {
            return command.certificateFile + ": not a DER or PEM certificate (" +
                   WinApi::SystemError(error).message() + ")";
        }
        WinApi::CertificateProperties properties;
        if (command.keyFile) {
            const auto key = ReadFile(*command.keyFile);
            if (!key) return *command.keyFile + ": " + std::strerror(errno);
            if (!KeyContainers::Matches(*key, certificate->Encoded())) {
                return *command.keyFile + ": not the private key of " + command.certificateFile;
            }
            // The container is named after the certificate's thumbprint.
            const std::string container = certificate->Thumbprint();
            std::string reason;
            if (!KeyContainers::Save(container, *key, reason)) return reason;
            properties[WinApi::KeyProviderInfoProperty] = WinApi::KeyProviderInfo::Write(
                {container, WinApi::AesProviderName, PROV_RSA_AES, 0, AT_KEYEXCHANGE});
        }
        if (!SystemStores::Read(Store())) {
            if (const DWORD failure = SystemStores::Create(Store())) return StoreFailure(failure);
        }
        const DWORD failure = SystemStores::Write(
            Store(), {certificate->Thumbprint(),
                      SerializedCertificate::Write(properties, certificate->Encoded())});
        if (failure != ERROR_SUCCESS) return StoreFailure(failure);
        out << Line(*certificate);
        return std::nullopt;
    }

    Failure List() {
        const auto entries = SystemStores::Read(Store());
        if (!entries) return "no store \"" + command.store + "\" in " + HiveName();
        for (const SystemStores::Entry& entry : *entries) {
            const auto contents = SerializedCertificate::Parse(entry.blob);
            HRESULT error = S_OK;
            const auto certificate =
                contents
                    ? Certificate::Parse(reinterpret_cast<const BYTE*>(contents->encoded.data()),
                                         contents->encoded.size(), error)
                    : nullptr;
            out << (certificate ? Line(*certificate)
                                : entry.thumbprint + "  (malformed entry, skipped by CryptoAPI)\n");
        }
        return std::nullopt;
    }

    Failure Delete() {
        const DWORD failure = SystemStores::Remove(Store(), command.thumbprint);
        if (failure == ERROR_FILE_NOT_FOUND) {
            return "no certificate " + command.thumbprint + " in \"" + command.store + "\" of " +
                   HiveName();
        }
        if (failure != ERROR_SUCCESS) return StoreFailure(failure);
        return std::nullopt;
    }

    std::string HiveName() const {
        return command.hive == WinApi::RegistryStore::Hive::LocalMachine ? "HKLM" : "HKCU";
    }

    const Command& command;
    std::ostream& out;
};

}  // namespace

int Run(const Command& command, std::ostream& out, std::ostream& err) {
    Failure failure;
    try {
        failure = Tool(command, out).Execute();
    } catch (const std::exception& exception) {
        failure = exception.what();
    }
    if (!failure) return 0;
    out << std::flush;
    err << "ERROR: " << *failure << "\n";
    return 1;
}

}  // namespace Varnex::Tools::Cert
