// How a held download reaches the code that runs it. The core's download roads hand back
// a path only; a download made on a thread while a HeldDownloads exists there hands its
// held file over to it, and the caller that runs the file collects it by its path.
#pragma once

#include <string>
#include <vector>

#include "platform/held_file.h"

namespace Varnex::Platform {

class HeldDownloads {
public:
    // Collects the downloads of this thread until it is destroyed.
    HeldDownloads();
    ~HeldDownloads();
    HeldDownloads(const HeldDownloads&) = delete;
    HeldDownloads& operator=(const HeldDownloads&) = delete;

    // Gives a downloaded file to this thread's collector; lets it go when there is none.
    static void Offer(HeldFile file);

    // The held file of a download to `path`; not held when no download handed it over.
    HeldFile Take(const std::wstring& path);

private:
    HeldDownloads* const outer_;
    std::vector<HeldFile> files_;
};

}  // namespace Varnex::Platform
