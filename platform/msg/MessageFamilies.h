#pragma once

// Registration of the generated message families with the message library.
// A caller registers a family before it builds or reads one of its messages;
// registering again is harmless.
namespace databrowse {
void RegisterSubsystem();
}
namespace Indexing {
void RegisterSubsystem();
}
namespace IdxMetadata {
void RegisterSubsystem();
}
namespace Common {
void RegisterSubsystem();
}
