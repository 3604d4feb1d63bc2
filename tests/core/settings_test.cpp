/*
 * Checks how stored settings become typed values and syntax colours. Each fixture test points the
 * process-wide standard store at an INI file in its own temporary folder and registers the factory
 * values before it reads anything. loadStandardDefaults then brings the store's values into a
 * SettingsDictionary, with factory values in place of unusable ones, and the read functions take
 * them out by type. The colour table test goes one step further: loadSyntaxColors fills the global
 * tabColors from the global defaultsDictionary. Since the store and these globals outlive a test,
 * each test has to prepare what it reads.
 */
#include "core/prefkeys.h"
#include "core/settings.h"
#include "core/tokens.h"
#include "platform/base/colorcodec.h"
#include "platform/base/settingsstore.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Every test gets a fresh settings file behind the standard store.
class SettingsTest : public ::testing::Test {
protected:
    // A failed ASSERT here keeps the test body from running, so no test goes on without its own
    // folder.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath(QStringLiteral("settings.ini"));
        tw::SettingsStore::standard().setFilePath(path);
        registerFactoryDefaults();
    }
    // This runs before the members are destroyed, so the store has left settings.ini by the time
    // dir deletes the folder.
    void TearDown() override { tw::SettingsStore::standard().setFilePath(dir.filePath("unused.ini")); }

    // Writes raw text values straight into the INI file, as a hand edit or an
    // older run would have left them.
    void writeRaw(const QString& key, const QVariant& v)
    {
        // The store's pending values go out first, so that none of them is left to be written over
        // the raw value later.
        tw::SettingsStore::standard().sync();
        {
            // The inner block matters: QSettings writes its changes at the latest when it is
            // destroyed, and that has to happen before the store opens the file again.
            QSettings raw(path, QSettings::IniFormat);
            raw.setValue(key, v);
        }
        // Setting the same path again makes the store take up the file as it now is, instead of
        // the values it already held.
        tw::SettingsStore::standard().setFilePath(path);
    }

    QTemporaryDir dir;
    QString path;
};

// Takes channels from 0 to 255. QColor keeps 16 bits a channel, and 65535 / 255 is 257, so 190
// becomes 190 * 257 = 48830. The tests compare these full values through rgba64, not rounded 8-bit
// ones.
QColor rgb255(int r, int g, int b)
{
    return QColor::fromRgbF(float(r / 255.0), float(g / 255.0), float(b / 255.0));
}

// Selects how a row of the factory table is compared: colours by their 16-bit channels, flags and
// strings by type and value, integers by value alone.
enum class T { Colour, Flag, Int, Str };
struct KeyRow {
    // The constant and its text are given separately, so that a changed constant is noticed. The
    // text is the key in users' files, and another spelling would leave their stored values
    // unread.
    const QString& constant;
    const char* string;
    T type;
    // An invalid QVariant means that no fixed value is expected, only a string that is not empty.
    // The two font rows use this.
    QVariant factory;
};

TEST_F(SettingsTest, FactoryValuesOfEveryKey)
{
    const KeyRow rows[] = {
        {VRNInputColorKey, "Input text Color", T::Colour, rgb255(190, 255, 210)},
        {VRNInputBufferColorKey, "Input buffer Color", T::Colour, rgb255(250, 250, 230)},
        {VRNOutputColorKey, "Ouput text Color", T::Colour, tw::NamedColor::blue()},
        {VRNInputWrappingKey, "Input Wrapping State", T::Flag, false},
        {VRNOutputWrappingKey, "Output Wrapping State", T::Flag, false},
        {VRNMatchColorKey, "Match Color", T::Colour, tw::NamedColor::blue()},
        {VRNNumberColorKey, "Number Color", T::Colour, tw::NamedColor::blue()},
        {VRNKeywordColorKey, "keyword Color", T::Colour, tw::NamedColor::purple()},
        {VRNDelimiterColorKey, "Delimiter Color", T::Colour, tw::NamedColor::red()},
        {VRNOperatorColorKey, "Operator Color", T::Colour, rgb255(35, 110, 37)},
        {VRNStringColorKey, "String Color", T::Colour, tw::NamedColor::brown()},
        {VRNCommentColorKey, "Comment Color", T::Colour, tw::NamedColor::gray()},
        {VRNToplevelKey, "Toplevel Key", T::Int, 0},
        {VRNTabKey, "Tab Key", T::Int, 2},
        {VRNSpaceCountKey, "Space Count", T::Int, 2},
        {VRNIndentFilterKey, "Indent Filter", T::Int, 1},
        {VRNIndentAfterInKey, "Indent after in", T::Int, 1},
        {VRNOCamlIndenterKey, "OCaml indenter", T::Flag, false},
        {VRNInputFontSizeKey, "Default input font Size", T::Int, 12},
        {VRNOutputFontSizeKey, "Default output font Size", T::Int, 12},
        {VRNInputFontKey, "Default input Font", T::Str, QVariant()},
        {VRNOutputFontKey, "Default output Font", T::Str, QVariant()},
        {VRNSplitHorizontallyKey, "Split Horizontally", T::Flag, false},
        {VRNHideToolbarKey, "Hide Toolbar", T::Flag, false},
        {VRNHideStatusbarKey, "Hide Statusbar", T::Flag, false},
        {VRNStartToplevelKey, "Start toplevel immediately", T::Flag, true},
        {VRNAutomaticEncodingKey, "Automatic encoding", T::Flag, true},
        {VRNPreferredEncodingKey, "Preferred Encoding", T::Str, QStringLiteral("utf-8")},
        {VRNOutputModeKey, "Output Mode", T::Int, 1},
    };
    // The table, the schema and the loaded dictionary must agree on the count, so a key added to
    // the schema fails here until it has a row of its own.
    ASSERT_EQ(std::size(rows), 29u);
    ASSERT_EQ(settingsSchema().size(), 29u);

    SettingsDictionary dict;
    loadStandardDefaults(dict);
    EXPECT_EQ(dict.size(), 29);
    for (const KeyRow& r : rows) {
        SCOPED_TRACE(r.string);
        EXPECT_EQ(r.constant, QString::fromUtf8(r.string));
        ASSERT_TRUE(dict.contains(r.constant));
        const QVariant v = dict.value(r.constant);
        switch (r.type) {
        case T::Colour:
            EXPECT_EQ(v.typeId(), QMetaType::QColor);
            EXPECT_EQ(v.value<QColor>().rgba64(), r.factory.value<QColor>().rgba64());
            break;
        case T::Flag:
            EXPECT_EQ(v.typeId(), QMetaType::Bool);
            EXPECT_EQ(v.toBool(), r.factory.toBool());
            break;
        case T::Int:
            EXPECT_EQ(readInt(dict, r.constant), r.factory.toLongLong());
            break;
        case T::Str:
            EXPECT_EQ(v.typeId(), QMetaType::QString);
            if (r.factory.isValid())
                EXPECT_EQ(v.toString(), r.factory.toString());
            else
                EXPECT_FALSE(v.toString().isEmpty());
            break;
        }
    }
    // These two settings have defaults in the store but are no part of the schema, so the load
    // must not carry them into the dictionary.
    EXPECT_FALSE(dict.contains(QStringLiteral("NSQuitAlwaysKeepsWindows")));
    EXPECT_FALSE(dict.contains(QStringLiteral("NSDocumentRevisionsDebugMode")));
    EXPECT_EQ(tw::SettingsStore::standard().value(QStringLiteral("NSQuitAlwaysKeepsWindows"))->toBool(), false);
    EXPECT_EQ(tw::SettingsStore::standard().value(QStringLiteral("NSDocumentRevisionsDebugMode"))->toBool(), true);
}

TEST_F(SettingsTest, ValuesSurviveReopeningTheFile)
{
    auto& store = tw::SettingsStore::standard();
    const QColor pink = QColor::fromRgbF(1.0f, 0.5f, 0.75f);
    store.setValue(VRNNumberColorKey, pink);
    store.setValue(VRNInputWrappingKey, 1);       // a check box state
    store.setValue(VRNStartToplevelKey, false);   // a flag
    store.setValue(VRNSpaceCountKey, 4);
    store.setValue(VRNPreferredEncodingKey, QStringLiteral("utf-8"));
    // Writing the file and then setting its path again makes the load below depend on what the
    // file holds, not on values kept in memory.
    store.sync();
    store.setFilePath(path);

    SettingsDictionary dict;
    loadStandardDefaults(dict);
    EXPECT_EQ(dict.value(VRNNumberColorKey).value<QColor>().rgba64(), pink.rgba64());
    // The value went in as the integer 1, but the key is a flag, so it has to come back as a bool.
    EXPECT_EQ(dict.value(VRNInputWrappingKey).typeId(), QMetaType::Bool);
    EXPECT_TRUE(readFlag(dict, VRNInputWrappingKey));
    EXPECT_FALSE(readFlag(dict, VRNStartToplevelKey));
    EXPECT_EQ(readInt(dict, VRNSpaceCountKey), 4);
    EXPECT_EQ(readString(dict, VRNPreferredEncodingKey), QStringLiteral("utf-8"));
}

TEST_F(SettingsTest, BadStoredValuesFallBackToFactory)
{
    struct Bad {
        const QString& key;
        QVariant raw;
    };
    // The rows cover text that does not parse, names that are not known and numbers outside a
    // key's range. VRNToplevelKey comes twice to try both sides of its range, 7 above and -1
    // below.
    const Bad bad[] = {
        {VRNCommentColorKey, QStringLiteral("not a colour")},
        {VRNMatchColorKey, QStringLiteral("#12345")},
        {VRNToplevelKey, 7},
        {VRNToplevelKey, -1},
        {VRNOutputModeKey, 3},
        {VRNSpaceCountKey, 0},
        {VRNInputFontSizeKey, 100000},
        {VRNOutputFontSizeKey, QStringLiteral("big")},
        {VRNPreferredEncodingKey, QStringLiteral("ebcdic")},
        {VRNHideToolbarKey, QStringLiteral("maybe")},
    };
    // The reference is loaded before any bad value is written, while the file still leaves every
    // key at its factory value.
    SettingsDictionary factory;
    loadStandardDefaults(factory);
    // Bad values pile up in the one file from round to round, so each round compares only its own
    // key.
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.key.toStdString());
        writeRaw(b.key, b.raw);
        SettingsDictionary dict;
        loadStandardDefaults(dict);
        ASSERT_TRUE(dict.contains(b.key));
        EXPECT_EQ(dict.value(b.key), factory.value(b.key));
    }
}

TEST_F(SettingsTest, TextWrittenFlagsAndIntegersReadBackTyped)
{
    // An INI file holds plain text, so a flag may arrive as "true" or "1" and an integer as
    // digits. The load has to turn them into the key's type.
    writeRaw(VRNSplitHorizontallyKey, QStringLiteral("true"));
    writeRaw(VRNHideStatusbarKey, QStringLiteral("1"));
    writeRaw(VRNTabKey, QStringLiteral("0"));
    writeRaw(VRNOutputModeKey, QStringLiteral("2"));
    SettingsDictionary dict;
    loadStandardDefaults(dict);
    EXPECT_TRUE(readFlag(dict, VRNSplitHorizontallyKey));
    EXPECT_TRUE(readFlag(dict, VRNHideStatusbarKey));
    // The tab key holds an integer, yet it can be read as a flag too: 0 reads as false.
    EXPECT_FALSE(readFlag(dict, VRNTabKey));
    EXPECT_EQ(readInt(dict, VRNOutputModeKey), 2);
}

TEST_F(SettingsTest, LoadLeavesOtherKeysAlone)
{
    SettingsDictionary dict;
    // The load only adds or replaces keys of the schema and never empties the dictionary. A caller
    // that wants a fresh start has to clear it first.
    dict.insert(QStringLiteral("unrelated"), 5);
    loadStandardDefaults(dict);
    EXPECT_EQ(dict.value(QStringLiteral("unrelated")).toInt(), 5);
}

// Each write is reported by itself: neither a damaged line read at start nor
// an earlier write that failed makes a good write look failed, and the
// values of a failed write are written by the next one that can.
TEST_F(SettingsTest, SyncReportsEachWriteByItself)
{
    auto& store = tw::SettingsStore::standard();
    // Reads through a QSettings of its own rather than the store under test, and as text, so the
    // number 5 is compared as "5".
    const auto reread = [](const QString& file, const QString& key) {
        return QSettings(file, QSettings::IniFormat).value(key).toString();
    };

    const QString damagedPath = dir.filePath(QStringLiteral("damaged.ini"));
    {
        QFile damaged(damagedPath);
        ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
        // The section line lacks its closing bracket, which QSettings reports as a format error on
        // reading. "%20" is how the INI format writes the blank in the key "Space Count".
        damaged.write("[General\nSpace%20Count=3\n");
    }
    {
        // The store lives only in this block, so it is gone before the file is read again below.
        tw::SettingsStore opened(damagedPath);  // as at start
        opened.setValue(VRNSpaceCountKey, 5);
        EXPECT_TRUE(opened.sync());
    }
    EXPECT_EQ(reread(damagedPath, VRNSpaceCountKey), QStringLiteral("5"));

    // A folder that cannot be made, whoever runs the test, until the plain
    // file in its way goes.
    const QString blocker = dir.filePath(QStringLiteral("blocker"));
    {
        QFile f(blocker);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    const QString blocked = blocker + QStringLiteral("/sub/settings.ini");
    store.setFilePath(blocked);
    store.setValue(VRNSpaceCountKey, 6);
    store.setValue(VRNTabKey, 1);
    EXPECT_FALSE(store.sync());
    // The key is removed while its value still waits from the failed write. The later write that
    // succeeds must bring the 6 but not this key.
    store.remove(VRNTabKey);
    EXPECT_FALSE(store.sync());
    ASSERT_TRUE(QFile::remove(blocker));
    // Nothing is set again before this call, so the 6 found in the file can only come from the
    // values kept through the two failures.
    EXPECT_TRUE(store.sync());
    EXPECT_EQ(reread(blocked, VRNSpaceCountKey), QStringLiteral("6"));
    EXPECT_FALSE(QSettings(blocked, QSettings::IniFormat).contains(VRNTabKey));
    store.setValue(VRNSpaceCountKey, 7);
    EXPECT_TRUE(store.sync());
    EXPECT_EQ(reread(blocked, VRNSpaceCountKey), QStringLiteral("7"));
}

TEST_F(SettingsTest, SyntaxColourTable)
{
    // The dictionary is shared by the whole process and a load leaves other keys in place, so
    // entries from earlier tests are cleared first.
    defaultsDictionary.clear();
    loadStandardDefaults(defaultsDictionary);
    // Loading several times shows that the table is rebuilt and not added to: its size must still
    // be 37 after the third round.
    for (int round = 0; round < 3; ++round)
        loadSyntaxColors();
    ASSERT_EQ(tabColors.size(), 37u);
    // Slot 0 belongs to no token, as the lexers return 0 at the end of the text. The kinds 1 to 36
    // use the other slots.
    EXPECT_FALSE(tabColors[0].isValid());

    const QColor number = readColor(defaultsDictionary, VRNNumberColorKey);
    const QColor keyword = readColor(defaultsDictionary, VRNKeywordColorKey);
    const QColor delim = readColor(defaultsDictionary, VRNDelimiterColorKey);
    const QColor comment = readColor(defaultsDictionary, VRNCommentColorKey);
    std::vector<QColor> want(37);
    for (int k : {INTEGER, FLOAT, CHAR})
        want[k] = number;
    want[STRING] = readColor(defaultsDictionary, VRNStringColorKey);
    want[OPERATOR] = readColor(defaultsDictionary, VRNOperatorColorKey);
    want[KEYWORD] = keyword;
    // The loop relies on the keyword kinds from DO to THEN having consecutive numbers, as the one
    // below does for LPAR to RSTREAM. A new kind numbered inside either range is expected to take
    // that range's colour.
    for (int k = DO; k <= THEN; ++k)
        want[k] = keyword;
    want[LCOMMENT] = want[RCOMMENT] = comment;
    want[KEYSYM] = delim;
    for (int k = LPAR; k <= RSTREAM; ++k)
        want[k] = delim;
    want[LOBJECT] = want[ROBJECT] = delim;
    for (int k : {IDENTIFIER, BACKSLASH, UNKNOWN, WHITESPACE})
        want[k] = tw::NamedColor::black();
    for (int k = 1; k <= 36; ++k)
        EXPECT_EQ(tabColors[k].rgba64(), want[k].rgba64()) << "kind " << k;

    // A live change of the application-wide dictionary shows in the table
    // while the stored value stays as it was.
    const QColor green = QColor::fromRgbF(0, 1, 0);
    // Only the dictionary changes here, not the store. The table must follow the dictionary once
    // it is loaded again, while the last check finds the old colour still stored.
    defaultsDictionary.insert(VRNNumberColorKey, green);
    loadSyntaxColors();
    for (int k : {INTEGER, FLOAT, CHAR})
        EXPECT_EQ(tabColors[k].rgba64(), green.rgba64());
    EXPECT_EQ(tw::SettingsStore::standard().value(VRNNumberColorKey)->value<QColor>().rgba64(), number.rgba64());
}

TEST(ColorCodec, RoundTripsAndRejects)
{
    // The last colour does not fit 8-bit channels: 0.123 * 255 is about 31.4. Since the comparison
    // is exact, the text form has to keep more than two hex digits a channel for such a colour,
    // and its alpha as well.
    const QColor colours[] = {tw::NamedColor::purple(), tw::NamedColor::brown(), rgb255(35, 110, 37),
                              QColor::fromRgbF(0.123f, 0.456f, 0.789f, 0.5f)};
    for (const QColor& c : colours) {
        const auto back = tw::decodeColor(tw::encodeColor(c));
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(back->rgba64(), c.rgba64());
    }
    EXPECT_EQ(tw::encodeColor(tw::NamedColor::red()), QStringLiteral("#FF0000FF"));
    // The near misses each break one rule of the form "#FF0000FF": GG is not hexadecimal,
    // "#FF0000F" is a digit short, and "FF0000FF0" has the right length but no "#".
    for (const char* bad : {"", "#", "red", "#GG0000FF", "#FF0000F", "FF0000FF0"})
        EXPECT_FALSE(tw::decodeColor(QString::fromUtf8(bad)).has_value()) << bad;
}

} // namespace
