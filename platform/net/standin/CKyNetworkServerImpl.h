#pragma once

#include <cstdint>
#include <map>
#include <mutex>

#include "net/CKyNetworkServer.h"

// The stand-in's session server: sessions handed to it by id, each lent to
// one taker at a time, deleted with the server.
struct CKyNetworkServer::Impl {
    struct Entry {
        CKyNetwork* session = nullptr;
        bool lent = false;
    };

    ~Impl();
    // Takes ownership of a session under an id; false when the id is taken.
    bool AddSession(int64_t sessionId, CKyNetwork* session);

    static Impl& Of(CKyNetworkServer& server) { return *server.m_impl; }

    std::mutex mutex;
    std::map<int64_t, Entry> sessions;
};
