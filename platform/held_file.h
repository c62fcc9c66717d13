// A downloaded or written program must be the one that is checked and then run: between
// the check and the run another program of the same user could replace it. A held file is
// open for reading and shares nothing but reading, so while it is held nobody can write,
// delete or replace it, and Windows can still read it and start it.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <system_error>

namespace Varnex::Platform {

class HeldFile {
public:
    HeldFile();
    ~HeldFile();
    HeldFile(HeldFile&&) noexcept;
    HeldFile& operator=(HeldFile&&) noexcept;

    // Holds the file at `path`; not held when it cannot be opened so, for example while
    // another program has it open for writing.
    static HeldFile Open(std::wstring path);

    bool IsHeld() const;
    const std::wstring& Path() const { return path_; }
    // Why it is not held.
    std::error_code Failure() const { return failure_; }

    // WinVerifyTrust's verdict on the held file, read through the handle: no error when its
    // signature verifies up to a trusted root.
    std::error_code SignatureError() const;

private:
    struct Handle;

    std::wstring path_;
    std::unique_ptr<Handle> handle_;
    std::error_code failure_;
};

// A file written anew, shared with nobody while it is written, then held.
class NewFile {
public:
    enum class Creation { Replace, OnlyNew };

    // Creates the file, replacing one that is there, or with OnlyNew failing
    // (ERROR_FILE_EXISTS) when there is one; IsOpen() tells whether that worked.
    explicit NewFile(std::wstring path, Creation creation = Creation::Replace);
    ~NewFile();
    NewFile(const NewFile&) = delete;
    NewFile& operator=(const NewFile&) = delete;

    bool IsOpen() const;
    // Why it did not open, or why the last write failed.
    std::error_code Failure() const { return failure_; }

    // False when the write failed or fell short.
    bool Write(std::string_view bytes);

    // Closes the writer and holds the file at once. A writer cannot become a reader, so
    // the file is held by nobody for the moment between the two calls.
    HeldFile Hold();

private:
    struct Handle;

    std::wstring path_;
    std::unique_ptr<Handle> writer_;
    std::error_code failure_;
};

}  // namespace Varnex::Platform
