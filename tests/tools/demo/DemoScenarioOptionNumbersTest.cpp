#include <climits>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>

#include "context/ContextNumbers.h"
#include "jobmgr/EvRstTask.h"
#include "sim/SimTaskOptions.h"
#include "tests/support/SimFixture.h"

namespace {

// How the core reads a task option's number: the job manager's typed read,
// or the text read and then converted as atoi, atol or strtoll read it.
enum OptionNumberReader : unsigned {
    eTypedInt = 1,
    eTextInt = 2,
    eTextLong = 4,
    eTextLongLong = 8,
};

const uint64_t c_numbersJobId = 4711;

class DemoScenarioOptionNumbersTest : public SimFixture {
protected:
    // Loads one [taskoption] of the job, the option by name; answers the
    // loader's errors.
    std::string LoadOption(const std::string& option, const std::string& value)
    {
        const std::string file = TempDir() + "/numbers.scenario";
        std::ofstream(file) << "[taskoption]\njob = " << c_numbersJobId << "\noption = " << option
                            << "\nvalue = " << value << "\n";
        return Sim().LoadScenario(file);
    }
};

// Every task option whose number the core reads as text as well as, for some,
// through the typed read: a scenario's spelling of the number (hexadecimal, a
// sign, a leading zero, a 32-bit option's unsigned form) reaches each of the
// option's readers as the same number.
TEST_F(DemoScenarioOptionNumbersTest, EveryReaderTakesTheNumberAsGiven)
{
    const struct {
        const char* option;
        unsigned readers;
    } options[] = {
        {"restore.recover", eTypedInt | eTextInt | eTextLong},
        {"restore.archiveLog", eTypedInt | eTextInt | eTextLong},
        {"restore.ctrlFile", eTypedInt | eTextInt},
        {"restore.spFile", eTypedInt | eTextInt},
        {"restore.restoreData", eTypedInt | eTextInt},
        {"snapshot.restorePointTime", eTextLong},
        {"snapshot.logRangeKind", eTextInt},
        // Read only for whether it is given; its text is the number's all the same.
        {"snapshot.logRangeStart", 0},
        {"snapshot.logRangeEnd", eTextLong},
        {"snapshot.recoverPointKind", eTextInt},
        {"snapshot.recoverPointTime", eTextLong},
        {"tablerestore.moverClient", eTextLongLong},
    };
    const struct {
        const char* value;
        long long number;
        bool only32;  // a 32-bit option's form only
    } spellings[] = {
        {"0x1", 1, false},        {"0X2", 2, false},        {"+0x3", 3, false},
        {"+4", 4, false},         {"010", 10, false},       {"-0x1", -1, false},
        {"0xffffffff", -1, true}, {"4294967295", -1, true}, {"2147483648", INT32_MIN, true},
    };
    for (const auto& o : options) {
        const sim::KnownOption* known = sim::FindKnownOption(o.option);
        ASSERT_NE(known, nullptr) << o.option;
        const bool is32 = known->kind == sim::OptionKind::Int32;
        for (const auto& s : spellings) {
            if (s.only32 && !is32)
                continue;
            SCOPED_TRACE(std::string(o.option) + " = " + s.value);
            Sim().Reset();
            ASSERT_EQ(LoadOption(o.option, s.value), "");
            EvRstTask task(c_numbersJobId, 0, nullptr, false);
            std::string text;
            ASSERT_EQ(task.getStringOption(known->id, text), 0);
            EXPECT_EQ(text, std::to_string(s.number));
            if (o.readers & eTypedInt) {
                int32_t typed = 0;
                ASSERT_EQ(task.getIntOption(known->id, typed), 0);
                EXPECT_EQ(typed, s.number);
            }
            if (o.readers & eTextInt) {
                EXPECT_EQ(ctxnum::AtoI(text), s.number);
            }
            if (o.readers & eTextLong) {
                EXPECT_EQ(ctxnum::AtoL(text), s.number);
            }
            if (o.readers & eTextLongLong) {
                EXPECT_EQ(ctxnum::LeadingNumber(text, LLONG_MIN, LLONG_MAX), s.number);
            }
        }
    }
}

// A number past what the core's narrower text reads take is kept as given:
// a time beyond 32 bits reaches the 64-bit readers whole, and the 64-bit
// options keep their unsigned form.
TEST_F(DemoScenarioOptionNumbersTest, WideNumbersKeepTheirValue)
{
    const struct {
        const char* option;
        const char* value;
        const char* stored;
    } cases[] = {
        {"snapshot.recoverPointTime", "0x100000000", "4294967296"},
        {"tablerestore.moverClient", "0x7fffffffffffffff", "9223372036854775807"},
        {"restore.extendedOptions", "0xffffffffffffffff", "18446744073709551615"},
        {"restore.extendedOptions", "-1", "18446744073709551615"},
        {"snapshot.restorePointTime", "", ""},
        {"restore.catalogUser", "0x1", "0x1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.option) + " = " + c.value);
        Sim().Reset();
        ASSERT_EQ(LoadOption(c.option, c.value), "");
        const sim::KnownOption* known = sim::FindKnownOption(c.option);
        ASSERT_NE(known, nullptr);
        EvRstTask task(c_numbersJobId, 0, nullptr, false);
        std::string text;
        ASSERT_EQ(task.getStringOption(known->id, text), 0);
        EXPECT_EQ(text, c.stored);
        if (known->kind == sim::OptionKind::UInt64) {
            uint64_t typed = 0;
            ASSERT_EQ(task.getInt64Option(known->id, typed), 0);
            EXPECT_EQ(std::to_string(typed), c.stored);
        }
    }
}

}  // namespace
