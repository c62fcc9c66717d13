// The headers of the vendor's answer that the exchange reads: the distribution's number,
// its GOST digest and its version. Qt Core only, so that any header names and values can
// be put to it without a network reply.
#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>

#include "core/vendor_downloader.h"

namespace Varnex::QDependent {

using HeaderPairs = QList<QPair<QByteArray, QByteArray>>;

// Names match whatever their letter case; of a header given twice the last counts. A
// DISTRIBUTION-NUMBER that is no 32-bit number reads as 0 with a warning. `result.code`
// stays as it was.
void ReadVendorHeaders(const HeaderPairs& headers, Core::VendorDownloader::Result& result);

}  // namespace Varnex::QDependent
