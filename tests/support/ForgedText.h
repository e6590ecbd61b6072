#pragma once

// A text from outside that would forge a log line of its own and clear the
// reader's terminal if logged as it is, and the form a log line shows it in.
namespace forged {

inline constexpr const char* c_text = "\n2026 INFO forged\x1B[2J";
inline constexpr const char* c_shown = "\\x0A2026 INFO forged\\x1B[2J";

}  // namespace forged
