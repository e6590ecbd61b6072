/*
 * Checks how NlsSettings reads Oracle language settings from the default registry section. Lang
 * prefers a value named after the SID, then the general "NLS_LANG", then a built-in default, and
 * reports through its out-parameter which source answered. DateFormat likewise falls back to a
 * default and reports whether a value was found.
 */
#include "agentshared/NlsSettings.h"

#include <string>

#include <gtest/gtest.h>

#include "registry/Registry.h"
#include "registry/standin/RegistryStore.h"
#include "tests/support/RegistryFixture.h"

namespace {

class NlsSettingsTest : public RegistryFixture {
protected:
    // A null value leaves the name unwritten, so that case tests an unconfigured setting.
    static void Set(const char* name, const char* value)
    {
        if (value)
            RegistryStore::Write(c_defaultRegistrySection, name, value);
    }
};

TEST_F(NlsSettingsTest, LangPrefersTheSidsOwnValue)
{
    struct Case {
        const char* what;
        const char* sid;
        // Only the "ORCL" SID's own name is ever written, so any other SID finds no value of its
        // own.
        const char* sidLang;  // "ORCL_NLS_LANG"; null: not configured
        const char* lang;     // "NLS_LANG"
        const char* expected;
        NlsSettings::Source source;
    };
    // clang-format off
    const Case cases[] = {
        {"the SID's own",            "ORCL", "GERMAN_GERMANY.UTF8", "FRENCH_FRANCE.UTF8", "GERMAN_GERMANY.UTF8",       NlsSettings::eForSid},
        {"the general one",          "ORCL", nullptr,               "FRENCH_FRANCE.UTF8", "FRENCH_FRANCE.UTF8",        NlsSettings::eGeneral},
        {"an empty SID has none",    "",     "GERMAN_GERMANY.UTF8", "FRENCH_FRANCE.UTF8", "FRENCH_FRANCE.UTF8",        NlsSettings::eGeneral},
        {"another SID's is ignored", "TEST", "GERMAN_GERMANY.UTF8", nullptr,              "American_America.US7ASCII", NlsSettings::eDefault},
        {"the default",              "ORCL", nullptr,               nullptr,              "American_America.US7ASCII", NlsSettings::eDefault},
        {"a configured empty value", "ORCL", "",                    "FRENCH_FRANCE.UTF8", "",                          NlsSettings::eForSid},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both names are deleted first, so no case sees the previous case's values.
        RegistryStore::Delete(c_defaultRegistrySection, "ORCL_NLS_LANG");
        RegistryStore::Delete(c_defaultRegistrySection, "NLS_LANG");
        Set("ORCL_NLS_LANG", c.sidLang);
        Set("NLS_LANG", c.lang);
        NlsSettings::Source source = NlsSettings::eForSid;
        // The source is preset to a value other than the expected one, so the check proves Lang
        // wrote it.
        if (c.source == NlsSettings::eForSid)
            source = NlsSettings::eDefault;
        EXPECT_EQ(NlsSettings::Lang(c.sid, source), c.expected);
        EXPECT_EQ(source, c.source);
    }
}

TEST_F(NlsSettingsTest, ASidWithANulInsideHasNoValueOfItsOwn)
{
    // Cut at the NUL, the name would be that of another value.
    Set("ORCL", "GERMAN_GERMANY.UTF8");
    Set("NLS_LANG", "FRENCH_FRANCE.UTF8");
    NlsSettings::Source source = NlsSettings::eForSid;
    EXPECT_EQ(NlsSettings::Lang(std::string("ORCL\0", 5), source), "FRENCH_FRANCE.UTF8");
    EXPECT_EQ(source, NlsSettings::eGeneral);
}

TEST_F(NlsSettingsTest, SidLangName)
{
    EXPECT_EQ(NlsSettings::SidLangName("ORCL"), "ORCL_NLS_LANG");
    // An empty SID still yields a name, yet Lang with an empty SID skips its own value (see the
    // third case above).
    EXPECT_EQ(NlsSettings::SidLangName(""), "_NLS_LANG");
}

TEST_F(NlsSettingsTest, DateFormat)
{
    bool found = true;
    EXPECT_EQ(NlsSettings::DateFormat(found), "Mon DD YYYY HH24:MI:SS");
    // `found` was preset to true, so false here comes from DateFormat itself.
    EXPECT_FALSE(found);
    Set("NLS_DATE_FORMAT", "YYYY-MM-DD");
    EXPECT_EQ(NlsSettings::DateFormat(found), "YYYY-MM-DD");
    EXPECT_TRUE(found);
}

}  // namespace
