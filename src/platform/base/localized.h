#pragma once
// Localised user-visible texts: the keys the code uses, an English text for
// each, and an optional overlay for the user's preferred language. A lookup
// falls back to English, then to the key itself.

#include <QString>

namespace tw {

QString localized(const QString& key);

// Installs an overlay (key -> text) for tests and translations.
void setLocalizedOverlay(const QHash<QString, QString>& overlay);

} // namespace tw
