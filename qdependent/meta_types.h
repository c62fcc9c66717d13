// The types that travel in queued signal connections between the worker and the GUI.
#pragma once

#include <QMetaType>

#include "core/core_status.h"
#include "core/web_browser.h"
#include "crypto/cert.h"

namespace Varnex::QDependent::MetaTypes {

using CoreStatus = Core::CoreStatus;
using WebBrowserType = Core::WebBrowser::Type;
using Certs = Crypto::Certs;

// Registers them, and the record of the registration form (CryptoProForm::User), with Qt
// under their full names. Called once at start.
void Register();

}  // namespace Varnex::QDependent::MetaTypes

Q_DECLARE_METATYPE(Varnex::QDependent::MetaTypes::CoreStatus)
Q_DECLARE_METATYPE(Varnex::QDependent::MetaTypes::WebBrowserType)
Q_DECLARE_METATYPE(Varnex::QDependent::MetaTypes::Certs)
