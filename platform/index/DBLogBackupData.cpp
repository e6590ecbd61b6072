#include "index/DBLogBackupData.h"

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

#include "sim/Simulation.h"
#include "util/FXErrorUtil.h"

namespace {

CXqError Failure(const char* signature, int errNo, const std::string& what)
{
    return FXErrorUtil::ErrorErrNo(FXCodeLocation(__FILE__, signature, __LINE__), errNo, "%s", what.c_str());
}

// A plain file name: no directories, not "." or "..".
bool IsPlainName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

}  // namespace

DBLogBackupDataWriter::DBLogBackupDataWriter(const std::string& directory) : m_directory(directory) {}

CXqError DBLogBackupDataWriter::writeMetadata(const std::string& content, const std::string& fileName)
{
    static const char* sig = "CXqError DBLogBackupDataWriter::writeMetadata(const string&, const string&)";
    if (sim::Hit(sim::call::DBLogBackupDataWriter::writeMetadata, {fileName, std::to_string(content.size())}))
        return Failure(sig, EIO, "data server refused metadata file [" + fileName + "]");
    if (!IsPlainName(fileName))
        return Failure(sig, EINVAL, "invalid metadata file name [" + fileName + "]");
    if (::mkdir(m_directory.c_str(), 0700) != 0 && errno != EEXIST)
        return Failure(sig, errno, "cannot create directory [" + m_directory + "]");
    const std::string path = m_directory + "/" + fileName;
    const std::string temp = path + ".tmp." + std::to_string(::getpid());
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << content;
        out.flush();
        if (!out) {
            std::remove(temp.c_str());
            return Failure(sig, EIO, "cannot write [" + temp + "]");
        }
    }
    if (std::rename(temp.c_str(), path.c_str()) != 0) {
        const int e = errno;
        std::remove(temp.c_str());
        return Failure(sig, e, "cannot rename to [" + path + "]");
    }
    return CXqError::Success();
}
