#pragma once

class EvEvent;

// An option value of the form "first:second": the first run of characters
// other than ":" (leading ":" skipped) and the run after the ":" that ends it
// (a third part is ignored), each read whole as a 32-bit decimal number. A
// part that is no number counts as missing.
class ColonValue {
public:
    explicit ColonValue(const char* value);

    bool HasFirst() const { return m_hasFirst; }
    int First() const { return m_first; }
    bool HasSecond() const { return m_hasSecond; }
    int Second() const { return m_second; }
    // Whether a part is there but is no number.
    bool Unread() const { return m_unread; }

    // The "-selonline" value "streams:group" over the current counts: a part
    // that is missing keeps its count. False when the log-stream count is not
    // positive; a negative group becomes 0.
    static bool ReadSelOnline(const char* value, int& streams, int& group, EvEvent& event, const char* tag);

private:
    bool m_hasFirst = false;
    int m_first = 0;
    bool m_hasSecond = false;
    int m_second = 0;
    bool m_unread = false;
};
