#include "platform/base/localized.h"

#include <QHash>

namespace tw {

namespace {

struct Text {
    const char* key;
    const char* english;
};

// Every key the code looks up, with its English text.
const Text kTexts[] = {
    {"Row", "Row"},
    {"Column", "Column"},
    {"Save", "Save"},
    {"Dont Save", "Don't Save"},
    {"Really Save Preferences", "Do you want to save the preferences?"},
    {"exited", "exited"},
    {"toplevel not started", "The toplevel could not be started"},
    // The four reports of text whose comments or strings do not balance,
    // printed by the toplevel itself.
    {"message1", "Error: the text ends inside a comment (a comment is not closed)."},
    {"message2", "Error: a comment end *) stands outside any comment."},
    {"message3", "Error: the text ends inside a comment and inside a string literal."},
    {"message4", "Error: the text ends inside a string literal (a string is not closed)."},
    {"Indent", "Indent"},
    {"Include", "Include"},
    {"Interrupt", "Interrupt"},
    {"Stop", "Stop"},
    {"Clear Output", "Clear Output"},
    {"Send selection", "Send selection"},
    {"Undo", "Undo"},
    {"Redo", "Redo"},
    {"Send", "Send"},
    {"Split Horizontally", "Split Horizontally"},
    {"Split Vertically", "Split Vertically"},
    {"Hide Toolbar", "Hide Toolbar"},
    {"Show Toolbar", "Show Toolbar"},
    {"Hide Status Bar", "Hide Status Bar"},
    {"Show Status Bar", "Show Status Bar"},
    {"Previous", "Previous"},
    {"Next", "Next"},
    {"Done", "Done"},
    {"Not found", "Not found"},
};

const QHash<QString, QString>& englishTable()
{
    static const QHash<QString, QString> table = [] {
        QHash<QString, QString> t;
        for (const Text& e : kTexts)
            t.insert(QString::fromUtf8(e.key), QString::fromUtf8(e.english));
        return t;
    }();
    return table;
}

QHash<QString, QString>& overlayTable()
{
    static QHash<QString, QString> overlay;
    return overlay;
}

} // namespace

QString localized(const QString& key)
{
    const auto& overlay = overlayTable();
    if (auto it = overlay.constFind(key); it != overlay.cend())
        return *it;
    const auto& english = englishTable();
    if (auto it = english.constFind(key); it != english.cend())
        return *it;
    return key;
}

void setLocalizedOverlay(const QHash<QString, QString>& overlay)
{
    overlayTable() = overlay;
}

} // namespace tw
