/*
 * Describes each preference once, in a schema of key, type, factory value and limits, and derives
 * the rest from it. The schema is registered with the settings store as defaults, then
 * loadStandardDefaults copies the store's values into a dictionary. The read functions take a
 * value from such a dictionary and fall back to the schema's factory value. loadSyntaxColors turns
 * defaultsDictionary into tabColors, so that dictionary has to be filled first.
 */
#include "core/settings.h"

#include "core/prefkeys.h"
#include "core/tokens.h"
#include "platform/base/colorcodec.h"
#include "platform/base/settingsstore.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>

SettingsDictionary defaultsDictionary;
// Indexed by token kind; empty until loadSyntaxColors has run, so no kind may be looked up before
// that.
std::vector<QColor> tabColors;
bool prefPaneIsOpen = false;
TWAppController* appController = nullptr;

namespace {

using tw::SettingSpec;
using tw::SettingType;
namespace NC = tw::NamedColor;

// Takes components from 0 to 255 and scales them to 0 to 1: 190 becomes about 0.745. The colour is
// fully opaque.
QColor calibrated(int r, int g, int b)
{
    return QColor::fromRgbF(float(r / 255.0), float(g / 255.0), float(b / 255.0), 1.0f);
}

// The user's fixed-pitch font at 12 points, resolved to an installed family.
QString factoryFixedFont()
{
    // Qt's font database needs a running GUI application, so without one a fixed name is returned
    // instead of a query.
    if (!QGuiApplication::instance())
        return QStringLiteral("Monospace");
    const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // QFontInfo reports the family really matched, which can differ from the name the system font
    // asks for.
    const QString resolved = QFontInfo(fixed).family();
    const QStringList families = QFontDatabase::families();
    if (families.contains(resolved))
        return resolved;
    // The resolved name can be missing from the family list; the first fixed-pitch family in the
    // list then stands in.
    for (const QString& f : families) {
        if (QFontDatabase::isFixedPitch(f))
            return f;
    }
    return resolved.isEmpty() ? QStringLiteral("Monospace") : resolved;
}

// The 29 keys in their load order (colours first), with type, factory value
// and the range a stored value must lie in.
std::vector<SettingSpec> buildSchema()
{
    // Looked up once, so the input and output fonts start with the same family.
    const QString font = factoryFixedFont();
    auto make = [](const QString& k, SettingType t, const QVariant& v) {
        SettingSpec s;
        s.key = k;
        s.type = t;
        s.factory = v;
        return s;
    };
    auto colour = [&](const QString& k, const QColor& c) { return make(k, SettingType::Color, QVariant::fromValue(c)); };
    auto flag = [&](const QString& k, bool v) { return make(k, SettingType::Flag, QVariant(v)); };
    auto integer = [&](const QString& k, qint64 v, qint64 lo, qint64 hi) {
        SettingSpec s = make(k, SettingType::Integer, QVariant(v));
        s.min = lo;
        s.max = hi;
        return s;
    };
    // Sets no min or max, so the spec keeps whatever limits SettingSpec starts with.
    auto anyInteger = [&](const QString& k, qint64 v) { return make(k, SettingType::Integer, QVariant(v)); };
    auto string = [&](const QString& k, const QString& v, QStringList allowed = {}) {
        SettingSpec s = make(k, SettingType::String, QVariant(v));
        s.allowed = std::move(allowed);
        return s;
    };
    return {
        colour(VRNInputColorKey, calibrated(190, 255, 210)),
        colour(VRNInputBufferColorKey, calibrated(250, 250, 230)),
        colour(VRNOutputColorKey, NC::blue()),
        colour(VRNNumberColorKey, NC::blue()),
        colour(VRNKeywordColorKey, NC::purple()),
        colour(VRNDelimiterColorKey, NC::red()),
        colour(VRNOperatorColorKey, calibrated(35, 110, 37)),
        colour(VRNStringColorKey, NC::brown()),
        colour(VRNCommentColorKey, NC::gray()),
        colour(VRNMatchColorKey, NC::blue()),
        flag(VRNInputWrappingKey, false),
        flag(VRNOutputWrappingKey, false),
        flag(VRNStartToplevelKey, true),
        flag(VRNAutomaticEncodingKey, true),
        // UTF-8, as every tool on this platform expects of new and pure-ASCII
        // files; the three others stay available.
        string(VRNPreferredEncodingKey, QStringLiteral("utf-8"),
               {QStringLiteral("mac"), QStringLiteral("win"), QStringLiteral("unix"), QStringLiteral("utf-8")}),
        // OCaml with graphics: no Caml Light toplevel ships on this platform,
        // and a new user's first Send must work.
        integer(VRNToplevelKey, 0, 0, 3),
        anyInteger(VRNTabKey, 2),
        integer(VRNSpaceCountKey, 2, 1, 32),
        anyInteger(VRNIndentFilterKey, 1),
        anyInteger(VRNIndentAfterInKey, 1),
        flag(VRNOCamlIndenterKey, false),
        integer(VRNInputFontSizeKey, 12, 4, 288),
        integer(VRNOutputFontSizeKey, 12, 4, 288),
        string(VRNInputFontKey, font),
        string(VRNOutputFontKey, font),
        flag(VRNSplitHorizontallyKey, false),
        flag(VRNHideToolbarKey, false),
        flag(VRNHideStatusbarKey, false),
        integer(VRNOutputModeKey, 1, 0, 2),
    };
}

const std::vector<SettingSpec>& schema()
{
    // Built on the first call and kept for the life of the program. The factory font is fixed at
    // that moment, so a first call made before the GUI application exists leaves "Monospace" in
    // place for good.
    static const std::vector<SettingSpec> s = buildSchema();
    return s;
}

// The pointer stays valid because the schema's vector is never changed after it is built. An
// unknown key gives null.
const SettingSpec* specFor(const QString& key)
{
    for (const SettingSpec& s : schema()) {
        if (s.key == key)
            return &s;
    }
    return nullptr;
}

QVariant valueOrFactory(const SettingsDictionary& dict, const QString& key)
{
    // An entry that is present but invalid counts as absent, so it too gets the factory value.
    if (auto it = dict.constFind(key); it != dict.cend() && it->isValid())
        return *it;
    if (const SettingSpec* s = specFor(key))
        return s->factory;
    // A key outside the schema gives an invalid QVariant, which the read functions turn into
    // false, 0, an empty string or an invalid colour.
    return {};
}

} // namespace

const std::vector<tw::SettingSpec>& settingsSchema()
{
    return schema();
}

void registerFactoryDefaults()
{
    tw::SettingsStore& store = tw::SettingsStore::standard();
    store.registerDefaults(schema());
    // These two values are not in the schema, so loadStandardDefaults does not copy them into a
    // dictionary.
    store.registerValue(QStringLiteral("NSQuitAlwaysKeepsWindows"), false);
    store.registerValue(QStringLiteral("NSDocumentRevisionsDebugMode"), true);
}

void loadStandardDefaults(SettingsDictionary& dict)
{
    const tw::SettingsStore& store = tw::SettingsStore::standard();
    // Entries in dict under keys outside the schema are left alone. A key the store has no value
    // for is removed, so that an old entry cannot outlive a reload and the readers fall back to
    // the factory value.
    for (const SettingSpec& s : schema()) {
        if (auto v = store.value(s.key))
            dict.insert(s.key, *v);
        else
            dict.remove(s.key);
    }
}

void loadSyntaxColors()
{
    // One slot more than the highest kind, so that a kind is its own index. Each slot is reset to
    // an invalid colour, which remains for kinds not assigned below.
    tabColors.assign(kLastColouringKind + 1, QColor());
    auto take = [](int kind, const QString& key) {
        // Reads the dictionary directly, without the factory fallback that readColor has: a
        // missing key gives an invalid colour.
        const auto it = defaultsDictionary.constFind(key);
        tabColors[size_t(kind)] = it != defaultsDictionary.cend() ? it->value<QColor>() : QColor();
    };
    take(STRING, VRNStringColorKey);
    take(OPERATOR, VRNOperatorColorKey);
    take(LCOMMENT, VRNCommentColorKey);
    take(RCOMMENT, VRNCommentColorKey);
    for (int k : {INTEGER, FLOAT, CHAR})
        take(k, VRNNumberColorKey);
    take(KEYWORD, VRNKeywordColorKey);
    // Relies on the kinds from DO to THEN being consecutive in tokens.h, with only keywords
    // between them. A kind inserted in that range takes the keyword colour.
    for (int k = DO; k <= THEN; ++k)
        take(k, VRNKeywordColorKey);
    for (int k : {KEYSYM, LPAR, RPAR, LBRACKET, RBRACKET, LBRACE, RBRACE, LLIST, RLIST, LSTREAM, RSTREAM,
                  LOBJECT, ROBJECT})
        take(k, VRNDelimiterColorKey);
    // These kinds have no preference key, so their colour is fixed.
    for (int k : {BACKSLASH, IDENTIFIER, WHITESPACE, UNKNOWN})
        tabColors[size_t(k)] = tw::NamedColor::black();
}

bool readFlag(const SettingsDictionary& dict, const QString& key)
{
    const QVariant v = valueOrFactory(dict, key);
    if (v.typeId() == QMetaType::Bool)
        return v.toBool();
    // A value that is not a bool counts as true when it converts to a nonzero number: 1 or the
    // text "1" is true, while the text "true" converts to 0 and is false.
    return v.toLongLong() != 0;
}

qint64 readInt(const SettingsDictionary& dict, const QString& key)
{
    // The schema's min and max are not applied here; the caller gets the number as the dictionary
    // holds it.
    const QVariant v = valueOrFactory(dict, key);
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? 1 : 0;
    return v.toLongLong();
}

QString readString(const SettingsDictionary& dict, const QString& key)
{
    return valueOrFactory(dict, key).toString();
}

QColor readColor(const SettingsDictionary& dict, const QString& key)
{
    return valueOrFactory(dict, key).value<QColor>();
}
