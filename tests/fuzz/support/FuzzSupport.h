#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Helpers the fuzz targets share.
namespace fuzz {

// A private temporary directory for this process, made on first use and
// removed at exit.
const std::string& TempDir();

// Replaces a file's content with the given bytes.
void WriteFile(const std::string& path, const uint8_t* data, size_t size);

// Splits an input at its first newline: the head (without the newline) and
// what follows; without a newline the head is empty and the rest is all.
void SplitFirstLine(const uint8_t* data, size_t size, std::string& head, std::string& rest);

// A fresh simulation for the next input, with a call log too small to grow.
void ResetSimulation();

}  // namespace fuzz
