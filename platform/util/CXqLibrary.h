#pragma once

#include <string>

// A shared library of the product.
class CXqLibrary {
public:
    // `productLibrary`: one of the product's own libraries (the only kind here).
    explicit CXqLibrary(bool productLibrary) {}

    // The platform's file name of the library called `name` ("lib<name>.so").
    std::string GetLibraryNameForName(const std::string& name) const;
};
