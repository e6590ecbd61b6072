#include "index/DBLogBackupData.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

#include "index/standin/DBLogBackupDataWriterImpl.h"
#include "sim/Simulation.h"
#include "util/CXqDirectory.h"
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

struct DataServerContext::Impl {
    std::string fsParams;
};

DataServerContext::DataServerContext(const std::string& fsParams) : m_impl(new Impl{fsParams}) {}

DataServerContext::~DataServerContext() = default;

const std::string& DataServerContext::getFSParams() const { return m_impl->fsParams; }

DBLogBackupDataWriter::DBLogBackupDataWriter(const std::string& directory) : m_impl(new Impl{directory}) {}

DBLogBackupDataWriter::~DBLogBackupDataWriter() = default;

struct DBLogBackupDataReader::Impl {
    std::string directory;
};

DBLogBackupDataReader::DBLogBackupDataReader(const std::string& directory) : m_impl(new Impl{directory}) {}

DBLogBackupDataReader::~DBLogBackupDataReader() = default;

CXqError DBLogBackupDataWriter::writeMetadata(const std::string& content, const std::string& fileName)
{
    static const char* sig = "CXqError DBLogBackupDataWriter::writeMetadata(const string&, const string&)";
    if (sim::Hit(sim::call::DBLogBackupDataWriter::writeMetadata, {fileName, std::to_string(content.size())}))
        return Failure(sig, EIO, "data server refused metadata file [" + fileName + "]");
    if (!IsPlainName(fileName))
        return Failure(sig, EINVAL, "invalid metadata file name [" + fileName + "]");
    // The folder's name comes from the temporary-folder setting: made without
    // following a link, the owner's alone whatever the umask.
    const CXqError made = CXqDirectory::Create(m_impl->directory, false);
    if (made.IsError())
        return made;
    const std::string path = m_impl->directory + "/" + fileName;
    // A fresh name of our own: a planted link at a guessable name is never followed.
    std::string temp = path + ".tmp.XXXXXX";
    const int fd = ::mkstemp(&temp[0]);
    if (fd < 0)
        return Failure(sig, errno, "cannot create a temporary file for [" + path + "]");
    size_t written = 0;
    while (written < content.size()) {
        const ssize_t n = ::write(fd, content.data() + written, content.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        written += static_cast<size_t>(n);
    }
    if (::close(fd) != 0 || written != content.size()) {
        std::remove(temp.c_str());
        return Failure(sig, EIO, "cannot write [" + temp + "]");
    }
    if (std::rename(temp.c_str(), path.c_str()) != 0) {
        const int e = errno;
        std::remove(temp.c_str());
        return Failure(sig, e, "cannot rename to [" + path + "]");
    }
    return CXqError::Success();
}
