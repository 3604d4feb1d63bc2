#include "app/twappcontroller.h"

#include "core/settings.h"
#include "document/twdocument.h"
#include "platform/documentcontroller.h"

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
    tw::DocumentController& documents = tw::DocumentController::shared();
    documents.setDocumentFactory([] { return new TWDocument(); });
    documents.openCommandLine(arguments.mid(1));
}
