// Commands the menus and the toolbar already reach but that do nothing yet:
// sending, indenting, and the view and document settings actions.

#include "document/twdocument.h"

void TWDocument::sendCommand(QObject*) {}

void TWDocument::toggleInputWrapping(QObject*) {}
void TWDocument::toggleOutputWrapping(QObject*) {}
void TWDocument::setOutputMode(QObject*) {}
void TWDocument::toggleSplitOrientation(QObject*) {}
void TWDocument::increaseInputFontSize(QObject*) {}
void TWDocument::decreaseInputFontSize(QObject*) {}
void TWDocument::increaseOutputFontSize(QObject*) {}
void TWDocument::decreaseOutputFontSize(QObject*) {}
void TWDocument::increaseFontSize(QObject*) {}
void TWDocument::decreaseFontSize(QObject*) {}
void TWDocument::changeInputFontSize(QObject*) {}
void TWDocument::changeOutputFontSize(QObject*) {}
void TWDocument::showHideToolbar(QObject*) {}
void TWDocument::showHideStatusBar(QObject*) {}

void TWDocument::setTabOrSpaces(QObject*) {}
void TWDocument::changeSpaceCount(QObject*) {}
void TWDocument::toggleIndentFilter(QObject*) {}
void TWDocument::toggleIndentAfterIn(QObject*) {}
void TWDocument::toggleOCamlIndenter(QObject*) {}
void TWDocument::changeStartToplevel(QObject*) {}
void TWDocument::changeToplevel(QObject*) {}
void TWDocument::toggleAutomaticEncoding(QObject*) {}
void TWDocument::setPreferredEncoding(QObject*) {}

bool TWDocument::validateMenuItem(QAction*)
{
    return true;
}
