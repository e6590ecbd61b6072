/*
 * Keeps the settings of a data server context and the folders of the log-backup data reader and
 * writer, and writes metadata files for the writer. writeMetadata checks the file name and holds a
 * descriptor of its folder across calls under a mutex. It makes that folder anew if it has been
 * removed, and writes each file whole through a temporary file that is then renamed to the
 * requested name.
 */
#include "index/DBLogBackupData.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "host/files/WholeFileWrite.h"
#include "index/standin/DBLogBackupDataWriterImpl.h"
#include "sim/Simulation.h"
#include "util/FXErrorUtil.h"
#include "util/standin/StandinSettings.h"

namespace {

CXqError Failure(const char* signature, int errNo, const std::string& what)
{
    return FXErrorUtil::ErrorErrNo(FXCodeLocation(__FILE__, signature, __LINE__), errNo, "%s", what.c_str());
}

// A plain file name: no directories, not "." or "..".
bool IsPlainName(const std::string& name)
{
    // Rejects names that could leave the folder or cut the name short: "a/b" and ".." fail, while
    // "..log" passes, because only the exact dot names are refused.
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

const mode_t c_metadataMode = 0600;

}  // namespace

// The held folder descriptor is closed with the writer; -1 means none is held yet.
DBLogBackupDataWriter::Impl::~Impl()
{
    if (held >= 0)
        ::close(held);
}

struct DataServerContext::Impl {
    std::string fsParams;
};

DataServerContext::DataServerContext(const std::string& fsParams) : m_impl(new Impl{fsParams}) {}

DataServerContext::~DataServerContext() = default;

const std::string& DataServerContext::getFSParams() const { return m_impl->fsParams; }

DBLogBackupDataWriter::DBLogBackupDataWriter(const std::string& directory) : m_impl(new Impl(directory)) {}

DBLogBackupDataWriter::~DBLogBackupDataWriter() = default;

struct DBLogBackupDataReader::Impl {
    std::string directory;
};

DBLogBackupDataReader::DBLogBackupDataReader(const std::string& directory) : m_impl(new Impl{directory}) {}

DBLogBackupDataReader::~DBLogBackupDataReader() = default;

CXqError DBLogBackupDataWriter::writeMetadata(const std::string& content, const std::string& fileName)
{
    static const char* sig = "CXqError DBLogBackupDataWriter::writeMetadata(const string&, const string&)";
    // A failure armed for this call returns EIO before the name is even checked.
    if (sim::Hit(sim::call::DBLogBackupDataWriter::writeMetadata, {fileName, std::to_string(content.size())}))
        return Failure(sig, EIO, "data server refused metadata file [" + fileName + "]");
    if (!IsPlainName(fileName))
        return Failure(sig, EINVAL, "invalid metadata file name [" + fileName + "]");
    // The folder's name comes from the temporary-folder setting, which may
    // name a shared folder: it is made by this user, or one this user would
    // have made, held from the first write on, and never reached by name again.
    std::lock_guard<std::mutex> lock(m_impl->heldMutex);
    struct stat folder {};
    // A descriptor of a removed folder can still be queried with fstat but shows no links, so a
    // zero link count is treated like a failed fstat.
    if (m_impl->held >= 0 && (::fstat(m_impl->held, &folder) != 0 || folder.st_nlink == 0)) {
        // Removed since: made anew, as a first write would.
        ::close(m_impl->held);
        m_impl->held = -1;
    }
    if (m_impl->held < 0) {
        std::string why;
        m_impl->held = StandinSettings::HoldOwnFolder(m_impl->directory, false, why);
        // errno is saved at once, before the next step can change it.
        const int error = errno;
        if (m_impl->held < 0)
            return Failure(sig, error, "cannot use folder [" + m_impl->directory + "]: " + why);
    }
    // The file is created through the held descriptor with mode 0600; `path` only names it in
    // messages.
    const std::string path = m_impl->directory + "/" + fileName;
    WholeFileWrite file;
    if (file.Begin(m_impl->held, c_metadataMode) && file.Write(content) && file.Commit(fileName))
        return CXqError::Success();
    switch (file.FailedStep()) {
    case WholeFileWrite::eCreate:
        return Failure(sig, file.ErrorNumber(), "cannot create a temporary file for [" + path + "]");
    case WholeFileWrite::eWrite:
        return Failure(sig, file.ErrorNumber(), "cannot write [" + m_impl->directory + "/" + file.TempName() + "]");
    // Any other failed step, the final rename, ends up here.
    default:
        return Failure(sig, file.ErrorNumber(), "cannot rename to [" + path + "]");
    }
}
