#pragma once

#include <string>

// The stored procedures the simulated Varnhub server answers from its own
// records: the request decoded from the product's message, the server's
// records read or kept by their plain calls, the answer encoded back. A test's
// own procedure (SimAppManager::SetStoredProcedure) goes before these.
namespace serverprocedure {

// False when the server runs no procedure of that id; otherwise `result` is
// what the procedure answers (0 done, the refusal's code, -1 for a request it
// cannot read) and `answer` its reply.
bool Run(unsigned int requestId, const std::string& request, std::string& answer, int& result);

}  // namespace serverprocedure
