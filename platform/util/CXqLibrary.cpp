/*
 * Maps a library name to its file name, for example "x" to "libx.so".
 */
#include "util/CXqLibrary.h"

std::string CXqLibrary::GetLibraryNameForName(const std::string& name) const { return "lib" + name + ".so"; }
