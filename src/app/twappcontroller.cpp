#include "app/twappcontroller.h"

#include "core/settings.h"

TWAppController::TWAppController()
{
    registerFactoryDefaults();
    loadStandardDefaults(defaultsDictionary);
    loadSyntaxColors();
    prefPaneIsOpen = false;
    appController = this;
}

TWAppController::~TWAppController()
{
    if (appController == this)
        appController = nullptr;
}

void TWAppController::start(const QStringList& arguments)
{
    Q_UNUSED(arguments);
}
