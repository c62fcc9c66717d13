// Native only: the simulated machine's side of certificates. System stores as the registry
// keeps them, entries that are not certificates, and private keys in key containers, put
// there by varnex-cert.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/winapi/last_error.h"
#include "tests/winapi/test_certificates.h"
#include "winapi/windows_api.h"

namespace {

namespace TestCertificates = Varnex::TestSupport::TestCertificates;
namespace fs = std::filesystem;

// Checks that the CryptoAPI store functions, the certificate tool and the registry agree about the
// current user's My store. A test puts certificates in through the API, the tool or a raw registry
// value and reads them back through another of these. The tests share one registry key, which
// TearDown deletes, so they must not run at the same time against one registry. Input files and
// the tool's captured output go into the folder that VARNEX_MACHINE names.
constexpr DWORD Encoding = X509_ASN_ENCODING | PKCS_7_ASN_ENCODING;
constexpr char MyKey[] = "Software\\Microsoft\\SystemCertificates\\My";
// "Иванов\Петров" in UTF-8, as the tool prints it.
constexpr char UserName[] = "Иванов\\Петров";

// Builds one element of a stored blob: three 4-byte fields (id, the constant 1, the length) and
// then the bytes. With id 32 and six bytes of content it is 12 + 6 = 18 bytes long, and the third
// field holds 6.
std::string Serialized(DWORD id, const std::vector<BYTE>& bytes) {
    std::string element;
    for (const DWORD field : {id, DWORD{1}, static_cast<DWORD>(bytes.size())}) {
        element.append(reinterpret_cast<const char*>(&field), 4);
    }
    return element + std::string(bytes.begin(), bytes.end());
}

std::string Contents(const fs::path& file) {
    std::ifstream stream(file, std::ios::binary);
    std::stringstream text;
    text << stream.rdbuf();
    return text.str();
}

struct ToolRun {
    // -1 when the shell that runs the command did not exit normally.
    int exitCode;
    std::string out;
    std::string err;
};

class CertificateMachineTest : public testing::Test {
protected:
    // RegDeleteTreeA fails for a missing key, so a test that neither opens the store nor adds
    // through the tool would fail here.
    void TearDown() override { EXPECT_EQ(RegDeleteTreeA(HKEY_CURRENT_USER, MyKey), ERROR_SUCCESS); }

    static HCERTSTORE OpenMy(const char* name = "My") {
        return CertOpenStore(CERT_STORE_PROV_SYSTEM_REGISTRY_A, Encoding, 0,
                             CERT_SYSTEM_STORE_CURRENT_USER, name);
    }

    // Reads the value in two calls, first for its size and then for its bytes. When the first call
    // fails, a placeholder text is returned, so a comparison fails with a readable message.
    static std::string Blob(const std::string& thumbprint) {
        const std::string key = std::string(MyKey) + "\\Certificates\\" + thumbprint;
        DWORD size = 0;
        if (RegGetValueA(HKEY_CURRENT_USER, key.c_str(), "Blob", RRF_RT_REG_BINARY, nullptr,
                         nullptr, &size) != ERROR_SUCCESS) {
            return "<none>";
        }
        std::string blob(size, '\0');
        EXPECT_EQ(RegGetValueA(HKEY_CURRENT_USER, key.c_str(), "Blob", RRF_RT_REG_BINARY, nullptr,
                               blob.data(), &size),
                  ERROR_SUCCESS);
        return blob;
    }

    // The variable must be set, since a path cannot be built from a null pointer.
    static fs::path Machine() { return std::getenv("VARNEX_MACHINE"); }

    static fs::path Write(const std::string& name, const std::string& bytes) {
        const fs::path file = Machine() / name;
        // The temporary stream closes at the end of this statement, so the bytes are in the file
        // before the tool is started on it.
        std::ofstream(file, std::ios::binary) << bytes;
        return file;
    }

    // Runs the tool through the shell and waits for it. The arguments are pasted in as they are,
    // so callers quote paths themselves. The output files have fixed names and the next run
    // overwrites them, hence their contents are read before returning.
    static ToolRun Tool(const std::string& arguments) {
        const fs::path out = Machine() / "cert-tool.out";
        const fs::path err = Machine() / "cert-tool.err";
        const std::string command = std::string(VARNEX_CERT_TOOL) + " " + arguments + " >'" +
                                    out.string() + "' 2>'" + err.string() + "'";
        const int status = std::system(command.c_str());
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, Contents(out), Contents(err)};
    }
};

TEST_F(CertificateMachineTest, AStoreWritesEachCertificateThroughToTheRegistryAsWindowsDoes) {
    const HCERTSTORE store = OpenMy();
    ASSERT_NE(store, nullptr);
    for (const char* part : {"Certificates", "CRLs", "CTLs"}) {
        HKEY key = nullptr;
        EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, (std::string(MyKey) + "\\" + part).c_str(), 0,
                                KEY_READ, &key),
                  ERROR_SUCCESS)
            << part;
        RegCloseKey(key);
    }
    ASSERT_TRUE(CertAddEncodedCertificateToStore(store, Encoding, TestCertificates::User.data(),
                                                 static_cast<DWORD>(TestCertificates::User.size()),
                                                 CERT_STORE_ADD_NEW, nullptr));
    // Written before the store closes: the certificate alone, as element 32.
    EXPECT_EQ(Blob(TestCertificates::UserThumbprint), Serialized(32, TestCertificates::User));

    // Another handle, the name in other letters, sees it.
    const HCERTSTORE again = OpenMy("MY");
    // The enumeration stops after one step, so the context is not handed back to another call and
    // has to be freed here.
    const PCCERT_CONTEXT found = CertEnumCertificatesInStore(again, nullptr);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->cbCertEncoded, TestCertificates::User.size());
    EXPECT_TRUE(CertFreeCertificateContext(found));
    EXPECT_TRUE(CertCloseStore(again, 0));
    EXPECT_TRUE(CertCloseStore(store, 0));
}

TEST_F(CertificateMachineTest, EntriesThatAreNotCertificatesAreSkipped) {
    const HCERTSTORE store = OpenMy();
    ASSERT_TRUE(CertAddEncodedCertificateToStore(store, Encoding, TestCertificates::User.data(),
                                                 static_cast<DWORD>(TestCertificates::User.size()),
                                                 CERT_STORE_ADD_NEW, nullptr));
    EXPECT_TRUE(CertCloseStore(store, 0));

    const std::vector<BYTE> html = {'<', 'h', 't', 'm', 'l', '>'};
    // The header takes 12 of the 100 bytes, so 88 bytes of the certificate remain while the length
    // field still gives its full size.
    const std::string overrun = Serialized(32, TestCertificates::Authority).substr(0, 100);
    // In order: a length that runs past the value, a well-formed element 32 whose content is not a
    // certificate, an element with another id and no element 32, and a value shorter than the
    // 12-byte header.
    const std::string cases[] = {overrun, Serialized(32, html), Serialized(3, html), "x"};
    int index = 0;
    for (const std::string& blob : cases) {
        HKEY key = nullptr;
        const std::string path =
            std::string(MyKey) + "\\Certificates\\BAD" + std::to_string(index++);
        ASSERT_EQ(RegCreateKeyA(HKEY_CURRENT_USER, path.c_str(), &key), ERROR_SUCCESS);
        EXPECT_EQ(
            RegSetValueExA(key, "Blob", 0, REG_BINARY, reinterpret_cast<const BYTE*>(blob.data()),
                           static_cast<DWORD>(blob.size())),
            ERROR_SUCCESS);
        RegCloseKey(key);
    }

    const HCERTSTORE reopened = OpenMy();
    std::vector<DWORD> sizes;
    // Passing the previous context back frees it, and the loop ends on null, so nothing is left to
    // free.
    for (PCCERT_CONTEXT certificate = nullptr;
         (certificate = CertEnumCertificatesInStore(reopened, certificate));) {
        sizes.push_back(certificate->cbCertEncoded);
    }
    // Comparing the whole list checks both that the good certificate survives and that none of the
    // four bad entries adds an item.
    EXPECT_EQ(sizes, std::vector<DWORD>{static_cast<DWORD>(TestCertificates::User.size())});
    EXPECT_TRUE(CertCloseStore(reopened, 0));
}

TEST_F(CertificateMachineTest, TheToolAddsListsAndDeletes) {
    const fs::path der = Write(
        "user.der", std::string(TestCertificates::User.begin(), TestCertificates::User.end()));
    const fs::path pem = Write("authority.pem", TestCertificates::AuthorityPem);
    const fs::path key = Write("user.key", TestCertificates::UserKey);
    const std::string userLine =
        std::string(TestCertificates::UserThumbprint) + "  " + UserName + "\n";
    const std::string authorityLine =
        std::string(TestCertificates::AuthorityThumbprint) + "  Certification Unit\n";

    // No store has been opened in this test, so the tool itself has to create the key.
    ToolRun run = Tool("add HKCU My '" + der.string() + "' --key '" + key.string() + "'");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, userLine);
    run = Tool("add hkcu my '" + pem.string() + "'");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // In the registry's order: by thumbprint.
    EXPECT_EQ(Tool("list HKCU My").out, userLine + authorityLine);

    EXPECT_EQ(Tool(std::string("delete HKCU My ") + TestCertificates::AuthorityThumbprint).exitCode,
              0);
    EXPECT_EQ(Tool("list HKCU My").out, userLine);

    const struct {
        const char* arguments;
        const char* message;
    } refused[] = {
        {"add HKCU My /nonexistent.der", "/nonexistent.der: No such file or directory"},
        {"list HKCU NoSuchStore", "no store \"NoSuchStore\" in HKCU"},
        {"list HKCR My", "unknown location \"HKCR\": expected HKLM or HKCU"},
        {"delete HKCU My 1234", "\"1234\" is not a SHA-1 thumbprint (40 hex digits)"},
    };
    for (const auto& c : refused) {
        run = Tool(c.arguments);
        EXPECT_EQ(run.exitCode, 1) << c.arguments;
        EXPECT_EQ(run.err, std::string("ERROR: ") + c.message + "\n") << c.arguments;
    }
    // The authority's certificate is paired with the user's key, so the two do not belong
    // together. Just a part of the message is compared.
    run = Tool("add HKCU My '" + pem.string() + "' --key '" + key.string() + "'");
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("not the private key of"), std::string::npos) << run.err;
}

TEST_F(CertificateMachineTest, APrivateKeyIsAcquiredFromItsContainer) {
    const fs::path der = Write(
        "user.der", std::string(TestCertificates::User.begin(), TestCertificates::User.end()));
    const fs::path key = Write("user.key", TestCertificates::UserKey);
    ASSERT_EQ(Tool("add HKCU My '" + der.string() + "' --key '" + key.string() + "'").exitCode, 0);

    const HCERTSTORE store = OpenMy();
    const PCCERT_CONTEXT certificate = CertEnumCertificatesInStore(store, nullptr);
    ASSERT_NE(certificate, nullptr);
    HCRYPTPROV_OR_NCRYPT_KEY_HANDLE provider = 0;
    DWORD keySpec = 0;
    BOOL callerFrees = FALSE;
    ASSERT_TRUE(CryptAcquireCertificatePrivateKey(certificate, CRYPT_ACQUIRE_SILENT_FLAG, nullptr,
                                                  &provider, &keySpec, &callerFrees))
        << std::hex << GetLastError();
    EXPECT_EQ(keySpec, AT_KEYEXCHANGE);
    EXPECT_TRUE(callerFrees);
    EXPECT_TRUE(CryptReleaseContext(provider, 0));

    // Without its container the property names nothing.
    for (const auto& entry : fs::directory_iterator(Machine() / "keys")) fs::remove(entry.path());
    // The context is the one that gave a key before, so a handle remembered from the first call
    // would show up here as a success. The property is still there, hence the error is about the
    // key set and not CRYPT_E_NO_KEY_PROPERTY.
    EXPECT_FALSE(CryptAcquireCertificatePrivateKey(certificate, CRYPT_ACQUIRE_SILENT_FLAG, nullptr,
                                                   &provider, &keySpec, &callerFrees));
    EXPECT_LAST_ERROR(NTE_BAD_KEYSET);
    EXPECT_TRUE(CertFreeCertificateContext(certificate));
    EXPECT_TRUE(CertCloseStore(store, 0));
}

}  // namespace
