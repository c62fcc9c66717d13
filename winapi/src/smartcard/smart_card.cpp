// The smart-card service: contexts, and the readers of the simulated machine, which are
// the subkeys of HKLM\SOFTWARE\Microsoft\Cryptography\Calais\Readers.
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <string>

#include "winapi/src/base/handles.h"
#include "winapi/src/registry/registry_store.h"
#include "winapi/src/text/text.h"
#include "winapi/windows_api.h"

using namespace Varnex::WinApi;

namespace {

// A resource manager context with the lists it allocated for its caller, which go with it.
class SmartCardContext final : public Handles::Object {
public:
    // Copies the bytes into an array the context owns and files it under its own address, so that
    // Free can find it from nothing but the pointer the caller got. The pointer stays good until
    // Free is called with it or the context is destroyed.
    const char* Keep(const std::string& bytes) {
        auto copy = std::make_unique<char[]>(bytes.size());
        std::memcpy(copy.get(), bytes.data(), bytes.size());
        // Taken before the move, which leaves `copy` null; the array itself does not move, so the
        // address still holds afterwards.
        const char* kept = copy.get();
        std::lock_guard<std::mutex> guard(lock_);
        allocations_[kept] = std::move(copy);
        return kept;
    }

    // Erasing the entry destroys its unique_ptr and with it the array. A pointer this context did
    // not hand out, or one already freed, erases nothing and gives false.
    bool Free(LPCVOID memory) {
        std::lock_guard<std::mutex> guard(lock_);
        return allocations_.erase(memory) == 1;
    }

private:
    // Guards `allocations_`, since several threads may list and free through one context at the
    // same time.
    std::mutex lock_;
    std::map<LPCVOID, std::unique_ptr<char[]>> allocations_;
};

// An SCARDCONTEXT is the handle value under another type. The shared pointer keeps the context
// alive for the rest of a call even if another thread releases the handle meanwhile.
std::shared_ptr<SmartCardContext> FindContext(SCARDCONTEXT context) {
    return Handles::FindAs<SmartCardContext>(reinterpret_cast<HANDLE>(context));
}

// The readers' names in the ANSI code page as one multi-string; empty when there is none.
bool ReaderList(std::string& list) {
    // The list is built from one snapshot of the registry. False means the registry could not be
    // read; a missing or empty Readers key is a success with an empty list.
    RegistryStore::Snapshot snapshot;
    if (RegistryStore::Read(RegistryStore::Hive::LocalMachine, snapshot) != ERROR_SUCCESS)
        return false;
    list.clear();
    const RegistryNode* readers =
        snapshot.root->Find({"SOFTWARE", "Microsoft", "Cryptography", "Calais", "Readers"});
    // Leaves before the final zero is added, since ListReaders tells "no readers" by the list
    // being empty.
    if (!readers || readers->SubKeys().empty()) return true;
    for (const RegistryNode& reader : readers->SubKeys()) {
        list += Text::Utf8ToAnsi(reader.Name());
        list += '\0';
    }
    // A second zero in a row ends the multi-string: readers "A" and "B" give A, 0, B, 0, 0, which
    // is 5 bytes.
    list += '\0';
    return true;
}

LONG ListReaders(SCARDCONTEXT hContext, LPSTR mszReaders, LPDWORD pcchReaders) {
    const auto context = FindContext(hContext);
    if (!context) return SCARD_E_INVALID_HANDLE;
    if (!pcchReaders) return SCARD_E_INVALID_PARAMETER;
    std::string list;
    if (!ReaderList(list)) return SCARD_F_INTERNAL_ERROR;
    if (list.empty()) return SCARD_E_NO_READERS_AVAILABLE;

    // Read before `*pcchReaders` is overwritten with the size, because it carries both the
    // buffer's capacity and the auto-allocate request.
    const DWORD offered = *pcchReaders;
    const auto size = static_cast<DWORD>(list.size());
    // In this mode `mszReaders` is really the address of a pointer, which receives a list owned by
    // the context. The caller gives it back through SCardFreeMemory, or it goes with the context.
    if (offered == SCARD_AUTOALLOCATE) {
        if (!mszReaders) return SCARD_E_INVALID_PARAMETER;
        *reinterpret_cast<const char**>(mszReaders) = context->Keep(list);
        *pcchReaders = size;
        return SCARD_S_SUCCESS;
    }
    *pcchReaders = size;
    // Without a buffer the call is a size query. The size, both closing zeros counted, is stored
    // by now, so a caller whose buffer is too small also learns what to allocate.
    if (!mszReaders) return SCARD_S_SUCCESS;
    if (offered < size) return SCARD_E_INSUFFICIENT_BUFFER;
    std::memcpy(mszReaders, list.data(), size);
    return SCARD_S_SUCCESS;
}

// The service's functions return their error; none lets an exception out.
template <class Work>
LONG Guard(const Work& work) noexcept {
    // The functions below have C signatures, so an exception must end here. Running out of memory
    // keeps its own code and has to be caught ahead of the general case.
    try {
        return work();
    } catch (const std::bad_alloc&) {
        return SCARD_E_NO_MEMORY;
    } catch (...) {
        return SCARD_F_INTERNAL_ERROR;
    }
}

}  // namespace

LONG WINAPI SCardEstablishContext(DWORD dwScope, LPCVOID, LPCVOID, LPSCARDCONTEXT phContext) {
    return Guard([&] {
        if (!phContext) return SCARD_E_INVALID_PARAMETER;
        if (dwScope != SCARD_SCOPE_USER && dwScope != SCARD_SCOPE_SYSTEM)
            return SCARD_E_INVALID_VALUE;
        *phContext =
            reinterpret_cast<SCARDCONTEXT>(Handles::Add(std::make_shared<SmartCardContext>()));
        return SCARD_S_SUCCESS;
    });
}

// Drops the handle table's reference. The lists still held by the context are freed once the last
// call using it has finished.
LONG WINAPI SCardReleaseContext(SCARDCONTEXT hContext) {
    return Guard([&] {
        return Handles::RemoveAs<SmartCardContext>(reinterpret_cast<HANDLE>(hContext))
                   ? SCARD_S_SUCCESS
                   : SCARD_E_INVALID_HANDLE;
    });
}

// The reader groups argument is ignored: the readers of every group are listed.
LONG WINAPI SCardListReadersA(SCARDCONTEXT hContext, LPCSTR, LPSTR mszReaders,
                              LPDWORD pcchReaders) {
    return Guard([&] { return ListReaders(hContext, mszReaders, pcchReaders); });
}

// The memory must come from this same context; each context knows just its own allocations.
LONG WINAPI SCardFreeMemory(SCARDCONTEXT hContext, LPCVOID pvMem) {
    return Guard([&] {
        const auto context = FindContext(hContext);
        if (!context) return SCARD_E_INVALID_HANDLE;
        return context->Free(pvMem) ? SCARD_S_SUCCESS : SCARD_E_INVALID_PARAMETER;
    });
}
