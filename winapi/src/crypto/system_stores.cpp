/*
 * Maps certificate stores onto registry keys, with one subkey per certificate. Reading works on a
 * snapshot of the hive, while changes run as callbacks inside RegistryStore::Modify, whose result
 * goes back to the caller. Reading reports a hive failure by throwing; the changing functions
 * return an error number instead.
 */
#include "winapi/src/crypto/system_stores.h"

#include <system_error>

#include "winapi/windows_api.h"

namespace Varnex::WinApi::SystemStores {
namespace {

// Spelled as Windows spells each hive's software key, should this be the one to create it.
std::vector<std::string> StorePath(const Location& store) {
    const char* software =
        store.hive == RegistryStore::Hive::LocalMachine ? "SOFTWARE" : "Software";
    return {software, "Microsoft", "SystemCertificates", store.name};
}

std::vector<std::string> CertificatesPath(const Location& store) {
    std::vector<std::string> path = StorePath(store);
    path.emplace_back("Certificates");
    return path;
}

}  // namespace

std::optional<std::vector<Entry>> Read(const Location& store) {
    RegistryStore::Snapshot snapshot;
    if (const DWORD error = RegistryStore::Read(store.hive, snapshot)) {
        throw std::system_error(static_cast<int>(error), SystemCategory());
    }
    // A missing store key gives nothing, but a store key without Certificates gives an empty list,
    // so callers can tell the two apart.
    if (!snapshot.root->Find(StorePath(store))) return std::nullopt;
    std::vector<Entry> entries;
    if (const RegistryNode* certificates = snapshot.root->Find(CertificatesPath(store))) {
        for (const RegistryNode& key : certificates->SubKeys()) {
            const RegistryValue* blob = key.FindValue("Blob");
            // Keys without a binary Blob are passed over rather than failing the whole read.
            if (blob && blob->type == REG_BINARY) entries.push_back({key.Name(), blob->data});
        }
    }
    return entries;
}

// Existing keys are kept, and whether one was new is not reported, so creating a store that is
// already there also succeeds.
DWORD Create(const Location& store) {
    return RegistryStore::Modify(store.hive, [&](RegistryNode& root) {
        bool created = false;
        RegistryNode& key = root.FindOrCreate(StorePath(store), created);
        for (const char* part : {"Certificates", "CRLs", "CTLs"}) key.FindOrCreate({part}, created);
        return ERROR_SUCCESS;
    });
}

// Creates missing keys on the way, so the store need not exist beforehand.
DWORD Write(const Location& store, const Entry& entry) {
    return RegistryStore::Modify(store.hive, [&](RegistryNode& root) {
        std::vector<std::string> path = CertificatesPath(store);
        path.push_back(entry.thumbprint);
        bool created = false;
        root.FindOrCreate(path, created).SetValue({"Blob", REG_BINARY, entry.blob});
        return ERROR_SUCCESS;
    });
}

DWORD Remove(const Location& store, const std::string& thumbprint) {
    return RegistryStore::Modify(store.hive, [&](RegistryNode& root) {
        // Uses Find rather than FindOrCreate, so removing from an absent store leaves no empty
        // keys behind.
        RegistryNode* certificates = root.Find(CertificatesPath(store));
        return certificates && certificates->RemoveSubKey(thumbprint) ? ERROR_SUCCESS
                                                                      : ERROR_FILE_NOT_FOUND;
    });
}

}  // namespace Varnex::WinApi::SystemStores
