// Program entry: hands control to the Qt application loop. The application
// controller, made right after the QApplication, registers the factory
// defaults, loads the settings and builds the syntax-colour table.

#include "app/twappcontroller.h"
#include "platform/base/allocator.h"
#include "platform/documentcontroller.h"
#include "platform/terminationsignals.h"

#include <QApplication>

int main(int argc, char** argv)
{
    tw::spreadAllocatorWork();
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Tarnwick"));
    QCoreApplication::setApplicationName(QStringLiteral("Tarnwick"));
    TWAppController controller;
    // Logging out, kill and Ctrl+C end the application as Quit does, without
    // a question: edits go to their files, toplevels stop, sockets go.
    tw::TerminationSignals endSignals;
    QObject::connect(&endSignals, &tw::TerminationSignals::terminationRequested, &app,
                     [] { tw::DocumentController::shared().terminateWithoutQuestions(); });
    controller.start(QCoreApplication::arguments());
    app.exec();
    return 0;
}
