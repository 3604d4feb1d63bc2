// The acceptance gate of the incremental highlighter: after every edit of a
// script the incremental token list equals a from-scratch lex of the text and
// every character has its rule's colour.

#include "highlighter_support.h"

#include "console/twtokenstore.h"

#include <QRandomGenerator>
#include <QTest>

namespace {

using namespace hltest;

// One edit, in a single shape for all operations so that a script is a plain list. Fields an
// operation does not need are ignored: len is read by Remove alone, text by Type, Insert and
// SetText. Remove passes pos on as it stands, so it needs a real position there, not -1.
struct Step {
    enum Op { Type, Insert, Remove, Return, Backspace, Undo, Redo, SetText } op;
    qint64 pos = -1;  // caret position first (-1: where it is; for Insert, the end)
    qint64 len = 0;
    QString text;
};

// A starting text and the edits made to it in order, all in one view, so each step works on what
// the steps before it left. The name becomes part of the test's name: it must be unique among the
// scripts and hold only letters, digits and underscores.
struct Script {
    const char* name;
    QString initial;
    std::vector<Step> steps;
};

// Without a position, typing goes on at the caret the previous step left, so consecutive steps can
// act like one person writing.
Step type(const QString& text, qint64 pos = -1) { return {Step::Type, pos, 0, text}; }
Step insert(qint64 pos, const QString& text) { return {Step::Insert, pos, 0, text}; }
Step removeAt(qint64 pos, qint64 len) { return {Step::Remove, pos, len, {}}; }
Step backspace(qint64 pos = -1) { return {Step::Backspace, pos, 0, {}}; }
Step pressReturn(qint64 pos = -1) { return {Step::Return, pos, 0, {}}; }
Step undo() { return {Step::Undo, -1, 0, {}}; }
Step redo() { return {Step::Redo, -1, 0, {}}; }
Step setText(const QString& text) { return {Step::SetText, -1, 0, text}; }

// The sample mixes text that looks alike but lexes differently: comment brackets inside a string,
// a quote that opens a character ('a') or a type variable ('a tree), escapes such as '\065',
// nested comments and two-character brackets like [| and [<. Scripts address it by position, so a
// change to its text moves what their edits hit.
const QString kProgram = QStringLiteral(
    "(* Lists and strings *)\n"
    "let rec length l = match l with\n"
    "  | [] -> 0\n"
    "  | _ :: t -> 1 + length t;;\n"
    "\n"
    "let greeting = \"hello, (* not a comment *) world\";;\n"
    "let c = 'a' and d = '\\n' and e = '\\065';;\n"
    "let f x = if x > 0 then begin print_int x end else ();;\n"
    "type 'a tree = Leaf | Node of 'a tree * 'a * 'a tree;;\n"
    "let s = [| 1; 2; 3 |] and t = [< 'x >];;\n"
    "let r = { contents = 0x1F } in r.contents <- 2.5e-3;;\n"
    "(* nested (* comments *) stay *) let g = fun y -> y *. 2.0;;\n");

QString lines(int count)
{
    QString out;
    for (int i = 0; i < count; ++i)
        out += QStringLiteral("let v%1 = (%1 + 2) * 3;; (* line %1 *)\n").arg(i);
    return out;
}

// Quoted strings holding what would otherwise be quotes, comment brackets,
// phrase ends and other delimiters, among ordinary code.
const QString kQuoted = QStringLiteral(
    "let q = {|x;;y|};;\n"
    "let r = {id|a \"b\" (* c |} |i} d|id} ^ \"{|\";;\n"
    "(* {|*)|} still a comment *) let s = {|\n"
    "  two lines \\ ' ` ;; (*\n"
    "|};;\n"
    "let t = \"|}\" and u = {ab|{|x|}|ab};;\n");

// One quoted string that spans all the lines. Every line carries near misses of its end, |}, |bi}
// and |bigg}, and only the final |big} closes it, so a lexer that compares ids loosely would stop
// early.
QString quotedLines(int count)
{
    QString out = QStringLiteral("let long = {big|\n");
    for (int i = 0; i < count; ++i)
        out += QStringLiteral("  line %1 \" (* ;; |} |bi} |bigg}\n").arg(i);
    return out + QStringLiteral("|big};;\nlet after = \"x\" (* c *);;\n");
}

// Performs one step on the view. Only Type checks the tokens here, after each code point; the
// other operations leave the check to the caller. It returns void because the fatal assertions
// need that, and such a failure leaves this function alone, not the caller's loop.
void apply(TWInputView& view, const Step& step)
{
    // Insert and Remove hand their position to their helpers; everything else acts at the caret,
    // which must be placed first.
    if (step.pos >= 0 && step.op != Step::Insert && step.op != Step::Remove)
        placeCaret(view, step.pos);
    switch (step.op) {
    case Step::Type: {
        // Code point by code point; printable ASCII as key presses.
        const QList<uint> points = step.text.toUcs4();
        // Going by code point keeps the two halves of a surrogate pair together, so U+1F600
        // arrives as one edit of two UTF-16 units.
        for (uint cp : points) {
            // The length of 1 is needed because a lone code point has no terminating zero.
            const QString piece = QString::fromUcs4(reinterpret_cast<const char32_t*>(&cp), 1);
            // A real key press runs the view's own handling of Return, so whatever it adds after
            // the line break is checked too.
            if (cp == '\n')
                QTest::keyClick(&view, Qt::Key_Return);
            else if (cp >= 0x20 && cp < 0x7f)
                QTest::keyClicks(&view, piece);
            else
                insertAt(view, view.textCursor().position(), piece);
            // Checking inside the loop pins a failure to the character that caused it, where a
            // check after the whole text could miss an error that later typing repaired.
            ASSERT_TRUE(matchesFromScratch(view)) << "after typing U+" << std::hex << cp;
        }
        return;
    }
    case Step::Insert:
        insertAt(view, step.pos >= 0 ? step.pos : view.textLength(), step.text);
        break;
    case Step::Remove:
        removeRange(view, step.pos, step.len);
        break;
    case Step::Return:
        QTest::keyClick(&view, Qt::Key_Return);
        break;
    case Step::Backspace:
        QTest::keyClick(&view, Qt::Key_Backspace);
        break;
    case Step::Undo:
        view.undo();
        break;
    case Step::Redo:
        view.redo();
        break;
    case Step::SetText:
        // This replaces the whole document in one change, and in Qt it also clears the undo
        // history.
        view.setPlainText(step.text);
        break;
    }
}

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Script. Without it, a failing parameter is printed as raw bytes.
void PrintTo(const Script& c, std::ostream* os) { *os << c.name; }

// The token list lies in chunks of about a thousand tokens; with chunks of
// a few, a short text crosses chunk boundaries at every edit.
class ChunkFill {
public:
    // The fill is a static setting shared by all token stores, so the guard must exist before the
    // view whose tokens it should affect. The old value is read in the initialiser, before the
    // body overwrites it.
    explicit ChunkFill(qsizetype tokens)
        : m_old(tw::detail::TokenStore::chunkFill())
    {
        tw::detail::TokenStore::setChunkFill(tokens);
    }
    // Restoring on scope exit also covers a test that ends early at a fatal assertion, so later
    // tests keep the usual fill.
    ~ChunkFill() { tw::detail::TokenStore::setChunkFill(m_old); }
    // A copy would restore the old value a second time, possibly while another guard is still in
    // force.
    ChunkFill(const ChunkFill&) = delete;
    ChunkFill& operator=(const ChunkFill&) = delete;

private:
    qsizetype m_old;
};

// The fixture holds no state; it only carries the script, so that every script runs through both
// tests below.
class DifferentialTest : public ::testing::TestWithParam<Script> {};

// Loads the script's text into a new pane and compares the tokens with a full lex before the first
// edit, then after each step. The first check separates a loading error from an editing one. Steps
// are numbered from 0 in the messages.
void runScript(const Script& script)
{
    auto view = makePane(script.initial);
    ASSERT_TRUE(matchesFromScratch(*view)) << "after loading";
    for (size_t i = 0; i < script.steps.size(); ++i) {
        apply(*view, script.steps[i]);
        ASSERT_TRUE(matchesFromScratch(*view)) << "after step " << i;
    }
}

TEST_P(DifferentialTest, IncrementalTokensEqualAFromScratchLexAfterEveryEdit)
{
    runScript(GetParam());
}

TEST_P(DifferentialTest, TheSameInChunksOfThreeTokens)
{
    // Set before runScript makes its pane, and restored only after that pane is gone.
    ChunkFill small(3);
    runScript(GetParam());
}

const QString kOpenComment = QStringLiteral("(*");

// Positions count UTF-16 units from 0 in the text as the earlier steps left it. In
// LongQuotedStringAcrossWindows the opening {big| takes 11 to 15, so inserting |big} at 16 closes
// the string at once and removing 5 there reopens it, while removing 1 at 15 breaks the opening.
// In QuotedStringIdEditedAtBothEnds an x typed at 10 turns {id| into {ixd|, which |id} no longer
// closes.
INSTANTIATE_TEST_SUITE_P(
    Scripts, DifferentialTest,
    ::testing::Values(
        Script{"TypingAProgram", QString(),
               {type(QStringLiteral("let rec f x = if x <= 1 then 1 else x * f (x - 1);;\n"
                                    "let s = \"a;;b\" (* ;; \"q\" *) in print_string s;;\n"
                                    "let c = '\\t' and d = `A and e = 'z';;\n"
                                    "  [| 1; 2 |] @ [< >] -> x :: y += !r;;"))}},
        Script{"PasteInTheMiddleAtTheStartAndAtTheEnd", kProgram,
               {insert(200, lines(12)), insert(0, lines(3)), insert(0, QStringLiteral("\"")),
                removeAt(0, 1), insert(-1, lines(2)),
                insert(57, QStringLiteral("(* pasted \" half *)"))}},
        Script{"Deletions", kProgram,
               {removeAt(3, 1), removeAt(0, 23), removeAt(40, 30), removeAt(100, 1), removeAt(10, 2),
                removeAt(0, 5), backspace(50), backspace(), backspace(), removeAt(0, 60)}},
        Script{"DeleteEverythingThenTypeAgain", kProgram,
               {removeAt(0, kProgram.size()), type(QStringLiteral("x;;")), setText(QString()),
                type(QStringLiteral("(*"))}},
        Script{"OpenCommentAtTheStart", kProgram,
               {type(kOpenComment, 0), backspace(), backspace(), insert(0, QStringLiteral("*)")),
                removeAt(0, 2), type(QStringLiteral("\""), 0), removeAt(0, 1)}},
        // Thousands of tokens, with a closing bracket that closes nothing
        // half-way: a comment opened above it ends there.
        Script{"CommentOpenedAndClosedAboveManyChunks",
               lines(700) + QStringLiteral("*) let stray = 1;;\n") + lines(700),
               {type(kOpenComment, 0), backspace(), backspace(), type(kOpenComment, 5),
                insert(20000, kOpenComment), type(QStringLiteral("*)"), 0), removeAt(0, 2),
                removeAt(3, 2), type(QStringLiteral("\""), 0), removeAt(0, 1), removeAt(19998, 2)}},
        Script{"Quotes", kProgram,
               {type(QStringLiteral("\""), 30), type(QStringLiteral("\""), 5), removeAt(5, 1),
                removeAt(30, 1), insert(150, QStringLiteral("\\\"")), insert(2, QStringLiteral("\"")),
                removeAt(2, 1), type(QStringLiteral(" \"(* x\" "), 0)}},
        Script{"CharacterLiteralsWithBlanks", QStringLiteral("let x = 1;;\n"),
               {type(QStringLiteral("let c = ' ';; let d = '\\ ';; let e = '\\n ' ;;"), 0),
                type(QStringLiteral("' '"), 0), backspace(), type(QStringLiteral("'")),
                type(QStringLiteral("`\t`"), 3), type(QStringLiteral("\\\\ \\"), 0)}},
        Script{"CharacterLiteralMarkDeleted", QStringLiteral("let q = ' '\u0303 ;;"),
               {removeAt(11, 1), insert(11, QStringLiteral("\u0303")), type(QStringLiteral(" '"), 9)}},
        Script{"OutsideTheBasicPlane", QStringLiteral("let s = 1;;\n"),
               {type(QStringLiteral("let \U0001D538 = \"\U0001F600;;\" (* \U0001F600 *) 'x';;\n"), 0),
                insert(4, QStringLiteral("\U0001D539\U0001D539")), removeAt(4, 2),
                type(QStringLiteral("\U0001F600"), 0)}},
        Script{"CombiningMarks", QStringLiteral("x+*) e ab1 ' e (a)"),
               {insert(4, QStringLiteral("\u0301")), removeAt(4, 1), insert(6, QStringLiteral("\u0301")),
                insert(10, QStringLiteral("\u0308")), removeAt(10, 1), insert(1, QStringLiteral("\u0301")),
                type(QStringLiteral("e\u0301\u0302 :=\u0301"), 0), insert(0, QStringLiteral("\u0301"))}},
        Script{"UndoAndRedo", kProgram,
               {type(QStringLiteral("(* "), 10), undo(), redo(), undo(), insert(100, lines(4)), undo(), redo(),
                removeAt(0, 50), undo()}},
        Script{"ReturnAndIndentation", QStringLiteral("let f x =\n  match x with\n\t| 0 -> 1"),
               {pressReturn(9), pressReturn(), type(QStringLiteral("y")), pressReturn(24),
                type(QStringLiteral("| _ -> 2;;\n")), pressReturn()}},
        Script{"QuotedStringDelimitersTypedAndDeleted", kQuoted,
               {type(QStringLiteral("{|"), 8), type(QStringLiteral("|}"), 40), type(QStringLiteral("{id|"), 12),
                backspace(), backspace(), type(QStringLiteral("d|")), type(QStringLiteral("|id}")),
                removeAt(0, 2), insert(0, QStringLiteral("{|")), type(QStringLiteral("\""), 5),
                type(QStringLiteral("(*"), 20), type(QStringLiteral("*)"), 30), removeAt(8, 4),
                type(QStringLiteral(" |}"), 3), type(QStringLiteral("{ab|"), 0), backspace(),
                type(QStringLiteral("c|")), undo(), undo(), redo()}},
        Script{"QuotedStringIdEditedAtBothEnds", QStringLiteral("let r = {id|a|i b|id};;\nlet z = 1;;\n"),
               {type(QStringLiteral("x"), 10), backspace(), backspace(), type(QStringLiteral("i"), 9),
                type(QStringLiteral("_"), 20), backspace(), removeAt(19, 1), type(QStringLiteral("d"), 17),
                type(QStringLiteral("|"), 9), removeAt(9, 1), removeAt(8, 1), type(QStringLiteral("{"), 8)}},
        Script{"LongQuotedStringAcrossWindows", quotedLines(60),
               {type(QStringLiteral("x"), 1200), removeAt(600, 3), insert(900, QStringLiteral("|big}")),
                removeAt(900, 5), insert(16, QStringLiteral("|big}")), removeAt(16, 5), type(QStringLiteral("{|"), 0),
                removeAt(0, 2), removeAt(15, 1), type(QStringLiteral("|"), 15), insert(300, lines(20)),
                type(QStringLiteral("|}"), 2000)}},
        Script{"OperatorsAtTheEnd", QStringLiteral("a +"),
               {type(QStringLiteral("=")), type(QStringLiteral(" b ||")), type(QStringLiteral(" c")),
                backspace(), backspace(), backspace(), type(QStringLiteral("*)"))}}),
    [](const ::testing::TestParamInfo<Script>& info) { return std::string(info.param.name); });

// Random edits over an alphabet rich in the characters that make the lexer
// look ahead or change state; seeded so a failure repeats.
const QStringList kFuzzPieces = {
    QStringLiteral("("), QStringLiteral(")"), QStringLiteral("*"), QStringLiteral("\""),
    QStringLiteral("'"), QStringLiteral("`"), QStringLiteral("\\"), QStringLiteral(" "),
    QStringLiteral("\n"), QStringLiteral("\t"), QStringLiteral(";"), QStringLiteral(";;"),
    QStringLiteral("a"), QStringLiteral("let"), QStringLiteral("in"), QStringLiteral("0x"),
    QStringLiteral("1."), QStringLiteral("e"), QStringLiteral("-"), QStringLiteral(">"),
    QStringLiteral("|"), QStringLiteral("]"), QStringLiteral("["), QStringLiteral("{"),
    QStringLiteral("<"), QStringLiteral("}"), QStringLiteral("+"), QStringLiteral("="),
    QStringLiteral("!"), QStringLiteral("1"), QStringLiteral("n"), QStringLiteral("x"),
    QStringLiteral("\u0301"), QStringLiteral("\U0001F600"), QStringLiteral("\u00E9"),
    QStringLiteral("(*"), QStringLiteral("*)"), QStringLiteral("' '"), QStringLiteral("\\n"),
    QStringLiteral("{|"), QStringLiteral("|}"), QStringLiteral("{ab|"), QStringLiteral("|ab}"),
    QStringLiteral("_"), QStringLiteral("b"),
};

// Makes one random edit per round and compares with a full lex after each. All choices come from
// the one generator, so adding, dropping or reordering a draw changes every edit that follows for
// the same seed.
void randomEdits(const QString& initial, quint32 seed, int rounds)
{
    QRandomGenerator rng(seed);
    auto view = makePane(initial);
    for (int round = 0; round < rounds; ++round) {
        const int len = view->textLength();
        // The bound is exclusive, so len + 1 lets the position fall at the very end of the text.
        const int pos = len > 0 ? int(rng.bounded(len + 1)) : 0;
        // Of ten values, 0 to 5 insert, 6 to 8 remove and 9 undoes. An empty text takes an
        // insertion whatever was drawn, so a run cannot get stuck there.
        const int what = int(rng.bounded(10));
        // Taken before the edit because the failure message shows both texts.
        const QString before = view->rawText();
        if (what < 6 || len == 0) {
            QString text;
            // A draw of 0 inserts 1 to 8 pieces, the others 1 or 2: mostly small typing, now and
            // then a larger paste.
            const int n = 1 + int(rng.bounded(what == 0 ? 8 : 2));
            for (int i = 0; i < n; ++i)
                text += kFuzzPieces[int(rng.bounded(kFuzzPieces.size()))];
            insertAt(*view, pos, text);
        } else if (what < 9) {
            // A draw of 8 removes up to 40 units, 6 and 7 up to 3, clipped to what follows. With
            // 100 units and position 90, a wish for 40 removes 10; at the very end nothing is
            // removed and the round only checks again.
            const int n = std::min(len - pos, 1 + int(rng.bounded(what == 8 ? 40 : 3)));
            if (n > 0)
                removeRange(*view, pos, n);
        } else {
            view->undo();
        }
        // A selection somewhere, so that the phrase values are checked
        // for more than the caret an edit leaves.
        if (rng.bounded(4) == 0) {
            // The length is read again because the edit has changed it.
            const int now = view->textLength();
            placeCaret(*view, int(rng.bounded(now + 1)), int(rng.bounded(now + 1)));
        }
        ASSERT_TRUE(matchesFromScratch(*view))
            << "seed " << seed << " round " << round << " edit at " << pos << "\nbefore: "
            << before.toStdString() << "\nafter:  " << view->rawText().toStdString();
    }
}

TEST(DifferentialFuzz, RandomEditsKeepTheTokensEqualToAFromScratchLex)
{
    // A fatal failure ends only its own seed's run; the remaining seeds still run.
    for (quint32 seed : {7u, 46u, 1234u, 99991u})
        randomEdits(kProgram, seed, 400);
}

TEST(DifferentialFuzz, RandomEditsInChunksOfAFewTokens)
{
    // The fill goes into the seed, giving 102, 103 and 105 for the program, so each chunk size
    // sees different edits as well.
    for (const qsizetype fill : {2, 3, 5}) {
        ChunkFill small(fill);
        randomEdits(kProgram, quint32(100 + fill), 300);
        randomEdits(kQuoted, quint32(200 + fill), 200);
        randomEdits(lines(30), quint32(300 + fill), 200);
    }
}

TEST(DifferentialFuzz, RandomEditsAmongQuotedStrings)
{
    for (quint32 seed : {5u, 777u})
        randomEdits(kQuoted, seed, 400);
    // Most positions here lie inside one long string, where a single edit can close it early or
    // change how all the text after it is read.
    randomEdits(quotedLines(40), 31337u, 200);
}

// On a long line the lexer is fed windows that end inside the line; the
// opening and closing of a quoted string with a long id must be whole in
// the window that decides them.
TEST(DifferentialFuzz, LongIdsOnALongLine)
{
    // Each repeat takes 47 or 48 units, so the line starts at 1626 units, with 34 quoted strings
    // whose opening and closing marks are 18 units each.
    QString line;
    // (Short enough to be coloured whole.)
    for (int i = 0; i < 34; ++i)
        line += QStringLiteral("1 + {abcdefghijklmnop|x %1 |abcdefghijklmnop} ^ ").arg(i);
    line += QStringLiteral("1;;\n");
    for (quint32 seed : {17u, 404u, 9001u}) {
        QRandomGenerator rng(seed);
        auto view = makePane(line);
        for (int round = 0; round < 150; ++round) {
            const int len = view->textLength();
            const int pos = int(rng.bounded(len + 1));
            // At 1950 units or more the insertion is refused and the round turns to removal. The
            // longest insertion is 18 units, so the text cannot pass 1967 and stays in the range
            // the colouring handles whole.
            if (rng.bounded(2) == 0 && len < 1950)
                insertAt(*view, pos, rng.bounded(2) ? QStringLiteral("z") : QStringLiteral("{abcdefghijklmnop|"));
            else if (pos < len)
                removeRange(*view, pos, 1);
            ASSERT_TRUE(matchesFromScratch(*view)) << "seed " << seed << " round " << round << " at " << pos;
        }
    }
}

// Once every delimiter id has been given a code, a quoted string of a new id
// cannot tell its id from the state kept with its tokens: lexing must then
// resume outside it and never line up inside it.
TEST(DifferentialFuzz, QuotedStringsWhoseIdsHaveNoCodeOfTheirOwn)
{
    // Asking for a code is what assigns it, so the loop body is empty: ids of z, zz, zzz and so on
    // are used up until the shared code for unnamed strings comes back. The codes outlast this
    // test within the same process.
    for (int i = 0; stringStateCode({ColouringStringState::InQuotedString, QString(i + 1, u'z')})
                    != kUnnamedQuotedString;
         ++i) {
    }
    // Ids that no other test uses, so that none of them has a code here.
    QString program = kQuoted;
    // The empty ids go first, then the named ones, so {ab|{|x|}|ab} becomes {nocb|{nc|x|nc}|nocb}
    // with its nesting intact.
    program.replace(QStringLiteral("{|"), QStringLiteral("{nc|")).replace(QStringLiteral("|}"), QStringLiteral("|nc}"));
    program.replace(QStringLiteral("id"), QStringLiteral("noc")).replace(QStringLiteral("ab"), QStringLiteral("nocb"));
    for (const QString& id : {QStringLiteral("nc"), QStringLiteral("noc"), QStringLiteral("nocb")})
        ASSERT_EQ(stringStateCode({ColouringStringState::InQuotedString, id}), kUnnamedQuotedString);
    for (quint32 seed : {3u, 2024u})
        randomEdits(program, seed, 300);
    // Here the opening {nocbig| has its id at 12 to 17 and its bar at 18. The steps put 8 units in
    // front of that bar and take the same 8 out, then do likewise with 6 units at the start.
    auto view = makePane(quotedLines(30).replace(QStringLiteral("big"), QStringLiteral("nocbig")));
    for (const Step& step : {type(QStringLiteral("x"), 700), removeAt(300, 4), insert(18, QStringLiteral("|nocbig}")),
                             removeAt(18, 8), type(QStringLiteral("{nocb|"), 0), removeAt(0, 6)}) {
        apply(*view, step);
        ASSERT_TRUE(matchesFromScratch(*view));
    }
}

// One edit block may hold several edits far apart; Qt then reports a single
// change that spans them all, and undo and redo replay the block at once.
TEST(DifferentialFuzz, EditBlocksWithSeveralEditsAndTheirUndo)
{
    const QStringList pieces = {
        QStringLiteral("("), QStringLiteral(")"), QStringLiteral("*"), QStringLiteral("\""),
        QStringLiteral("'"), QStringLiteral(" "), QStringLiteral("\n"), QStringLiteral(";;"),
        QStringLiteral("a"), QStringLiteral("(*"), QStringLiteral("*)"), QStringLiteral("\u00E9"),
        QStringLiteral("\U0001F600"), QStringLiteral("{|"), QStringLiteral("|}"), QStringLiteral("{a|"),
        QStringLiteral("|a}"),
    };
    for (quint32 seed : {11u, 4242u, 77u}) {
        // The last seed in chunks of a few tokens.
        ChunkFill small(seed == 77u ? 3 : tw::detail::TokenStore::chunkFill());
        QRandomGenerator rng(seed);
        auto view = makePane(lines(40));
        for (int round = 0; round < 120; ++round) {
            QTextCursor c(view->document());
            // Until the block ends, Qt holds back its change report, so the highlighter hears of
            // all the edits together and a check in between would be premature.
            c.beginEditBlock();
            const int edits = 1 + int(rng.bounded(3));
            for (int e = 0; e < edits; ++e) {
                // Read for each edit, since the earlier ones in the same block have moved the end.
                const int len = view->textLength();
                const int pos = len > 0 ? int(rng.bounded(len + 1)) : 0;
                c.setPosition(pos);
                if (rng.bounded(2) == 0 || len == 0) {
                    c.insertText(pieces[int(rng.bounded(pieces.size()))]);
                } else {
                    // Selects 1 to 5 units after the position, clipped to the end; at the end
                    // itself the selection is empty and nothing is removed.
                    c.setPosition(std::min(len, pos + 1 + int(rng.bounded(5))), QTextCursor::KeepAnchor);
                    c.removeSelectedText();
                }
            }
            c.endEditBlock();
            ASSERT_TRUE(matchesFromScratch(*view)) << "seed " << seed << " round " << round;
            if (rng.bounded(4) == 0) {
                // The block is one undo step, so this takes back up to three edits in a single
                // change.
                view->undo();
                ASSERT_TRUE(matchesFromScratch(*view)) << "undo, seed " << seed << " round " << round;
                if (rng.bounded(2) == 0) {
                    // Redo is tried only straight after an undo, because a new edit discards what
                    // could be redone. Without it, the next round builds on the undone text.
                    view->redo();
                    ASSERT_TRUE(matchesFromScratch(*view)) << "redo, seed " << seed << " round " << round;
                }
            }
        }
    }
}

} // namespace
