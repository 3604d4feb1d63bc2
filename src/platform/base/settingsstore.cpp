/*
 * Reads and writes typed settings through a QSettings object, with registered values as the
 * fallback. registerDefaults() fills both the schema, which tells value() how to coerce what the
 * file holds, and the fallback layer, so it has to run before typed reads. setValue() does no
 * checking: a bad value is turned away when read, not when written. The constructor opens a file
 * at once, so m_settings is set for the other methods.
 */
#include "platform/base/settingsstore.h"

#include "platform/base/colorcodec.h"

#include <QColor>
#include <QSettings>

namespace tw {

SettingsStore& SettingsStore::standard()
{
    static SettingsStore store;
    return store;
}

SettingsStore::SettingsStore(const QString& filePath)
{
    setFilePath(filePath);
}

// Defined here because the header only declares QSettings, and unique_ptr needs the full type to
// delete it.
SettingsStore::~SettingsStore() = default;

void SettingsStore::setFilePath(const QString& filePath)
{
    // Pending writes go to the old file before its object is replaced. The constructor also comes
    // through here, when there is no object yet. Schema and registered values outlive the switch.
    if (m_settings)
        m_settings->sync();
    m_requestedPath = filePath;
    open();
}

void SettingsStore::open()
{
    const QString& filePath = m_requestedPath;
    if (filePath.isEmpty())
        m_settings = std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                                 QStringLiteral("Tarnwick"), QStringLiteral("Tarnwick"));
    else
        m_settings = std::make_unique<QSettings>(filePath, QSettings::IniFormat);
}

QString SettingsStore::filePath() const
{
    return m_settings->fileName();
}

void SettingsStore::registerDefaults(const std::vector<SettingSpec>& specs)
{
    for (const SettingSpec& spec : specs) {
        m_schema.insert(spec.key, spec);
        m_registered.insert(spec.key, spec.factory);
    }
}

// Leaves the schema alone, so a stored value for a key known only from here is returned without
// coercion.
void SettingsStore::registerValue(const QString& key, const QVariant& value)
{
    m_registered.insert(key, value);
}

std::optional<QVariant> SettingsStore::registeredValue(const QString& key) const
{
    if (auto it = m_registered.constFind(key); it != m_registered.cend())
        return *it;
    return std::nullopt;
}

namespace {

// Numbers count as flags too: "2" is true and "0" is false, while "yes" gives nothing and lets
// value() fall back.
std::optional<bool> toFlag(const QVariant& v)
{
    if (v.typeId() == QMetaType::Bool)
        return v.toBool();
    const QString s = v.toString().trimmed().toLower();
    if (s == QLatin1String("true"))
        return true;
    if (s == QLatin1String("false"))
        return false;
    bool ok = false;
    const qlonglong n = s.toLongLong(&ok);
    if (ok)
        return n != 0;
    return std::nullopt;
}

std::optional<qint64> toInteger(const QVariant& v)
{
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? 1 : 0;
    const QString s = v.toString().trimmed();
    bool ok = false;
    const qlonglong n = s.toLongLong(&ok);
    if (ok)
        return n;
    if (s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return 1;
    if (s.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return 0;
    return std::nullopt;
}

} // namespace

std::optional<QVariant> SettingsStore::coerce(const SettingSpec& spec, const QVariant& stored) const
{
    switch (spec.type) {
    case SettingType::Color:
        if (stored.typeId() == QMetaType::QColor)
            return stored;
        if (auto c = decodeColor(stored.toString()))
            return QVariant::fromValue(*c);
        return std::nullopt;
    case SettingType::Flag:
        if (auto f = toFlag(stored))
            return QVariant(*f);
        return std::nullopt;
    // A number out of range is refused, not clamped: with min 1 and max 8, a stored 9 gives
    // nothing, and value() returns the registered number.
    case SettingType::Integer:
        if (auto n = toInteger(stored); n && *n >= spec.min && *n <= spec.max)
            return QVariant(qint64(*n));
        return std::nullopt;
    case SettingType::String: {
        if (!stored.canConvert<QString>())
            return std::nullopt;
        const QString s = stored.toString();
        if (!spec.allowed.isEmpty() && !spec.allowed.contains(s))
            return std::nullopt;
        return QVariant(s);
    }
    }
    return std::nullopt;
}

std::optional<QVariant> SettingsStore::value(const QString& key) const
{
    if (m_settings->contains(key)) {
        const QVariant stored = m_settings->value(key);
        if (auto it = m_schema.constFind(key); it != m_schema.cend()) {
            // A failed coercion does not return; it leaves the block and reaches the registered
            // value below.
            if (auto v = coerce(*it, stored))
                return v;
        } else {
            return stored;
        }
    }
    return registeredValue(key);
}

void SettingsStore::setValue(const QString& key, const QVariant& value)
{
    // Colours are stored as the text that coerce() later hands to decodeColor().
    if (value.typeId() == QMetaType::QColor)
        m_settings->setValue(key, encodeColor(value.value<QColor>()));
    else
        m_settings->setValue(key, value);
}

void SettingsStore::remove(const QString& key)
{
    m_settings->remove(key);
}

bool SettingsStore::sync()
{
    m_settings->sync();
    if (m_settings->status() == QSettings::NoError)
        return true;
    // QSettings keeps the first error it met for as long as it lives (a
    // damaged line read at start, a write that failed once), so its status
    // cannot say whether this write went through. Judge it on a fresh
    // object that holds the same values, which also keeps the values of a
    // failed write for the next try.
    QHash<QString, QVariant> values;
    m_settings->setFallbacksEnabled(false);  // the user's own file only
    for (const QString& key : m_settings->allKeys())
        values.insert(key, m_settings->value(key));
    m_settings.reset();
    open();
    // The new object has read the file as it is on disk. If a key was removed but that write
    // failed, the file still holds it, so keys missing from the copied values are removed again
    // here.
    for (const QString& key : m_settings->allKeys())
        if (!values.contains(key))
            m_settings->remove(key);
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        m_settings->setValue(it.key(), it.value());
    m_settings->sync();
    return m_settings->status() == QSettings::NoError;
}

} // namespace tw
