#include "msg/MessageFamilies.h"

// Every message of this message library is a CNMessageBase addressed by class
// and number; there is no per-family table to fill.
namespace databrowse {
void RegisterSubsystem() {}
}
namespace Indexing {
void RegisterSubsystem() {}
}
namespace IdxMetadata {
void RegisterSubsystem() {}
}
namespace Common {
void RegisterSubsystem() {}
}
