// Rows of the platform layer: registry reads and writes, the tuning-value
// sync of a job, the message round trip, a reported failure and a debug line
// whose level is off. Each is measured beside its limit in the same run.

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include <xercesc/dom/DOM.hpp>
#include <xercesc/framework/MemBufFormatTarget.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/sax2/DefaultHandler.hpp>
#include <xercesc/sax2/SAX2XMLReader.hpp>
#include <xercesc/sax2/XMLReaderFactory.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/XMLUni.hpp>

#include "bench/Bench.h"
#include "common/TAVError.h"
#include "event/EvEvent.h"
#include "event/standin/DebugLevel.h"
#include "msg/CNMessageBase.h"
#include "registry/Registry.h"
#include "registry/standin/RegistryStore.h"
#include "sim/SimAppManager.h"
#include "sim/Simulation.h"
#include "tests/context/ContextTestSupport.h"
#include "util/FXErrorUtil.h"

extern char** environ;

namespace {

// ScratchRegistry points this environment setting at a folder of its own for the lifetime of one
// row.
const char* const c_rootSetting = "ORA_REGISTRY_ROOT";
const char* const c_section = "OracleAgent";
const char* const c_switchSection = "Varnhub";
const char* const c_switchName = "sSyncOracleRegKeysFromVarnhub";
// Set in the environment of a job process that this executable starts for itself.
const char* const c_jobSetting = "ORA_BENCH_PLATFORM_JOB";
const char* const c_jobSync = "sync";
const char* const c_jobNone = "none";
// The record limit that the TAVError row sets for the simulation while it runs.
const size_t c_steadyRecords = 1000;

// A registry root of its own for one row, gone with the row.
class ScratchRegistry {
public:
    // mkdtemp fills in the X's of the pattern in place, so the pattern must be a writable array.
    // The root is a "registry" folder inside the new directory, and setenv with overwrite 1
    // replaces any earlier value.
    ScratchRegistry()
    {
        char pattern[] = "/tmp/orabench.XXXXXX";
        const char* dir = ::mkdtemp(pattern);
        m_dir = dir ? dir : "";
        m_root = m_dir + "/registry";
        ::setenv(c_rootSetting, m_root.c_str(), 1);
    }
    // Removes the whole temporary directory, root included. The error_code overload of remove_all
    // reports failure through the ignored code instead of throwing, so the destructor does not
    // throw.
    ~ScratchRegistry()
    {
        ::unsetenv(c_rootSetting);
        std::error_code ignored;
        std::filesystem::remove_all(m_dir, ignored);
    }
    const std::string& Root() const { return m_root; }

private:
    std::string m_dir;
    std::string m_root;
};

std::string ValueName(int i) { return "sValue" + std::to_string(i); }

// Writes the file as one name=value line per value: with values = 2 the text is "sValue0=value of
// setting 0\nsValue1=value of setting 1\n". The parent folder is created first and set to 0700,
// and O_TRUNC replaces anything that was already in the file.
void FillSection(const std::string& section, int values)
{
    // One write of the whole section: a value at a time would sync the file each time.
    std::string text;
    for (int i = 0; i < values; ++i)
        text += ValueName(i) + "=value of setting " + std::to_string(i) + "\n";
    const std::string path = RegistryStore::SectionPath(section);
    std::error_code failed;
    std::filesystem::create_directories(path.substr(0, path.rfind('/')), failed);
    if (failed)
        std::fprintf(stderr, "bench: cannot make the folder of %s: %s\n", path.c_str(), failed.message().c_str());
    ::chmod(path.substr(0, path.rfind('/')).c_str(), 0700);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd >= 0) {
        if (::write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
            std::fprintf(stderr, "bench: short write of %s\n", path.c_str());
        ::close(fd);
    }
}

// The limit of a registry read: the plain system calls that fetch the file.
void OpenReadClose(const std::string& path)
{
    // One static 64 KiB buffer is reused by every call. The loop reads until end of file or an
    // error and throws the data away, and a file that cannot be opened returns at once.
    static char buffer[64 * 1024];
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0)
        return;
    while (::read(fd, buffer, sizeof(buffer)) > 0) {
    }
    ::close(fd);
}

// Succeeds only when GetRegistryItemValue returns 0; the value lands in a 256-byte buffer that is
// then dropped.
bool ReadOne(const char* name)
{
    char value[256];
    return GetRegistryItemValue(name, value, sizeof(value), nullptr, false, c_section) == 0;
}

// The limit always reads the 30-value "Small" file, while the project reads the middle value of
// the measured section: for values = 30 that is sValue15. One read is checked before timing, so a
// missing value returns a measure that carries only a note.
bench::Measure RegistryRead(int values, const char* limitNote)
{
    ScratchRegistry registry;
    FillSection("Small", 30);
    FillSection(c_section, values);
    const std::string limitPath = RegistryStore::SectionPath("Small");
    const std::string name = ValueName(values / 2);
    if (!ReadOne(name.c_str())) {
        bench::Measure failed;
        failed.note = "value not found";
        return failed;
    }
    // Quick mode runs a tenth of the iterations.
    const int iterations = bench::Quick() ? 2000 : 20000;
    bench::Measure m =
        bench::Interleaved([&] { ReadOne(name.c_str()); }, [&] { OpenReadClose(limitPath); }, iterations);
    m.note = limitNote;
    return m;
}

// A goal of 2.0 allows the project at most twice the limit's time.
BENCH_ROW("registry read, section of 30 values", 2.0,
          [] { return RegistryRead(30, "limit: open/read/close of the section file"); });

BENCH_ROW("registry read, section of 100k values", 2.0, [] {
    // The limit stays a 30-value file, so this row sets a read from a large section against the
    // fetch of a small one.
    return RegistryRead(bench::Quick() ? 20000 : 100000, "limit: open/read/close of a 30-value section file");
});

// FillSection stored "value of setting 15" under sValue15, so every write repeats the stored
// value. A file replaced by a new one gets a new inode, so comparing st_ino before and after shows
// whether any write replaced the section file.
BENCH_ROW("registry write of the value already stored", 2.0, [] {
    ScratchRegistry registry;
    FillSection(c_section, 30);
    const std::string path = RegistryStore::SectionPath(c_section);
    const std::string value = "value of setting 15";
    const int iterations = bench::Quick() ? 2000 : 20000;
    struct stat before;
    ::stat(path.c_str(), &before);
    bench::Measure m = bench::Interleaved([&] { SetRegString(c_section, ValueName(15), value); },
                                          [&] { OpenReadClose(path); }, iterations);
    struct stat after;
    ::stat(path.c_str(), &after);
    m.note = std::string("limit: open/read/close of the section file; section file ") +
             (after.st_ino == before.st_ino ? "never rewritten" : "REWRITTEN");
    return m;
});

// ---- a job's tuning-value sync ----

const char* const c_tuningNames[] = {"sRMANOPTPERFFIX",  "sSKIPBACKUPBROWSE",   "sSNAPRESTORE",
                                     "nORATRACELEVEL",   "sRMANFILESPERSET",    "sINCREMENTALDCTMDBBACKUP",
                                     "sIGNOREBKPDELETE", "sORARESUMECOLDBACKUP"};

// The same values go into the registry and into the simulated server's answers, so the job finds
// every value already stored: TuningValue(0) is "tuned 0".
std::string TuningValue(int i) { return "tuned " + std::to_string(i); }

// The job process: a backup context's full initialisation, which copies the
// eight tuning values the server answers (all stored already) and clears
// the switch.
int RunSyncJob()
{
    // Returns 0 only when the full initialisation reports no error and the switch reads "N"
    // afterwards.
    ctxtest::AddServerRecords();
    int i = 0;
    for (const char* name : c_tuningNames)
        sim::AppMgr().SetTuningValue(name, TuningValue(i++));
    EvEvent event;
    TestContext context;
    ctxtest::DescribeJob(context, event, OraBaseContext::eJmBackup | OraBaseContext::eJmDataPhase);
    const TAVError err = context.Initialize(eContextInitFull);
    std::string switchValue;
    RegistryStore::Read(c_switchSection, c_switchName, switchValue);
    return !err.IsError() && switchValue == "N" ? 0 : 1;
}

// Its constructor runs during static initialisation, before main. When the job setting is present,
// the process runs the sync job for "sync" or exits 0 at once for any other value (the bare start
// used as the limit). _exit skips main and static destructors.
struct JobProcess {
    JobProcess()
    {
        const char* job = std::getenv(c_jobSetting);
        if (job)
            ::_exit(std::strcmp(job, c_jobSync) == 0 ? RunSyncJob() : 0);
    }
} g_jobProcess;

// Starts this executable as a job process and waits for it.
bool StartJob(const char* job)
{
    // Copies the environment without any entry that starts with the job setting's name, then adds
    // one entry naming the job. envp points into the strings held by env, so env must outlive the
    // spawn.
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, c_jobSetting, std::strlen(c_jobSetting)) != 0)
            env.push_back(*e);
    env.push_back(std::string(c_jobSetting) + "=" + job);
    std::vector<char*> envp;
    for (auto& e : env)
        envp.push_back(&e[0]);
    envp.push_back(nullptr);
    // /proc/self/exe names the running executable on Linux, and it is a writable array because
    // argv takes char*.
    char self[] = "/proc/self/exe";
    char* argv[] = {self, nullptr};
    pid_t pid = 0;
    if (::posix_spawn(&pid, self, nullptr, nullptr, argv, envp.data()) != 0)
        return false;
    int status = 0;
    // Calls waitpid again after each failed wait; the job counts as run only on a normal exit with
    // status 0.
    while (::waitpid(pid, &status, 0) < 0) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Arms the switch the way the server-side setting does, without a sync of
// its own: the job is what is measured.
void ArmSwitch(const std::string& root)
{
    // Writes the switch with value Y as the whole section file, straight to disk under the root
    // and not through RegistryStore.
    const std::string text = std::string(c_switchName) + "=Y\n";
    const std::string path = root + "/" + c_switchSection;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd >= 0) {
        if (::write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
            std::fprintf(stderr, "bench: short write of %s\n", path.c_str());
        ::close(fd);
    }
}

// A failed stat gives 0, so a file that appears during the job counts as changed.
ino_t FileIdentity(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// The first job runs unwatched. Then the files' inodes are compared around a second job, and each
// bool adds 0 or 1, so writes ranges from 0 to 2.
BENCH_ROW("tuning-value sync per job (8 values, all stored)", 1.5, [] {
    ScratchRegistry registry;
    RegistryStore::Write("Base", "sClientName", "cl1");
    int i = 0;
    for (const char* name : c_tuningNames)
        RegistryStore::Write(c_section, name, TuningValue(i++));
    ArmSwitch(registry.Root());
    bool allRan = StartJob(c_jobSync);
    const std::string valuesPath = RegistryStore::SectionPath(c_section);
    const std::string switchPath = RegistryStore::SectionPath(c_switchSection);
    // One more job, watched: which section files did it replace?
    ArmSwitch(registry.Root());
    const ino_t valuesBefore = FileIdentity(valuesPath);
    const ino_t switchBefore = FileIdentity(switchPath);
    allRan = StartJob(c_jobSync) && allRan;
    const int writes = (FileIdentity(valuesPath) != valuesBefore) + (FileIdentity(switchPath) != switchBefore);

    // Each iteration starts a whole process, so there are only 3 or 10 iterations and 5 repeats.
    // The project side arms the switch again each time because the job clears it.
    const int iterations = bench::Quick() ? 3 : 10;
    bench::Measure m = bench::Interleaved(
        [&] {
            ArmSwitch(registry.Root());
            allRan = StartJob(c_jobSync) && allRan;
        },
        [&] { allRan = StartJob(c_jobNone) && allRan; }, iterations, 5);
    m.unit = "us";
    m.note = "limit: a bare start of the same executable; section files written per job: " + std::to_string(writes) +
             " (the switch), each with a file and a directory sync" + (allRan ? "" : "; A JOB FAILED");
    return m;
});

// ---- messages ----

CNMessageBase TenFields()
{
    // Fields 1 to 5 hold text and fields 6 to 10 hold 64-bit multiples of 1000000007: field 6
    // holds 6000000042.
    CNMessageBase message(22, 707);
    for (uint32_t f = 1; f <= 5; ++f)
        message.setstring(f, f, "value of text field " + std::to_string(f));
    for (uint32_t f = 6; f <= 10; ++f)
        message.setint64(f, f, 1000000007LL * f);
    return message;
}

// Xerces itself on the same text: a reused parser builds the document, a
// reused serializer writes it back.
class BareXml {
public:
    BareXml()
    {
        // XMLPlatformUtils::Initialize must come before any other Xerces object is made. The DOM
        // parser neither validates nor processes namespaces, the serializer writes into m_target,
        // and the SAX2 reader hands its events to a DefaultHandler that ignores them.
        xercesc::XMLPlatformUtils::Initialize();
        m_parser.reset(new xercesc::XercesDOMParser());
        m_parser->setValidationScheme(xercesc::XercesDOMParser::Val_Never);
        m_parser->setDoNamespaces(false);
        static const XMLCh ls[] = u"LS";
        m_dom =
            static_cast<xercesc::DOMImplementationLS*>(xercesc::DOMImplementationRegistry::getDOMImplementation(ls));
        m_serializer = m_dom->createLSSerializer();
        m_output = m_dom->createLSOutput();
        m_output->setByteStream(&m_target);
        m_reader.reset(xercesc::XMLReaderFactory::createXMLReader());
        m_reader->setFeature(xercesc::XMLUni::fgSAX2CoreNameSpaces, false);
        m_reader->setContentHandler(&m_nothing);
    }
    // The serializer and output come from create calls and are released here. The parser and
    // reader go with their unique_ptrs.
    ~BareXml()
    {
        m_output->release();
        m_serializer->release();
    }

    // The event parse alone, with handlers that do nothing: the floor of any reading.
    void ParseOnly(const std::string& xml)
    {
        xercesc::MemBufInputSource source(reinterpret_cast<const XMLByte*>(xml.data()), xml.size(), "bench");
        m_reader->parse(source);
    }

    // Returns the byte count of the serialised document. m_target is reset before each write, so
    // the count covers this document only.
    size_t RoundTrip(const std::string& xml)
    {
        xercesc::MemBufInputSource source(reinterpret_cast<const XMLByte*>(xml.data()), xml.size(), "bench");
        m_parser->parse(source);
        m_target.reset();
        m_serializer->write(m_parser->getDocument(), m_output);
        const size_t written = m_target.getLen();
        // The parser keeps every document it made until told otherwise.
        m_parser->resetDocumentPool();
        return written;
    }

private:
    std::unique_ptr<xercesc::XercesDOMParser> m_parser;
    xercesc::DOMImplementationLS* m_dom = nullptr;
    xercesc::DOMLSSerializer* m_serializer = nullptr;
    xercesc::DOMLSOutput* m_output = nullptr;
    xercesc::MemBufFormatTarget m_target;
    std::unique_ptr<xercesc::SAX2XMLReader> m_reader;
    xercesc::DefaultHandler m_nothing;
};

BENCH_ROW("message round trip (10 fields to XML and back)", 1.5, [] {
    // Each project iteration serialises and then unserialises into a fresh message. The limit
    // parses and serialises the same XML text with reused Xerces objects.
    const CNMessageBase message = TenFields();
    std::string xml;
    message.serialize(xml);
    BareXml bare;
    bool same = true;
    const int iterations = bench::Quick() ? 2000 : 20000;
    bench::Measure m = bench::Interleaved(
        [&] {
            std::string text;
            message.serialize(text);
            CNMessageBase back(22, 707);
            same = back.unserialize(text) == 0 && same;
        },
        [&] { bare.RoundTrip(xml); }, iterations);
    CNMessageBase back(22, 707);
    // After timing, one full check also compares the rebuilt message with the original using ==,
    // and any failure adds a marker to the note.
    same = back.unserialize(xml) == 0 && back == message && same;
    // Only the project side of this second measure is kept; its limit is an empty lambda.
    const double parseOnly = bench::Interleaved([&] { bare.ParseOnly(xml); }, [] {}, iterations).project;
    char floor[96];
    // snprintf truncates the text if it would exceed the 96-byte buffer.
    std::snprintf(floor, sizeof(floor), "; a bare event parse alone: %.3f us", parseOnly);
    m.note = std::string("limit: Xerces document parse and serialise of the same XML, parser and serializer "
                         "reused") +
             floor + (same ? "" : "; ROUND TRIP LOST DATA");
    return m;
});

// ---- failures and debug lines ----

BENCH_ROW("reported TAVError (text form, no job client)", 3.0, [] {
    // Starts from a fresh simulation. At the end the default log limit is restored and the
    // simulation reset again, so later rows see the default state.
    sim::Simulation::Get().Reset();
    // A long run keeps the simulation's records bounded; measure it at its steady state.
    sim::Simulation::Get().SetLogLimit(c_steadyRecords);
    const std::string text = "Fetching registry keys from Varnhub failed.";
    // The cause and its text are built once outside the timed code, so only the TAVError
    // construction is measured.
    const CXqError cause = FXErrorUtil::ErrorErrNo(
        FXCodeLocation("OraBaseContext", "TAVError OraBaseContext::SyncRegKeysFromVarnhubToClient()", 123), 1627, "%s",
        text.c_str());
    const std::string causeText = cause.AsString();
    char line[4096];
    const int iterations = bench::Quick() ? 2000 : 20000;
    bench::Measure m =
        bench::Interleaved([&] { TAVError failure(true, "SyncRegKeysFromVarnhubToClient", 123, text, cause); },
                           [&] {
                               // The lines the failure writes, formatted once each.
                               std::snprintf(line, sizeof(line), "no job object, setting event for jobId %llu", 0ULL);
                               std::snprintf(line, sizeof(line), "errMsg=[%s]", text.c_str());
                               std::snprintf(line, sizeof(line), "IsSetJPR = [%s]", "TRUE");
                               std::snprintf(line, sizeof(line), "IsAlreadySent = [%s]", "FALSE");
                               std::snprintf(line, sizeof(line), "Error with Stack[%s]", causeText.c_str());
                           },
                           iterations);
    m.note = "limit: snprintf of the five lines it writes (the report line and the four dump lines)";
    sim::Simulation::Get().SetLogLimit(sim::Simulation::c_defaultLogLimit);
    sim::Simulation::Get().Reset();
    return m;
});

// The goal of 0.1 allows the dropped line at most a tenth of the cost of formatting it once.
BENCH_ROW("debug line whose level is off", 0.1, [] {
    sim::Simulation::Get().Reset();
    // Level 3 is set, and the measured line asks for level 6.
    evstandin::SetDebugLevel(3);
    EvEvent event;
    const std::string name = "sRMANFILESPERSET";
    const std::string value = "4";
    char line[1024];
    const int iterations = bench::Quick() ? 20000 : 200000;
    bench::Measure m = bench::Interleaved(
        [&] {
            event.DebugLvl("OraBaseContext::SyncRegKeysFromVarnhubToClient", 6, "got key [%s] value [%s]", name.c_str(),
                           value.c_str());
        },
        [&] { std::snprintf(line, sizeof(line), "got key [%s] value [%s]", name.c_str(), value.c_str()); }, iterations);
    // If any "got key" line reached the simulation's log, the note flags it.
    const bool kept = sim::Simulation::Get().HasLog("got key");
    m.note = std::string("limit: snprintf of the line") + (kept ? "; A LINE WAS KEPT" : "");
    sim::Simulation::Get().Reset();
    return m;
});

}  // namespace
