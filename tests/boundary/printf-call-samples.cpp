// Samples for tests/check-printf-calls.sh: each line marked "refused" calls a
// printf-style function outside the formatting entry (or takes one by
// address), hands an event an argument, names an event's `operator<<`
// outside a declaration or cuts a text by a format's precision; the others
// do not.
// This file is read as text, never compiled.
void Samples()
{
    Ev().Debug(c_tag, "name [%s]", name.c_str());                   // refused
    m_event->DebugLvl(c_tag, 3, "%s", text);                        // refused
    holder.log.Error(c_tag, "%s", text);                            // refused
    g_ptrLogWriter->Write(0, sig, __LINE__, "%s", text);            // refused
    FXErrorUtil::ErrorErrNo(here, 1627, "%s", text);                // refused
    const std::string made = MakeString("client=%s", name);         // refused
    SetFirstErr(c_tag, true, "%s", text);                           // refused
    logwriter::Writer(0, c_sig, __LINE__, "%s", text);              // refused
    std::printf("%s\n", text);                                      // refused
    std::fprintf(stderr, "%s\n", text);                             // refused
    return requests.Fail(tag, false, "answer [%s]", answer);        // refused
    auto show = [](const char* text) { std::printf("%s", text); };  // refused
    void Log(const char* text) { puts(text); }                      // refused
    dprintf(descriptor, "%s\n", text);                              // refused
    std::vprintf(format, args);                                     // refused
    syslog(LOG_ERR, "%s", text);                                    // refused
    vsyslog(LOG_ERR, format, args);                                 // refused
    ev.EvDebug::Debug(c_tag, "%s", text);                           // refused
    const auto debug = &EvDebug::Debug;                             // refused
    Call(&std::printf, "%s", text);                                 // refused
    // clang-format off
    Ev()
        .Debug(c_tag, "%s", text);                                  // refused
    // clang-format on
    m_jobObject->addArgument(text, EV_ARG_STRING);           // refused
    event.AppendArguments(list);                             // refused
    addArgument(text, EV_ARG_STRING);                        // refused
    EvEvent::AppendArguments(&list);                         // refused
    std::invoke(&ArgumentInfo::AddArgument, list, text, 0);  // refused
    event.operator<<(text);                                  // refused
    client.EvEvent::operator<<(text);                        // refused
    list.operator<<(text);                                   // refused
    message.operator<<(text);                                // refused
    message.GetArguments()->operator<<(text);                // refused
    const auto append = &EvEvent::operator<<;                // refused
    operator<<(event, text);                                 // refused
    return operator<<(list, 3);                              // refused
    using EvEvent::operator<<;                               // refused
#define ORA_APPEND operator<<                                // refused
    ORA_ERROR(Ev(), c_tag, "id [%.*s]", 127, id);            // refused
    ORA_FIRST_ERR(*this, c_tag, true, "[%.64s...]", name);   // refused
    // clang-format off
%:define ORA_SHIFT operator<<                                                   // refused
    const long many = 1'000; Ev().Debug(c_tag, "%s", text); const char c = 'x';  // refused
    Call(xR"(", text); Ev().Debug(c_tag, "%s", text); Call(")");                 // refused
    // clang-format on
    const char* const quoted = R"(
Ev().Debug(c_tag, "%s", text);
)";
    ORA_DEBUG(Ev(), c_tag, "name [%s]", name);
    ORA_ERROR(Ev(), c_tag, "id [%s] %.2f", ShownText::Of(id, 127), share);
    ORA_FIRST_ERR(*this, c_tag, true, "%s", text);
    ORA_LOG(0, c_sig, "Ev().Debug(%s)", text);
    std::snprintf(name, sizeof(name), "%s_%d", service, channel);
    // Ev().Debug(c_tag, "in a comment");
    ThreadCapabilities::Write(none);
    trace.Write(c_traceEnter);
    std::snprintf(text, sizeof text, "%s", name);
    /* Ev().Debug(c_tag, "%s", text); */
    return Fail(line, ORA_MAKE_STRING("%s", name));
    std::ostream& operator<<(std::ostream& out, const Row& row);
    Row& Row::operator<<(int32_t value);
    const size_t mask = size_t(1) << bits;
    out << share;
}
