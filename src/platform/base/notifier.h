#pragma once
// The notification centre: one object whose signal carries a notification's
// name and the object that posted it. Connections are direct and synchronous.

#include <QObject>
#include <QString>

namespace tw {

inline const QString VRNInputColorChanged = QStringLiteral("VRNInputColorChanged");
inline const QString VRNOutputColorChanged = QStringLiteral("VRNOutputColorChanged");
inline const QString VRNSyntaxColorsChanged = QStringLiteral("VRNSyntaxColorsChanged");

class Notifier : public QObject {
    Q_OBJECT
public:
    static Notifier& instance();

    void post(const QString& name, QObject* sender = nullptr) { emit posted(name, sender); }

signals:
    void posted(const QString& name, QObject* sender);
};

} // namespace tw
