#pragma once

// Walks an agent's command-line words; a word that takes a value consumes the
// next one, whatever it is. A null word reads as an empty one.
class ArgWords {
public:
    ArgWords(int argc, char** argv) : m_argc(argc), m_argv(argv), m_index(-1) {}
    // The next word, or null after the last.
    const char* Next()
    {
        if (m_index + 1 >= m_argc)
            return nullptr;
        ++m_index;
        return m_argv[m_index] ? m_argv[m_index] : "";
    }
    // Hands the last word back, to be read as a word of its own.
    void Back() { --m_index; }

private:
    int m_argc;
    char** m_argv;
    int m_index;
};
