#pragma once
// Factory defaults, loading of the user's settings into settings
// dictionaries, and the syntax-colour table.
//
// A settings dictionary maps a preference key to its value: a QColor for the
// ten colour keys, bool for flags, qint64 for integers, QString for strings.
// Readers take each key with the type its key always holds.

#include <QColor>
#include <QString>
#include <QVariantMap>
#include <vector>

namespace tw { struct SettingSpec; }

using SettingsDictionary = QVariantMap;

class TWAppController;

// Application-wide globals.
extern SettingsDictionary defaultsDictionary;
extern std::vector<QColor> tabColors;  // 37 entries indexed by token kind 0..36
extern bool prefPaneIsOpen;
extern TWAppController* appController;

void registerFactoryDefaults();
void loadStandardDefaults(SettingsDictionary& dict);
void loadSyntaxColors();

// The 29 keys with their types, factory values and accepted ranges, in the
// order they are loaded (the preferences window saves in the same order).
const std::vector<tw::SettingSpec>& settingsSchema();

// Typed readers. A missing key reads as the key's factory value.
bool readFlag(const SettingsDictionary& dict, const QString& key);
qint64 readInt(const SettingsDictionary& dict, const QString& key);
QString readString(const SettingsDictionary& dict, const QString& key);
QColor readColor(const SettingsDictionary& dict, const QString& key);
