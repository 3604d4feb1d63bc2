#pragma once
// The application root: the folder that holds Contents/Resources/... (the
// toplevel launcher, the manuals). Found from TARNWICK_APP_ROOT, then from the
// executable's location (<root>/bin/tarnwick), then the build tree's root.

#include <QString>

namespace tw {

QString appRoot();
// Absolute path of a resource given relative to the root, such as
// "Contents/Resources/rodidadideve".
QString appResourcePath(const QString& relative);
// The folder that holds the application root: the toplevel's working folder.
QString appRootParent();

} // namespace tw
