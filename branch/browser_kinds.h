// The browsers the extension step offers, as the wizard shows them, and the application
// context's chosen browser as the extension screens read and replace it.
#pragma once

#include <QString>
#include <memory>
#include <vector>

#include "core/web_browser.h"

namespace Varnex::Branch::BrowserKinds {

using Kind = Core::WebBrowser::Type;

// Yandex Browser and Google Chrome only.
bool IsOffered(Kind kind);
// The name shown for an offered kind; empty for any other.
QString DisplayName(Kind kind);
// The icon's resource path; the warning icon for a kind not offered.
QString IconPath(Kind kind);

bool Contains(const std::vector<Kind>& kinds, Kind kind);
// The installed kinds, asked of `browser`, or of a new browser object when there is none.
std::vector<Kind> Installed(const std::shared_ptr<Core::WebBrowser>& browser);
// The kind of the chosen browser; None when none is chosen.
Kind ChosenKind();
// A new browser object bound to `kind` becomes the chosen browser; when it cannot be
// bound, the chosen browser stays as it was.
bool Choose(Kind kind);

}  // namespace Varnex::Branch::BrowserKinds
