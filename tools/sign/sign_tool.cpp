#include "tools/sign/sign_tool.h"

#include <openssl/pem.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

#include "winapi/src/crypto/openssl_owners.h"
#include "winapi/src/trust/signed_file.h"

namespace fs = std::filesystem;

namespace Varnex::Tools::Sign {
namespace {

using WinApi::OpenSsl::Bio;
using WinApi::OpenSsl::Certificate;
using WinApi::OpenSsl::Key;
using WinApi::OpenSsl::Pkcs7;

using Failure = std::optional<std::string>;

std::optional<std::string> ReadBytes(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return std::nullopt;
    std::stringstream bytes;
    bytes << file.rdbuf();  // an empty file sets the failure bit and has no bytes
    return bytes.str();
}

bool WriteBytes(const fs::path& path, const std::string& bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    return static_cast<bool>(file << bytes) && static_cast<bool>(file.flush());
}

Bio FileBio(const fs::path& path) { return Bio(BIO_new_file(path.c_str(), "r")); }

std::vector<Certificate> ReadCertificates(const fs::path& path) {
    std::vector<Certificate> certificates;
    const Bio input = FileBio(path);
    while (input) {
        Certificate certificate(PEM_read_bio_X509(input.get(), nullptr, nullptr, nullptr));
        if (!certificate) break;
        certificates.push_back(std::move(certificate));
    }
    return certificates;
}

Key ReadKey(const fs::path& path) {
    const Bio input = FileBio(path);
    return Key(input ? PEM_read_bio_PrivateKey(input.get(), nullptr, nullptr, nullptr) : nullptr);
}

// The DER PKCS #7 detached signature (SHA-256) of `content`, carrying the signer's
// certificate and `chain`; nothing when OpenSSL refuses.
std::optional<std::string> Signature(const std::string& content, X509* certificate, EVP_PKEY* key,
                                     const std::vector<Certificate>& chain) {
    constexpr int flags = PKCS7_DETACHED | PKCS7_BINARY | PKCS7_PARTIAL;
    const Pkcs7 signature(PKCS7_sign(nullptr, nullptr, nullptr, nullptr, flags));
    if (!signature ||
        !PKCS7_sign_add_signer(signature.get(), certificate, key, EVP_sha256(), flags)) {
        return std::nullopt;
    }
    for (const Certificate& issuer : chain) PKCS7_add_certificate(signature.get(), issuer.get());
    const Bio data = WinApi::OpenSsl::MemoryBio(content);
    if (!PKCS7_final(signature.get(), data.get(), flags)) return std::nullopt;
    unsigned char* der = nullptr;
    const int length = i2d_PKCS7(signature.get(), &der);
    if (length <= 0) return std::nullopt;
    std::string bytes(reinterpret_cast<char*>(der), static_cast<std::size_t>(length));
    OPENSSL_free(der);
    return bytes;
}

Key NewKey() { return Key(EVP_RSA_gen(2048)); }

void AddExtension(X509* certificate, X509* issuer, int id, const char* value) {
    X509V3_CTX context;
    X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
    const WinApi::OpenSsl::Extension extension(X509V3_EXT_conf_nid(nullptr, &context, id, value));
    if (extension) X509_add_ext(certificate, extension.get(), -1);
}

// A certificate for `key` named `commonName`, valid from a day ago for ten years, signed
// by `issuerKey` as `issuer` (itself when none).
Certificate NewCertificate(const char* commonName, long serial, EVP_PKEY* key, X509* issuer,
                           EVP_PKEY* issuerKey, bool authority) {
    Certificate certificate(X509_new());
    X509_set_version(certificate.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(certificate.get()), serial);
    X509_gmtime_adj(X509_getm_notBefore(certificate.get()), -24L * 60 * 60);
    X509_gmtime_adj(X509_getm_notAfter(certificate.get()), 10L * 365 * 24 * 60 * 60);
    X509_NAME* name = X509_get_subject_name(certificate.get());
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("Varnex Tests"), -1, -1, 0);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>(commonName), -1, -1, 0);
    X509_set_issuer_name(certificate.get(), issuer ? X509_get_subject_name(issuer) : name);
    X509_set_pubkey(certificate.get(), key);
    X509* signer = issuer ? issuer : certificate.get();
    AddExtension(certificate.get(), signer, NID_subject_key_identifier, "hash");
    AddExtension(certificate.get(), signer, NID_authority_key_identifier, "keyid");
    if (authority) {
        AddExtension(certificate.get(), signer, NID_basic_constraints, "critical,CA:TRUE");
        AddExtension(certificate.get(), signer, NID_key_usage, "critical,keyCertSign,cRLSign");
    } else {
        AddExtension(certificate.get(), signer, NID_basic_constraints, "CA:FALSE");
        AddExtension(certificate.get(), signer, NID_key_usage, "critical,digitalSignature");
        AddExtension(certificate.get(), signer, NID_ext_key_usage, "codeSigning");
    }
    if (!X509_sign(certificate.get(), issuerKey, EVP_sha256())) return nullptr;
    return certificate;
}

bool WritePem(const fs::path& path, X509* certificate) {
    const Bio output(BIO_new_file(path.c_str(), "w"));
    return output && PEM_write_bio_X509(output.get(), certificate) == 1;
}

bool WritePem(const fs::path& path, EVP_PKEY* key) {
    const Bio output(BIO_new_file(path.c_str(), "w"));
    return output &&
           PEM_write_bio_PrivateKey(output.get(), key, nullptr, nullptr, 0, nullptr, nullptr) == 1;
}

bool WriteDer(const fs::path& path, X509* certificate) {
    unsigned char* der = nullptr;
    const int length = i2d_X509(certificate, &der);
    if (length <= 0) return false;
    const bool written = WriteBytes(
        path, std::string(reinterpret_cast<char*>(der), static_cast<std::size_t>(length)));
    OPENSSL_free(der);
    return written;
}

}  // namespace

Failure SignFile(const fs::path& file, const Signer& signer) {
    const auto content = ReadBytes(file);
    if (!content) return file.string() + ": " + std::strerror(errno);
    if (WinApi::SignedFile::Split(*content)) return file.string() + ": already signed";
    const std::vector<Certificate> certificates = ReadCertificates(signer.certificate);
    if (certificates.empty()) return signer.certificate.string() + ": no PEM certificate";
    const Key key = ReadKey(signer.key);
    if (!key) return signer.key.string() + ": no PEM private key";
    if (X509_check_private_key(certificates.front().get(), key.get()) != 1) {
        return signer.key.string() + ": not the key of " + signer.certificate.string();
    }
    std::vector<Certificate> chain;
    if (signer.chain) {
        chain = ReadCertificates(*signer.chain);
        if (chain.empty()) return signer.chain->string() + ": no PEM certificate";
    }
    const auto signature = Signature(*content, certificates.front().get(), key.get(), chain);
    if (!signature) return file.string() + ": OpenSSL could not sign it";
    if (!WriteBytes(file, WinApi::SignedFile::Join(*content, *signature))) {
        return file.string() + ": " + std::strerror(errno);
    }
    return std::nullopt;
}

Failure MakePublisher(const fs::path& folder) {
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) return folder.string() + ": " + error.message();
    const Key rootKey = NewKey();
    const Key publisherKey = NewKey();
    if (!rootKey || !publisherKey) return "OpenSSL could not make a key";
    const Certificate root =
        NewCertificate("Varnex Test Root", 1, rootKey.get(), nullptr, rootKey.get(), true);
    const Certificate publisher =
        root ? NewCertificate("Varnex Test Publisher", 2, publisherKey.get(), root.get(),
                              rootKey.get(), false)
             : nullptr;
    if (!publisher) return "OpenSSL could not make the certificates";
    if (!WritePem(folder / "root.pem", root.get()) || !WriteDer(folder / "root.der", root.get()) ||
        !WritePem(folder / "root-key.pem", rootKey.get()) ||
        !WritePem(folder / "publisher.pem", publisher.get()) ||
        !WritePem(folder / "publisher-key.pem", publisherKey.get())) {
        return folder.string() + ": the files could not be written";
    }
    return std::nullopt;
}

}  // namespace Varnex::Tools::Sign
