#pragma once

#include <cstdint>
#include <string>

#include "appmgr/KYAppType.h"
#include "util/CXqError.h"

class EvEvent;
struct DataPathOption;

// Helpers that the product's database agents share.
class TavDBAgentsCommonUtils {
public:
    // Whether the client is a cloud (PaaS) database reached through a proxy.
    static bool IsCloudDatabaseClient(unsigned long long clientId);
    // The database home on the proxy of a cloud client for the given database
    // version; `proxyClientId` receives the proxy's client id. 0 when found.
    static int GetDatabaseHomePathOnProxy(unsigned long long clientId, KYAppType appType, const std::string& version,
                                          uint64_t& proxyClientId, std::string& home);
    // The owning user and group names of a file or directory of this host,
    // read from the file system (no command runs). An error when it does not
    // exist or its owner is no user of the host's user database; a group
    // without a name leaves `group` as it was.
    static CXqError GetFileOwner(EvEvent* event, const std::string& path, std::string& owner, std::string& group);
    // Reads a media-parameters file: "key = value" lines (storagePolicy,
    // dataMover, library, drivePool, tokenFile; '#' starts a comment). The
    // data path is valid when the file names a storage policy; `tokenFile`
    // receives the token file it names. 0 when the file was read.
    static int ParseMediaParamsInputFile(EvEvent* event, DataPathOption& dataPath, const std::string& path,
                                         std::string& tokenFile);
    // Reads the job-manager user token for the Varnhub server from a token
    // file (its first line). 0 on success; the token is never logged.
    static int GetXqKitToken(EvEvent* event, const std::string& vhName, const std::string& tokenFile,
                             std::string& token);
    // The text of a job submission's last error.
    static void CheckThirdPartyJobSubmitErrors(EvEvent* event, int32_t lastError, std::string& text);
};
