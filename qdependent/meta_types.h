#pragma once

namespace Varnex::QDependent::MetaTypes {

// Registers the types that travel in queued signal connections. Called once at start.
void Register();

}  // namespace Varnex::QDependent::MetaTypes
