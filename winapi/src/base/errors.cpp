// Windows error numbers as a std::error_category, with the messages Windows gives in US
// English, as the MinGW build's std::system_category gives them: FormatMessage's text
// without its closing ".\r\n", and "Unknown error code" for a number without one.
#include <string>

#include "winapi/windows_api.h"

namespace Varnex::WinApi {
namespace {

thread_local DWORD lastError = ERROR_SUCCESS;

class StandInSystemCategory final : public std::error_category {
public:
    const char* name() const noexcept override { return "system"; }

    std::string message(int number) const override {
        switch (static_cast<DWORD>(number)) {
            case ERROR_SUCCESS:
                return "The operation completed successfully";
            case ERROR_INVALID_FUNCTION:
                return "Incorrect function";
            case ERROR_FILE_NOT_FOUND:
                return "The system cannot find the file specified";
            case ERROR_PATH_NOT_FOUND:
                return "The system cannot find the path specified";
            case ERROR_TOO_MANY_OPEN_FILES:
                return "The system cannot open the file";
            case ERROR_ACCESS_DENIED:
                return "Access is denied";
            case ERROR_INVALID_HANDLE:
                return "The handle is invalid";
            case ERROR_NOT_ENOUGH_MEMORY:
                return "Not enough memory resources are available to process this command";
            case ERROR_BAD_FORMAT:
                return "An attempt was made to load a program with an incorrect format";
            case ERROR_INVALID_DATA:
                return "The data is invalid";
            case ERROR_OUTOFMEMORY:
                return "Not enough memory resources are available to complete this operation";
            case ERROR_WRITE_PROTECT:
                return "The media is write protected";
            case ERROR_SHARING_VIOLATION:
                return "The process cannot access the file because it is being used by another "
                       "process";
            case ERROR_NOT_SUPPORTED:
                return "The request is not supported";
            case ERROR_FILE_EXISTS:
                return "The file exists";
            case ERROR_INVALID_PARAMETER:
                return "The parameter is incorrect";
            case ERROR_BROKEN_PIPE:
                return "The pipe has been ended";
            case ERROR_NO_DATA:
                return "The pipe is being closed";
            case ERROR_DISK_FULL:
                return "There is not enough space on the disk";
            case ERROR_CALL_NOT_IMPLEMENTED:
                return "This function is not supported on this system";
            case ERROR_INSUFFICIENT_BUFFER:
                return "The data area passed to a system call is too small";
            case ERROR_MOD_NOT_FOUND:
                return "The specified module could not be found";
            case ERROR_BAD_PATHNAME:
                return "The specified path is invalid";
            case ERROR_ALREADY_EXISTS:
                return "Cannot create a file when that file already exists";
            case ERROR_BAD_EXE_FORMAT:
                return "%1 is not a valid Win32 application";
            case ERROR_MORE_DATA:
                return "More data is available";
            case ERROR_NO_MORE_ITEMS:
                return "No more data is available";
            case ERROR_DIRECTORY:
                return "The directory name is invalid";
            case ERROR_NOACCESS:
                return "Invalid access to memory location";
            case ERROR_BADKEY:
                return "The configuration registry key is invalid";
            case ERROR_CANTOPEN:
                return "The configuration registry key could not be opened";
            case ERROR_CANTREAD:
                return "The configuration registry key could not be read";
            case ERROR_CANTWRITE:
                return "The configuration registry key could not be written";
            case ERROR_KEY_DELETED:
                return "Illegal operation attempted on a registry key that has been marked for "
                       "deletion";
            case ERROR_NO_UNICODE_TRANSLATION:
                return "No mapping for the Unicode character exists in the target multi-byte code "
                       "page";
            case ERROR_OLD_WIN_VERSION:
                return "The specified program requires a newer version of Windows";
            case ERROR_CANCELLED:
                return "The operation was canceled by the user";
            case ERROR_NO_SUCH_USER:
                return "The specified account does not exist";
            case ERROR_INVALID_WINDOW_HANDLE:
                return "Invalid window handle";
            case ERROR_DATATYPE_MISMATCH:
                return "The data supplied is of the wrong type";
            case ERROR_UNSUPPORTED_TYPE:
                return "Data of this type is not supported";
            case ERROR_INSTALL_USEREXIT:
                return "User cancelled installation";
            case ERROR_INSTALL_FAILURE:
                return "Fatal error during installation";
            case ERROR_INSTALL_PACKAGE_OPEN_FAILED:
                return "This installation package could not be opened. Verify that the package "
                       "exists and that you can access it, or contact the application vendor to "
                       "verify that this is a valid Windows Installer package";
            case ERROR_INSTALL_PACKAGE_INVALID:
                return "This installation package could not be opened. Contact the application "
                       "vendor to verify that this is a valid Windows Installer package";
            case ERROR_PRODUCT_VERSION:
                return "Another version of this product is already installed. Installation of "
                       "this version cannot continue. To configure or remove the existing "
                       "version of this product, use Add/Remove Programs on the Control Panel";
            case ERROR_SUCCESS_REBOOT_REQUIRED:
                return "The requested operation is successful. Changes will not be effective "
                       "until the system is rebooted";
            case static_cast<DWORD>(NTE_BAD_UID):
                return "Bad UID";
            case static_cast<DWORD>(NTE_BAD_HASH):
                return "Bad Hash";
            case static_cast<DWORD>(NTE_BAD_ALGID):
                return "Invalid algorithm specified";
            case static_cast<DWORD>(NTE_BAD_FLAGS):
                return "Invalid flags specified";
            case static_cast<DWORD>(NTE_BAD_TYPE):
                return "Invalid type specified";
            case static_cast<DWORD>(NTE_BAD_HASH_STATE):
                return "Hash not valid for use in specified state";
            case static_cast<DWORD>(NTE_BAD_PROV_TYPE):
                return "Invalid provider type specified";
            case static_cast<DWORD>(NTE_BAD_KEYSET):
                return "Keyset does not exist";
            case static_cast<DWORD>(NTE_PROV_TYPE_NOT_DEF):
                return "Provider type not defined";
            case static_cast<DWORD>(NTE_PROV_TYPE_ENTRY_BAD):
                return "Provider type as registered is invalid";
            case static_cast<DWORD>(NTE_KEYSET_NOT_DEF):
                return "The keyset is not defined";
            case static_cast<DWORD>(NTE_PROV_TYPE_NO_MATCH):
                return "Provider type does not match registered value";
            case static_cast<DWORD>(NTE_PROV_DLL_NOT_FOUND):
                return "Provider DLL could not be found";
            case static_cast<DWORD>(NTE_BAD_KEY_STATE):
                return "Key not valid for use in specified state";
            case static_cast<DWORD>(NTE_NO_KEY):
                return "Key does not exist";
            case static_cast<DWORD>(E_INVALIDARG):
                return "The parameter is incorrect";
            case static_cast<DWORD>(CRYPT_E_NOT_FOUND):
                return "Cannot find object or property";
            case static_cast<DWORD>(CRYPT_E_EXISTS):
                return "The object or property already exists";
            case static_cast<DWORD>(CRYPT_E_NO_KEY_PROPERTY):
                return "Cannot find the certificate and private key for decryption";
            case static_cast<DWORD>(CRYPT_E_PENDING_CLOSE):
                return "Final closure is pending until additional frees or closes";
            case static_cast<DWORD>(CRYPT_E_ASN1_EOD):
                return "ASN1 unexpected end of data";
            case static_cast<DWORD>(CRYPT_E_ASN1_CORRUPT):
                return "ASN1 corrupted data";
            case static_cast<DWORD>(CRYPT_E_ASN1_BADTAG):
                return "ASN1 bad tag value met";
            case static_cast<DWORD>(TRUST_E_PROVIDER_UNKNOWN):
                return "Unknown trust provider";
            case static_cast<DWORD>(TRUST_E_ACTION_UNKNOWN):
                return "The trust verification action specified is not supported by the "
                       "specified trust provider";
            case static_cast<DWORD>(TRUST_E_SUBJECT_FORM_UNKNOWN):
                return "The form specified for the subject is not one supported or known by the "
                       "specified trust provider";
            case static_cast<DWORD>(TRUST_E_SYSTEM_ERROR):
                return "A system-level error occurred while verifying trust";
            case static_cast<DWORD>(TRUST_E_NOSIGNATURE):
                return "No signature was present in the subject";
            case static_cast<DWORD>(TRUST_E_BAD_DIGEST):
                return "The digital signature of the object did not verify";
            case static_cast<DWORD>(CERT_E_UNTRUSTEDROOT):
                return "A certificate chain processed, but terminated in a root certificate "
                       "which is not trusted by the trust provider";
            case static_cast<DWORD>(CERT_E_CHAINING):
                return "A certificate chain could not be built to a trusted root authority";
            case static_cast<DWORD>(CERT_E_EXPIRED):
                return "A required certificate is not within its validity period when "
                       "verifying against the current system clock or the timestamp in the "
                       "signed file";
            case static_cast<DWORD>(SCARD_F_INTERNAL_ERROR):
                return "An internal consistency check failed";
            case static_cast<DWORD>(SCARD_E_INVALID_HANDLE):
                return "The supplied handle was invalid";
            case static_cast<DWORD>(SCARD_E_INVALID_PARAMETER):
                return "One or more of the supplied parameters could not be properly interpreted";
            case static_cast<DWORD>(SCARD_E_NO_MEMORY):
                return "Not enough memory available to complete this command";
            case static_cast<DWORD>(SCARD_E_INSUFFICIENT_BUFFER):
                return "The data buffer to receive returned data is too small for the returned "
                       "data";
            case static_cast<DWORD>(SCARD_E_INVALID_VALUE):
                return "One or more of the supplied parameters values could not be properly "
                       "interpreted";
            case static_cast<DWORD>(SCARD_E_NO_SERVICE):
                return "The Smart Card Resource Manager is not running";
            case static_cast<DWORD>(SCARD_E_NO_READERS_AVAILABLE):
                return "Cannot find a smart card reader";
            default:
                return "Unknown error code";
        }
    }
};

}  // namespace

const std::error_category& SystemCategory() noexcept {
    static const StandInSystemCategory category;
    return category;
}

}  // namespace Varnex::WinApi

DWORD WINAPI GetLastError() { return Varnex::WinApi::lastError; }

void WINAPI SetLastError(DWORD error) { Varnex::WinApi::lastError = error; }
