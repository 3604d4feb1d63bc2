// Program entry: hands control to the Qt application loop. The application
// controller, made right after the QApplication, registers the factory
// defaults, loads the settings and builds the syntax-colour table.

#include "app/twappcontroller.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Tarnwick"));
    QCoreApplication::setApplicationName(QStringLiteral("Tarnwick"));
    TWAppController controller;
    controller.start(QCoreApplication::arguments());
    app.exec();
    return 0;
}
