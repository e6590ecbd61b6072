#pragma once

#include <string>

// The client that this installation serves (its "focus").
class KYPI_Focus {
public:
    // The focus client's name; empty when the installation names none.
    // `local` asks for this machine's client (the only one there is here).
    static std::string getFocusClientName(bool local);
    // The name of this installation of the product; empty when it names none.
    static std::string getFocus();
};
