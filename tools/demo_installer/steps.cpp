/*
 * Performs one manifest step at a time against the registry or the file system. Carry sends File
 * steps to CarryFileStep, which makes the folders before the file, and the other kinds to
 * CarryRegistryStep, which opens or creates the key before setting a value. A call that fails ends
 * the step with its name and code in `error`; what earlier calls created stays in place.
 */
#include "tools/demo_installer/steps.h"

namespace Varnex::DemoInstaller {
namespace {

std::string Failed(const char* call, DWORD code) {
    return std::string(call) + " failed with error " + std::to_string(code);
}

class Key {
public:
    // Closes the key on each way out of CarryRegistryStep; one that was never opened is still null
    // and is skipped.
    ~Key() {
        if (key_) RegCloseKey(key_);
    }
    HKEY* Receiver() { return &key_; }
    HKEY Get() const { return key_; }

private:
    HKEY key_ = nullptr;
};

bool CarryRegistryStep(const Step& step, std::string& error) {
    Key key;
    LSTATUS status =
        RegCreateKeyExW(step.hive, step.path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_SET_VALUE, nullptr, key.Receiver(), nullptr);
    if (status != ERROR_SUCCESS) {
        error = Failed("RegCreateKeyExW", static_cast<DWORD>(status));
        return false;
    }
    if (step.kind == Step::Kind::String) {
        // The size is in bytes and counts the terminating zero: "ab" takes (2 + 1) * 2 = 6.
        status = RegSetValueExW(key.Get(), step.valueName.c_str(), 0, REG_SZ,
                                reinterpret_cast<const BYTE*>(step.text.c_str()),
                                static_cast<DWORD>((step.text.size() + 1) * sizeof(wchar_t)));
    } else if (step.kind == Step::Kind::Dword) {
        status = RegSetValueExW(key.Get(), step.valueName.c_str(), 0, REG_DWORD,
                                reinterpret_cast<const BYTE*>(&step.number), sizeof step.number);
    }
    // A Key step sets no value, so `status` still holds the success of the creation here.
    if (status != ERROR_SUCCESS) {
        error = Failed("RegSetValueExW", static_cast<DWORD>(status));
        return false;
    }
    return true;
}

// Each folder of the path below the drive's root, outermost first.
bool CreateFolders(const std::wstring& file, std::string& error) {
    // The search starts behind "C:\". For C:\a\b.txt it finds the backslash at 4 and creates C:\a;
    // the file name has no backslash after it and so is not made a folder.
    for (std::size_t slash = file.find(L'\\', 3); slash != std::wstring::npos;
         slash = file.find(L'\\', slash + 1)) {
        if (!CreateDirectoryW(file.substr(0, slash).c_str(), nullptr) &&
            GetLastError() != ERROR_ALREADY_EXISTS) {
            error = Failed("CreateDirectoryW", GetLastError());
            return false;
        }
    }
    return true;
}

bool CarryFileStep(const Step& step, std::string& error) {
    if (!CreateFolders(step.path, error)) return false;
    const HANDLE file = CreateFileW(step.path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        error = Failed("CreateFileW", GetLastError());
        return false;
    }
    const std::string content = step.content + "\n";
    DWORD written = 0;
    const bool wrote =
        WriteFile(file, content.data(), static_cast<DWORD>(content.size()), &written, nullptr) &&
        written == content.size();
    // Taken before CloseHandle, which may change the thread's last error.
    const DWORD writeError = GetLastError();
    CloseHandle(file);
    if (!wrote) error = Failed("WriteFile", writeError);
    return wrote;
}

}  // namespace

bool Carry(const Step& step, std::string& error) {
    return step.kind == Step::Kind::File ? CarryFileStep(step, error)
                                         : CarryRegistryStep(step, error);
}

}  // namespace Varnex::DemoInstaller
