#include "tools/cpverify/gost_digest.h"

#include <rhash.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace Varnex::Tools::CpVerify {
namespace {

// A distribution is hundreds of megabytes: it passes through one buffer of this size.
constexpr std::size_t BlockSize = 64 * 1024;

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

struct ContextFreer {
    void operator()(rhash_context* context) const { rhash_free(context); }
};

std::FILE* OpenForReading(const std::filesystem::path& file) {
#ifdef _WIN32
    return _wfopen(file.c_str(), L"rb");
#else
    return std::fopen(file.c_str(), "rb");
#endif
}

// librhash's static data of its algorithms is set up once, before any hash.
void InitializeLibraryOnce() {
    static const bool initialized = (rhash_library_init(), true);
    static_cast<void>(initialized);
}

}  // namespace

std::optional<unsigned> HashOfAlgorithm(const std::string& name) {
    if (name == "GR3411_2012_256") return RHASH_GOST12_256;
    if (name == "GR3411") return RHASH_GOST94_CRYPTOPRO;
    return std::nullopt;
}

std::optional<std::string> FileDigest(const std::filesystem::path& file, unsigned hash,
                                      std::string& error) {
    InitializeLibraryOnce();
    const std::unique_ptr<std::FILE, FileCloser> stream(OpenForReading(file));
    if (!stream) {
        error = std::strerror(errno);
        return std::nullopt;
    }
    const std::unique_ptr<rhash_context, ContextFreer> context(rhash_init(hash));
    if (!context) {
        error = "librhash cannot compute this hash";
        return std::nullopt;
    }
    std::vector<char> block(BlockSize);
    std::size_t count;
    while ((count = std::fread(block.data(), 1, block.size(), stream.get())) > 0) {
        rhash_update(context.get(), block.data(), count);
    }
    // A folder opens, and fails at its first read.
    if (std::ferror(stream.get())) {
        error = std::strerror(errno);
        return std::nullopt;
    }
    rhash_final(context.get(), nullptr);
    // Two hexadecimal digits a byte, and room for the zero librhash may write after them.
    std::string digest(2 * rhash_get_digest_size(hash) + 1, '\0');
    digest.resize(rhash_print(digest.data(), context.get(), hash, RHPR_HEX | RHPR_UPPERCASE));
    return digest;
}

}  // namespace Varnex::Tools::CpVerify
