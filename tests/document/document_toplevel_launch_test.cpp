// The launch rules: which kind starts and with what environment.

#include "document/toplevellaunch.h"

#include <gtest/gtest.h>

using namespace tw::launch;

namespace {

// Checks two pure launch decisions against tables, with no process started: which toplevel kind is
// run for a chosen kind and file, and which environment the child is handed. A row holds the
// inputs and the expected results side by side, and its name becomes the suffix of the generated
// test. The first table also ties the graphics window to the kind that is started, and the second
// builds its own starting environment, so the machine's variables play no part.
struct KindCase {
    const char* name;
    qint64 chosen;
    std::optional<QString> path;
    bool omlIncluded;
    qint64 started;
    bool graphics;
};

// googletest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// type; without it a failing row would be printed as raw bytes.
void PrintTo(const KindCase& c, std::ostream* os)
{
    *os << c.name;
}

class KindTable : public ::testing::TestWithParam<KindCase> {};

std::optional<QString> p(const char* s)
{
    return QString::fromUtf8(s);
}

} // namespace

// The started kind, not the chosen one, goes into hasGraphicsWindow. In oml_2_becomes_0 the choice
// 2 turns into 0, which has a window; in OML_capitals_3_becomes_1 the 3 turns into 1, which has
// none.
TEST_P(KindTable, StartsTheRightKind)
{
    const KindCase& c = GetParam();
    const qint64 kind = kindToStart(c.chosen, c.path, c.omlIncluded);
    EXPECT_EQ(kind, c.started);
    EXPECT_EQ(hasGraphicsWindow(kind), c.graphics);
}

// An .oml file in any letter case, or the included mark, turns 2 into 0 and 3 into 1, while 0 and
// 1 stay. Only the last extension counts, so a.oml.ml keeps 2. Row names must be unique and made
// of letters, digits and underscores, since they become test names.
INSTANTIATE_TEST_SUITE_P(
    Kinds, KindTable,
    ::testing::Values(
        KindCase{"ml_0", 0, p("/d/a.ml"), false, 0, true},
        KindCase{"ml_1", 1, p("/d/a.ml"), false, 1, false},
        KindCase{"ml_2", 2, p("/d/a.ml"), false, 2, true},
        KindCase{"ml_3", 3, p("/d/a.ml"), false, 3, false},
        KindCase{"oml_0_unchanged", 0, p("/d/a.oml"), false, 0, true},
        KindCase{"oml_1_unchanged", 1, p("/d/a.oml"), false, 1, false},
        KindCase{"oml_2_becomes_0", 2, p("/d/a.oml"), false, 0, true},
        KindCase{"OML_capitals_3_becomes_1", 3, p("/d/A.OML"), false, 1, false},
        KindCase{"Oml_mixed_2_becomes_0", 2, p("/d/a.Oml"), false, 0, true},
        KindCase{"last_extension_only", 2, p("/d/a.oml.ml"), false, 2, true},
        KindCase{"oml_in_folder_name_only", 3, p("/d.oml/a.ml"), false, 3, false},
        KindCase{"untitled_2", 2, std::nullopt, false, 2, true},
        KindCase{"untitled_included_2_becomes_0", 2, std::nullopt, true, 0, true},
        KindCase{"untitled_included_3_becomes_1", 3, std::nullopt, true, 1, false},
        KindCase{"ml_included_3_becomes_1", 3, p("/d/a.ml"), true, 1, false},
        KindCase{"included_1_unchanged", 1, p("/d/a.ml"), true, 1, false},
        KindCase{"mli_2", 2, p("/d/a.mli"), false, 2, true}),
    [](const ::testing::TestParamInfo<KindCase>& info) { return std::string(info.param.name); });

namespace {

struct EnvCase {
    const char* name;
    qint64 kind;
    std::optional<QString> serverName;
    QStringList languages;
    bool inheritServer;   // the application's own environment has CAMLSERVERNAME=Other7
    bool inheritLocale;   // ... and LOCALE=xx
    std::optional<QString> camlServerName;  // expected; nullopt = unset
    std::optional<QString> locale;
};

void PrintTo(const EnvCase& c, std::ostream* os)
{
    *os << c.name;
}

class EnvTable : public ::testing::TestWithParam<EnvCase> {};

const QString kServer = QStringLiteral("TarnwickServer3");

} // namespace

TEST_P(EnvTable, Environment)
{
    const EnvCase& c = GetParam();
    QProcessEnvironment own;
    own.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin"));
    own.insert(QStringLiteral("HOME"), QStringLiteral("/home/u"));
    // An empty value still has to reach the child. The check below uses contains, because value
    // gives an empty string for a missing variable too.
    own.insert(QStringLiteral("EMPTY"), QString());
    if (c.inheritServer)
        own.insert(QStringLiteral("CAMLSERVERNAME"), QStringLiteral("Other7"));
    if (c.inheritLocale)
        own.insert(QStringLiteral("LOCALE"), QStringLiteral("xx"));

    const QMap<QString, QString> env = environment(own, c.kind, c.serverName, c.languages);

    // Everything else is passed on unchanged.
    EXPECT_EQ(env.value(QStringLiteral("PATH")), QStringLiteral("/usr/bin:/bin"));
    EXPECT_EQ(env.value(QStringLiteral("HOME")), QStringLiteral("/home/u"));
    EXPECT_TRUE(env.contains(QStringLiteral("EMPTY")));
    // The exact size catches variables nobody asked for. For kind1_drops_inherited it is 3 + 0 + 1
    // = 4, for kind0_replaces_inherited 3 + 1 + 1 = 5.
    int expectedSize = 3 + (c.camlServerName ? 1 : 0) + (c.locale ? 1 : 0);
    EXPECT_EQ(env.size(), expectedSize);

    if (c.camlServerName)
        EXPECT_EQ(env.value(QStringLiteral("CAMLSERVERNAME")), *c.camlServerName);
    else
        EXPECT_FALSE(env.contains(QStringLiteral("CAMLSERVERNAME")));
    if (c.locale)
        EXPECT_EQ(env.value(QStringLiteral("LOCALE")), *c.locale);
    else
        EXPECT_FALSE(env.contains(QStringLiteral("LOCALE")));
}

// Kinds 0 and 2 pass the given name on, replacing an inherited one; kinds 1 and 3 remove it even
// when a name is given. LOCALE is the first language of the list, and with an empty list an
// inherited LOCALE stays as it was.
INSTANTIATE_TEST_SUITE_P(
    Environments, EnvTable,
    ::testing::Values(
        EnvCase{"kind0_named", 0, kServer, {"fr-FR", "en-US"}, false, false, kServer, QStringLiteral("fr-FR")},
        EnvCase{"kind2_named", 2, kServer, {"de"}, false, false, kServer, QStringLiteral("de")},
        EnvCase{"kind0_replaces_inherited", 0, kServer, {"en-US"}, true, true, kServer, QStringLiteral("en-US")},
        EnvCase{"kind0_no_free_name_unset", 0, std::nullopt, {"en-US"}, false, false, std::nullopt,
                QStringLiteral("en-US")},
        EnvCase{"kind0_no_free_name_drops_inherited", 0, std::nullopt, {"en-US"}, true, false, std::nullopt,
                QStringLiteral("en-US")},
        EnvCase{"kind1_no_server", 1, std::nullopt, {"en-US"}, false, false, std::nullopt, QStringLiteral("en-US")},
        EnvCase{"kind1_drops_inherited", 1, std::nullopt, {"en-US"}, true, false, std::nullopt,
                QStringLiteral("en-US")},
        EnvCase{"kind3_drops_inherited", 3, std::nullopt, {"fr"}, true, false, std::nullopt, QStringLiteral("fr")},
        EnvCase{"kind1_ignores_stale_name", 1, kServer, {"fr"}, false, false, std::nullopt, QStringLiteral("fr")},
        EnvCase{"no_language_keeps_inherited_locale", 1, std::nullopt, {}, false, true, std::nullopt,
                QStringLiteral("xx")},
        EnvCase{"no_language_no_locale", 0, kServer, {}, false, false, kServer, std::nullopt}),
    [](const ::testing::TestParamInfo<EnvCase>& info) { return std::string(info.param.name); });
