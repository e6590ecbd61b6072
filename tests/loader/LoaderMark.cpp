// A library that says, as the loader maps it, which copy of it was chosen: a
// test plants copies where a library path must not reach and reads the
// program's output for the one it loaded.
#include <dlfcn.h>
#include <unistd.h>

#include <string>

namespace {

__attribute__((constructor)) void SayWhichCopy()
{
    Dl_info info;
    if (::dladdr(reinterpret_cast<void*>(&SayWhichCopy), &info) == 0 || !info.dli_fname)
        return;
    const std::string line = std::string("loaded ") + info.dli_fname + "\n";
    if (::write(STDOUT_FILENO, line.data(), line.size()) < 0)
        return;
}

}  // namespace

extern "C" int ora_loader_mark() { return 0; }
