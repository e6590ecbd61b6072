#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "event/EvEvent.h"
#include "jobmgr/DataPathOption.h"
#include "sim/SimJobRequests.h"
#include "tav/TavDBAgentsCommonUtils.h"

// The media-parameters and token files that a database's own tools hand to
// the agent. Both are read as the process's user, without following a link,
// and only up to a bound; anything longer is refused.
namespace {

const char* const c_tag = "TavDBAgentsCommonUtils";
const size_t c_maxFileSize = 64 * 1024;
const size_t c_maxTokenSize = 4096;
const char* const c_blanks = " \t\r";

std::string Trim(const std::string& text)
{
    const size_t first = text.find_first_not_of(c_blanks);
    if (first == std::string::npos)
        return std::string();
    return text.substr(first, text.find_last_not_of(c_blanks) - first + 1);
}

// The whole regular file, when it is not larger than `limit`.
bool ReadBounded(const std::string& path, size_t limit, std::string& content)
{
    // Neither waited on (a FIFO) nor taken as the process's terminal (a
    // terminal's device), before it is judged.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || static_cast<size_t>(st.st_size) > limit) {
        ::close(fd);
        return false;
    }
    content.assign(static_cast<size_t>(st.st_size), '\0');
    size_t done = 0;
    while (done < content.size()) {
        const ssize_t got = ::read(fd, &content[done], content.size() - done);
        if (got <= 0)
            break;
        done += static_cast<size_t>(got);
    }
    ::close(fd);
    content.resize(done);
    return true;
}

}  // namespace

int TavDBAgentsCommonUtils::ParseMediaParamsInputFile(EvEvent* event, DataPathOption& dataPath, const std::string& path,
                                                      std::string& tokenFile)
{
    if (path.empty())
        return -1;
    std::string content;
    if (!ReadBounded(path, c_maxFileSize, content)) {
        if (event)
            event->Error(c_tag, "Cannot read the media parameters file [%s]", path.c_str());
        return -1;
    }
    size_t start = 0;
    while (start <= content.size()) {
        size_t end = content.find('\n', start);
        if (end == std::string::npos)
            end = content.size();
        const std::string line = Trim(content.substr(start, end - start));
        start = end + 1;
        if (line.empty() || line[0] == '#')
            continue;
        const size_t equals = line.find('=');
        if (equals == std::string::npos)
            continue;
        const std::string key = Trim(line.substr(0, equals));
        const std::string value = Trim(line.substr(equals + 1));
        if (key == "storagePolicy")
            dataPath.m_storagePolicy = value;
        else if (key == "dataMover")
            dataPath.m_dataMover = value;
        else if (key == "library")
            dataPath.m_library = value;
        else if (key == "drivePool")
            dataPath.m_drivePool = value;
        else if (key == "tokenFile")
            tokenFile = value;
    }
    dataPath.m_valid = !dataPath.m_storagePolicy.empty();
    return 0;
}

int TavDBAgentsCommonUtils::GetXqKitToken(EvEvent* event, const std::string& vhName, const std::string& tokenFile,
                                          std::string& token)
{
    std::string content;
    if (tokenFile.empty() || !ReadBounded(tokenFile, c_maxTokenSize, content)) {
        if (event)
            event->Error(c_tag, "Cannot read the token file [%s]", tokenFile.c_str());
        return -1;
    }
    const std::string line = Trim(content.substr(0, content.find('\n')));
    if (line.empty())
        return -1;
    token = line;
    return 0;
}

void TavDBAgentsCommonUtils::CheckThirdPartyJobSubmitErrors(EvEvent* event, int32_t lastError, std::string& text)
{
    if (lastError == 0) {
        text.clear();
        return;
    }
    // The job manager's own text for the refusal, when the server gave one.
    if (!sim::JobRequests().RefusalText().empty()) {
        text = sim::JobRequests().RefusalText();
        return;
    }
    char buffer[128];
    std::snprintf(buffer, sizeof(buffer), "Job submission failed with error %d", lastError);
    text = buffer;
}
