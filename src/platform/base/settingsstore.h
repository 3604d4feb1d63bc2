#pragma once
// A typed settings store over QSettings: an in-memory registered (factory)
// layer and the user's own stored values beneath it. INI files lose types
// across restarts ("true" reads back as a string), so every stored value is
// coerced to its key's type when read; a value that does not decode or is out
// of range falls back to the registered one.

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

class QSettings;

namespace tw {

enum class SettingType { Color, Flag, Integer, String };

struct SettingSpec {
    QString key;
    SettingType type = SettingType::String;
    QVariant factory;  // QColor, bool, qint64 or QString
    qint64 min = std::numeric_limits<qint64>::min();
    qint64 max = std::numeric_limits<qint64>::max();
    QStringList allowed;  // for strings: the accepted values, empty for any
};

class SettingsStore {
public:
    // The user's store (the application's settings file).
    static SettingsStore& standard();

    // An empty path opens the user's settings file.
    explicit SettingsStore(const QString& filePath = {});
    ~SettingsStore();

    // Re-opens the store on another file (tests point it at a temporary one).
    void setFilePath(const QString& filePath);
    QString filePath() const;

    // The registration layer: typed keys with their factory values, and
    // untyped keys that are registered but never read into a dictionary.
    void registerDefaults(const std::vector<SettingSpec>& specs);
    void registerValue(const QString& key, const QVariant& value);
    std::optional<QVariant> registeredValue(const QString& key) const;

    // The user's value coerced to the key's type, else the registered value,
    // else nothing.
    std::optional<QVariant> value(const QString& key) const;
    // Writes the user's value in its stored form.
    void setValue(const QString& key, const QVariant& value);
    void remove(const QString& key);
    // Writes the file now; false when it could not be written.
    bool sync();

private:
    std::optional<QVariant> coerce(const SettingSpec& spec, const QVariant& stored) const;
    void open();

    QString m_requestedPath;  // empty: the user's settings file

    std::unique_ptr<QSettings> m_settings;
    QHash<QString, SettingSpec> m_schema;
    QHash<QString, QVariant> m_registered;
};

} // namespace tw
