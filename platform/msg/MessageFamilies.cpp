#include "msg/MessageFamilies.h"

// Every message of this message library is a CNMessageBase addressed by class
// and number; there is no per-family table to fill.
namespace databrowse {
void RegisterSubsystem() {}
}  // namespace databrowse
namespace Indexing {
void RegisterSubsystem() {}
}  // namespace Indexing
namespace IdxMetadata {
void RegisterSubsystem() {}
}  // namespace IdxMetadata
namespace Common {
void RegisterSubsystem() {}
}  // namespace Common
