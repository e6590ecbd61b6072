// Samples for tests/check-operation-failures.sh, judged as a file of
// context/ and again as one of contexts/: each line marked "refused" fails an
// operation otherwise than through its OperationFailures; the others do not.
// This file is read as text, never compiled.
TAVError Samples()
{
    ORA_READ_OR_RETURN(reads, m_rstTask->getIntOption(c_optDuplicate, duplicate), "duplicate");  // refused
    const ValueReads reads(op, sig, ctxfail::c_restoreOption);                                   // refused
    return ctxfail::Text(true, op, sig, line, ORA_MAKE_STRING("Duplicate DB name is empty"));    // refused
    return ctxfail::ReadFailed(op, sig, line, ctxfail::c_clientProperty, unread);                // refused
    if (ctxfail::TaskReadFailed(answer))                                                         // refused
        return TAVError(true, "Op", 7, text, cause);                                             // refused
    return c_load.Failure(ORA_MAKE_STRING("Oracle password decrypt failed"), __LINE__);          // refused
    if (PropertyQueryFailed(instance->getOracleSid(text)))
        return op.Unread("getOracleSid");  // refused
    if (answer < 0)
        return c_dup.Unread("instance", name.c_str());  // refused
    if (instance && Failed(instance->getConnectUser(user))) {
        return op.Unread("getConnectUser");  // refused
    }
    // clang-format off
    const long limit = 1'000; return c_load.Failure(text, __LINE__); const char c = 'x';  // refused
    // clang-format on

    // The one way, and what is no failure of a read.
    if (TAVError e = op.Read(m_rstTask->getIntOption(c_optDuplicate, duplicate), "duplicate"); e.IsError())
        return e;
    if (m_client && m_client->isRacClient(racClient) != 0)
        return op.Unread(ctxfail::c_clientProperty, "isRacClient");
    if (answer < 0 && !failure.IsError())
        failure = c_find.Failure(ORA_MAKE_STRING("%s", failureLine));
    const char* record = ctxfail::c_restoreOption;
    ORA_LOG(0, op.Signature(), "ORA_READ_OR_RETURN and ValueReads are gone: %s", "__LINE__");
    return TAVError(err, false);
}
