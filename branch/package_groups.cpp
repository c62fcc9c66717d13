#include "branch/package_groups.h"

#include <algorithm>

namespace Varnex::Branch {

bool IsUsableGroup(const Core::PackageList& packages) {
    return !packages.empty() && std::none_of(packages.begin(), packages.end(),
                                             [](const auto& package) { return package->Hide(); });
}

}  // namespace Varnex::Branch
