#include "core/settings.h"

// Placeholder bodies; the settings store and the factory table come next.
SettingsDictionary defaultsDictionary;
std::vector<QColor> tabColors;
bool prefPaneIsOpen = false;
TWAppController* appController = nullptr;

void registerFactoryDefaults() {}
void loadStandardDefaults(SettingsDictionary&) {}
void loadSyntaxColors() { tabColors.assign(37, QColor()); }
bool readFlag(const SettingsDictionary& d, const QString& k) { return d.value(k).toLongLong() != 0 || d.value(k).toBool(); }
qint64 readInt(const SettingsDictionary& d, const QString& k) { return d.value(k).toLongLong(); }
QString readString(const SettingsDictionary& d, const QString& k) { return d.value(k).toString(); }
QColor readColor(const SettingsDictionary& d, const QString& k) { return d.value(k).value<QColor>(); }
