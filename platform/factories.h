#pragma once

namespace Varnex::Platform {

// Hands the Core this platform's implementations of its abstract classes and the
// system's ANSI code page conversion, and gives the log its time source. Called by the
// program's composition root, before anything logs.
void InstallFactories();

}  // namespace Varnex::Platform
