#pragma once

#include <cstdint>
#include <string>

#include "appmgr/KYAppType.h"
#include "appmgr/OracleRacInstanceInfo.h"
#include "sim/SimAppManager.h"
#include "tav/standin/PasswordCodec.h"

// A RAC database of the context fixture's client 2 ("cl1") whose nodes both
// agents read their instance's parameters from; client 3 ("cl2") holds another
// node.
namespace racnodes {

constexpr long c_racInstanceId = 8;
constexpr unsigned c_otherClientId = 3;
const char* const c_secret = "s3cr3t-pw";
const char* const c_tnsAdmin = "/rac/tns";

// The database's record and the other node's client, without nodes.
inline void AddDatabase(unsigned clientId)
{
    sim::AppMgr().AddClient(c_otherClientId, "cl2", "cl2.example.com");
    sim::AppMgr()
        .AddInstance(c_racInstanceId, clientId, KY_APPTYPE_ORACLE_RAC, "racdb")
        .Set("walletAuthentication", "0");
}

// A node of the database: instance `name` with home `home`, connecting as sys
// with c_secret to service racsvc.
inline void AddNode(uint64_t clientId, const std::string& name, const std::string& home)
{
    OracleRacInstanceInfo node;
    node.m_clientId = clientId;
    node.m_instanceName = name;
    node.m_oracleHome = home;
    node.m_oraOSUser = "oracle";
    node.m_connectUser = "sys";
    node.m_connectPassword = PasswordCodec::Encipher(c_secret);
    node.m_connectService = "racsvc";
    node.m_tnsAdmin = c_tnsAdmin;
    sim::AppMgr().FindInstance(c_racInstanceId)->AddRacNode(node);
}

}  // namespace racnodes
