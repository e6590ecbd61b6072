#pragma once

// Whether the subclient's backups are indexed with indexing version 2; 0 when
// the Varnhub server answered (useV2 then filled), non-zero otherwise.
int shouldUseIndexingV2(long long fendralId, int subclientId, bool& useV2);
