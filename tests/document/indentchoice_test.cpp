/*
 * Table-driven checks of how the indenter is chosen and run. Each row builds a situation through
 * make, hands it to chooseIndenter and compares the kind that comes back, so a new rule can be
 * covered by adding a row. The other two tests call indentTabValue and runIndenter directly with
 * fixed arguments, so they don't depend on that choice.
 */
#include "document/indentchoice.h"

#include <gtest/gtest.h>

namespace {

struct ChoiceCase {
    const char* name;
    IndentSituation situation;
    IndenterKind expected;
};

// A null file leaves fileName as it was default-constructed, which is how the rows describe an
// untitled document.
IndentSituation make(bool ocamlSetting, bool running, qint64 runningKind, const char* file, bool included,
                     qint64 key)
{
    IndentSituation s;
    s.ocamlIndenterSetting = ocamlSetting;
    s.toplevelRunning = running;
    s.runningKind = runningKind;
    if (file)
        s.fileName = QString::fromUtf8(file);
    s.omlIncluded = included;
    s.toplevelKey = key;
    return s;
}

TEST(IndentChoice, Rules)
{
    using K = IndenterKind;
    // Neighbouring rows change one input to isolate a rule. With running kind 0 and key 3, the
    // answer is OCaml while the setting is on and a toplevel runs; without either of these it goes
    // back to Caml Light.
    const ChoiceCase cases[] = {
        {"untitled, Caml Light key", make(false, false, 0, nullptr, false, 2), K::CamlLight},
        {"untitled, Caml Light key 3", make(false, false, 0, nullptr, false, 3), K::CamlLight},
        {"untitled, OCaml key", make(false, false, 0, nullptr, false, 0), K::OCaml},
        {"untitled, OCaml key 1", make(false, false, 0, nullptr, false, 1), K::OCaml},
        {"oml file, key 3, nothing running", make(false, false, 0, "/tmp/a.oml", false, 3), K::OCaml},
        {"OML file in capitals", make(false, false, 0, "/tmp/a.OML", false, 3), K::OCaml},
        {"ml file, key 3", make(false, false, 0, "/tmp/a.ml", false, 3), K::CamlLight},
        {"oml included", make(false, false, 0, "/tmp/a.ml", true, 2), K::OCaml},
        {"OCaml indenter on, kind 0 running, key changed to 3", make(true, true, 0, nullptr, false, 3), K::OCaml},
        {"OCaml indenter off, kind 0 running, key 3", make(false, true, 0, nullptr, false, 3), K::CamlLight},
        {"OCaml indenter on, not running, key 3", make(true, false, 0, nullptr, false, 3), K::CamlLight},
        {"OCaml indenter on, Caml Light running, key 2", make(true, true, 2, nullptr, false, 2), K::CamlLight},
    };
    for (const ChoiceCase& c : cases)
        EXPECT_EQ(chooseIndenter(c.situation), c.expected) << c.name;
}

TEST(IndentChoice, TabValue)
{
    EXPECT_EQ(indentTabValue(true, 4), 0);
    EXPECT_EQ(indentTabValue(false, 4), 4);
    // A width of 0 becomes 1, so it can't be confused with the 0 that a true first argument gives.
    EXPECT_EQ(indentTabValue(false, 0), 1);
}

TEST(IndentChoice, RunsTheChosenIndenter)
{
    // "where" is a Caml Light keyword only, so only the Caml Light indenter
    // takes this text.
    const QString camlLight = QStringLiteral("let f x = y where y = x;;");
    EXPECT_TRUE(runIndenter(IndenterKind::CamlLight, camlLight, 2, true, true).has_value());
    EXPECT_EQ(*runIndenter(IndenterKind::OCaml, QStringLiteral("let x =\n1 in\nx;;"), 2, true, true),
              QStringLiteral("let x =\n  1 in\n  x;;"));
}

} // namespace
