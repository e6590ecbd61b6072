// Numbers the job context reads from texts it is given: the listener port
// (OraBaseContext::SetListenerPort) and the image-copy transport value the
// configuration holds for the database ("sIMAGECOPY_WITH_XPORT_FOR_<name>",
// read into 36 bytes while a snapshot image-copy backup loads its options).
// The input's first line is the port's text (up to a NUL, as a C text
// carries it), the rest the stored value, any bytes. Whatever they hold, each
// is what a model of the rule gives: leading blanks and a sign, then decimal
// digits; a number outside the int range, or none, is 0 for the port and
// leaves the transport value as it was; a number is read back as written.
#include <sys/stat.h>

#include <climits>
#include <string>

#include "FuzzContext.h"
#include "FuzzSupport.h"
#include "registry/standin/RegistryStore.h"
#include "sim/SimAppManager.h"

namespace {

using fuzz::Check;

const size_t c_maxInput = 1024;
const size_t c_transportRoom = 36;
const char* const c_section = "OracleAgent";
const char* const c_transportValue = "sIMAGECOPY_WITH_XPORT_FOR_ORCL";
const uint64_t c_clientId = 2;
const long c_instanceId = 7;
const long c_subclientId = 5;
const int c_untouched = 0;

// The model: blanks, one sign, then the digits; false without digits or for
// a number outside the int range.
bool IntOf(const std::string& text, int& value)
{
    bool negative = false;
    size_t i = fuzz::DigitsStart(text, negative);
    const size_t first = i;
    long long magnitude = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        if ((magnitude = magnitude * 10 + (text[i] - '0')) > static_cast<long long>(INT_MAX) + 1)
            return false;
    const long long signedValue = negative ? -magnitude : magnitude;
    if (i == first || signedValue > INT_MAX || signedValue < INT_MIN)
        return false;
    value = static_cast<int>(signedValue);
    return true;
}

void CheckListenerPort(const std::string& text)
{
    const std::string port = text.c_str();
    fuzz::FuzzContext context;
    context.SetListenerPort(port.c_str());
    int expected = 0;
    if (!IntOf(port, expected))
        expected = 0;
    Check(context.GetListenerPort() == expected);
    context.SetListenerPort(std::to_string(expected).c_str());
    Check(context.GetListenerPort() == expected);
}

void CheckTransport(const std::string& stored)
{
    Check(RegistryStore::Write(c_section, c_transportValue, stored));
    fuzz::FuzzContext context;
    context.SetJobId(1);
    context.SetSubclientId(c_subclientId);
    context.SetFendralId(1);
    context.SetAppType(KY_APPTYPE_ORACLE);
    context.SetJobMode(OraBaseContext::eJmBackup | OraBaseContext::eJmDataPhase | OraBaseContext::eJmSnapshot);
    if (context.Initialize(eContextInitFull).IsError())
        return;
    Check(context.IsImageCopyBkp());
    int expected = c_untouched;
    if (!IntOf(std::string(stored.c_str()).substr(0, c_transportRoom - 1), expected))
        expected = c_untouched;
    Check(context.GetImageCopyBkpForXport() == expected);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::PrepareOnce([] { return fuzz::UseContextRegistry(); });
    if (size > c_maxInput)
        return 0;
    fuzz::ResetSimulation();
    sim::AppMgr().AddClient(c_clientId, "cl1", "cl1.example.com");
    sim::AppMgr().AddInstance(c_instanceId, c_clientId, KY_APPTYPE_ORACLE, "orcl");
    sim::AppMgr().AddSubclient(c_subclientId, c_instanceId).Set("snapImageCopy", "1").Set("imageCopyDir", "/ic");
    std::string port;
    std::string stored;
    fuzz::SplitFirstLine(data, size, port, stored);
    CheckListenerPort(port);
    CheckTransport(stored);
    return 0;
}
