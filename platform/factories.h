#pragma once

namespace Varnex::Platform {

// Hands the Core this platform's implementations of its abstract classes, and the
// system's ANSI code page conversion. Called once at start-up, before anything logs.
void InstallFactories();

}  // namespace Varnex::Platform
