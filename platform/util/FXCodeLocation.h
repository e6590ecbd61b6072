#pragma once

// Source location of a failure. It points at literals and owns nothing.
class FXCodeLocation {
public:
    FXCodeLocation(const char* file, const char* signature, int line)
        : m_file(file), m_signature(signature), m_line(line)
    {}
    ~FXCodeLocation() {}

    const char* File() const { return m_file; }
    const char* Signature() const { return m_signature; }
    int Line() const { return m_line; }

private:
    const char* m_file;
    const char* m_signature;
    int m_line;
};
