#include "app/twappcontroller.h"

#include "core/settings.h"

#include <QFontDatabase>

TWAppController::TWAppController()
{
    registerFactoryDefaults();
    loadStandardDefaults(defaultsDictionary);
    loadSyntaxColors();
    for (const QString& family : QFontDatabase::families()) {
        if (QFontDatabase::isFixedPitch(family))
            m_fixedPitchFonts.append(family);
    }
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
