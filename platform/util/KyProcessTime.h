#pragma once

// When this process started, in seconds since 1970, rounded down to a whole
// minute; the current time when the system does not tell.
long long GetProcessTimeRoundedOffInMinutes();
