/*
 * Turns a key from the code into the text a user sees. A lookup goes through two hash tables: an
 * overlay that setLocalizedOverlay() replaces as a whole, then a fixed English table built from
 * kTexts. When neither holds the key, localized() hands back the key itself, so a lookup has no
 * failure result to test for. Both tables live inside functions and come into being when first
 * asked for. Placeholders such as %1 are returned as they stand, for the caller to fill.
 */
#include "platform/base/localized.h"

#include <QHash>

namespace tw {

namespace {

// One row of the table below. Key and text are kept apart because a key is not always the words
// shown: "Short output" gives just "Short", while "ToolbarIndent" and "Indent" are two keys with
// the same text. Plain pointers to literals need no construction at start-up, so the rows are
// ready even for a lookup made while other static objects are being built.
struct Text {
    // A lookup must match this exactly, case and spaces included: "cancel" does not find the row
    // of "Cancel".
    const char* key;
    const char* english;
};

// Every key the code looks up, with its English text.
const Text kTexts[] = {
    // The document window: toolbar labels, menus, the document commands'
    // questions and errors.
    {"ToolbarIndent", "Indent"},
    {"Wrap Input", "Wrap Input"},
    {"Wrap Output", "Wrap Output"},
    {"Encoding", "Encoding"},
    {"Output Format", "Output Format"},
    {"Short output", "Short"},
    {"Medium output", "Medium"},
    {"Long output", "Long"},
    {"File", "File"},
    {"Edit", "Edit"},
    {"Toplevel", "Toplevel"},
    {"View", "View"},
    {"New", "New"},
    {"Open", "Open\u2026"},
    {"Close", "Close"},
    {"Save As", "Save As\u2026"},
    {"Revert to Saved", "Revert to Saved"},
    {"Browse Versions", "Browse Versions\u2026"},
    {"Quit", "Quit"},
    {"Undo", "Undo"},
    {"Redo", "Redo"},
    {"Cut", "Cut"},
    {"Copy", "Copy"},
    {"Paste", "Paste"},
    {"Select All", "Select All"},
    {"Find", "Find\u2026"},
    {"Increase Font Size", "Bigger Fonts"},
    {"Decrease Font Size", "Smaller Fonts"},
    {"Increase Input Font Size", "Bigger Input Font"},
    {"Decrease Input Font Size", "Smaller Input Font"},
    {"Increase Output Font Size", "Bigger Output Font"},
    {"Decrease Output Font Size", "Smaller Output Font"},
    {"Untitled", "Untitled"},
    {"Cancel", "Cancel"},
    {"Replace", "Replace"},
    {"Replace question", "\u201c%1\u201d already exists. Do you want to replace it?"},
    {"Save Anyway", "Save Anyway"},
    {"Revert", "Revert"},
    {"Restore", "Restore"},
    {"Caml source", "Caml source"},
    {"All files", "All files"},
    {"Save changes question", "Do you want to save the changes made to the document \u201c%1\u201d?"},
    {"Save changes info", "Your changes will be lost if you don't save them."},
    {"Lossy save question", "Some characters of \u201c%1\u201d cannot be written in the encoding \u201c%2\u201d."},
    {"Lossy save info", "Saving anyway replaces them with question marks. To keep them, cancel and choose another encoding (utf-8 holds every character) with Save As."},
    {"Revert question", "Do you want to go back to the version of \u201c%1\u201d you opened?"},
    {"Revert info", "The text the document had when you opened it replaces the current text. The current text is kept as an earlier version (Browse Versions)."},
    {"External change question", "The file has been changed by another program"},
    {"External change info", "\u201c%1\u201d on disk is no longer what this window last read or wrote. Reload shows the other program's text (yours is kept as an earlier version); Keep Mine writes your text over it (theirs is kept as an earlier version first)."},
    {"External delete info", "\u201c%1\u201d has been deleted or moved by another program. Keep Mine writes your text to it again."},
    {"Reload", "Reload"},
    {"Keep Mine", "Keep Mine"},
    {"Versions of", "Earlier versions of \u201c%1\u201d:"},
    {"Save failed", "The document \u201c%1\u201d could not be saved."},
    {"Open failed", "The document \u201c%1\u201d could not be opened."},
    {"Revert failed", "The document \u201c%1\u201d could not be reverted."},
    {"Restore failed", "The version of \u201c%1\u201d could not be restored."},
    {"Version missing", "That version is no longer available."},
    {"Restore needs save", "The current text could not be saved first. Save it, then restore the version."},
    {"Version not kept", "The earlier contents of the file could not be kept as a version."},
    {"No such file", "The file does not exist."},
    {"Not in encoding", "The file is not valid text in the encoding \u201c%1\u201d."},
    {"Conversion failed", "The text could not be converted to bytes."},
    {"Row", "Row"},
    {"Column", "Column"},
    {"Save", "Save"},
    {"Dont Save", "Don't Save"},
    {"Really Save Preferences", "Do you want to save the preferences?"},
    {"exited", "exited"},
    {"phrase not sent", "1 phrase was not sent"},
    {"phrases not sent", "%1 phrases were not sent"},
    {"toplevel not started", "The toplevel could not be started"},
    {"no graphics window", "No graphics window for this toplevel: every graphics connection name is taken"},
    {"no graphics window: no runtime folder", "No graphics window for this toplevel: the runtime folder \u201c%1\u201d does not exist or is not a folder"},
    {"no graphics window: runtime folder not ours", "No graphics window for this toplevel: the runtime folder \u201c%1\u201d belongs to another user"},
    {"no graphics window: runtime folder open", "No graphics window for this toplevel: the runtime folder \u201c%1\u201d is open to other users (mode %2); it must be private to you (mode 0700)"},
    {"no graphics window: runtime folder too long", "No graphics window for this toplevel: the path of the runtime folder \u201c%1\u201d is too long for a local socket (at most %2 bytes with the connection name)"},
    // The four reports of text whose comments or strings do not balance,
    // printed by the toplevel itself.
    {"message1", "Error: the text ends inside a comment (a comment is not closed)."},
    {"message2", "Error: a comment end *) stands outside any comment."},
    {"message3", "Error: the text ends inside a comment and inside a string literal."},
    {"message4", "Error: the text ends inside a string literal (a string is not closed)."},
    {"Indent", "Indent"},
    {"Include", "Include"},
    // Include and printing.
    {"Include file", "Include\u2026"},
    {"Include failed", "The file \u201c%1\u201d could not be included."},
    {"Include types", "Only files of the types %1 can be included in this toplevel."},
    {"Is a folder", "It is a folder, not a file."},
    {"Not a plain file", "It is not a plain file (it may be a device or a pipe)."},
    {"Print", "Print\u2026"},
    {"Page Setup", "Page Setup\u2026"},
    {"Print failed", "The document \u201c%1\u201d could not be printed."},
    {"No printer", "No printer is available. Choose a printer, or print to a PDF file, in the print dialog."},
    {"Printer refused", "The printer \u201c%1\u201d did not accept the document."},
    {"PDF not made", "the PDF writer stopped."},
    {"Print file failed", "The file \u201c%1\u201d could not be written: %2"},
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
    // The application's own commands, the fonts window and the preferences
    // window.
    {"Preferences", "Preferences\u2026"},
    {"Fonts", "Fonts\u2026"},
    {"Help", "Help"},
    {"Caml Light Manual", "Caml Light Manual"},
    {"OCaml Manual", "OCaml Manual"},
    {"Camlp4 Manual", "Camlp4 Manual"},
    {"Camlp4 Tutorial", "Camlp4 Tutorial"},
    {"Manual missing", "The %1 is not installed."},
    {"Manual missing info", "There is no file at %1."},
    {"Manual not opened", "The %1 could not be opened."},
    {"Manual not opened info", "No application opened %1."},
    {"Preferences not saved", "The preferences could not be saved."},
    {"Preferences not saved info", "The settings file %1 could not be written. The settings stay as they are for this session only."},
    {"Fonts window", "Fonts"},
    {"Input font", "Input pane"},
    {"Output font", "Output pane"},
    {"Preferences title", "Preferences"},
    {"Pref Colours", "Colours"},
    {"Pref input text", "Input text"},
    {"Pref input buffer", "Input buffer"},
    {"Pref output text", "Output text"},
    {"Pref numbers", "Numbers"},
    {"Pref keywords", "Keywords"},
    {"Pref delimiters", "Delimiters"},
    {"Pref operators", "Operators"},
    {"Pref strings", "Strings"},
    {"Pref comments", "Comments"},
    {"Pref match", "Matching delimiter"},
    {"Pref Fonts and sizes", "Fonts and sizes"},
    {"Pref input size", "Input font size:"},
    {"Pref output size", "Output font size:"},
    {"Pref Indentation", "Indentation"},
    {"Pref tabs", "Indent with tabs"},
    {"Pref spaces", "Spaces per level:"},
    {"Pref indent filter", "Indent filter"},
    {"Pref indent after in", "Indent after \u201cin\u201d"},
    {"Pref ocaml indenter", "Use the OCaml indenter"},
    {"Pref Toplevel", "Toplevel"},
    {"Pref kind 0", "OCaml with graphics"},
    {"Pref kind 1", "OCaml"},
    {"Pref kind 2", "Caml Light with graphics"},
    {"Pref kind 3", "Caml Light"},
    {"Pref start toplevel", "Start the toplevel when a window opens"},
    {"Pref Files", "Files"},
    {"Pref automatic encoding", "Guess the encoding of opened files"},
    {"Pref preferred encoding", "Preferred encoding:"},
    {"Previous", "Previous"},
    {"Next", "Next"},
    {"Done", "Done"},
    {"Not found", "Not found"},
    {"Indent left alone", "Indent: this text does not parse; left as it is"},
};

// Copies the rows into a hash, so that a lookup does not walk through the whole array. The result
// is const and lives until the program ends, so callers may hold the reference.
const QHash<QString, QString>& englishTable()
{
    // The lambda is called on the spot, which lets the table be const although a loop fills it.
    // The language runs this initialiser once, even when two threads arrive together.
    static const QHash<QString, QString> table = [] {
        QHash<QString, QString> t;
        for (const Text& e : kTexts)
            t.insert(QString::fromUtf8(e.key), QString::fromUtf8(e.english));
        // insert() replaces the value of a key that is already there, so the last row for a key
        // wins. "Undo" and "Redo" stand twice with equal texts, so their order does not matter,
        // but a new row under a taken key would change the text for the code that already uses it.
        return t;
    }();
    return table;
}

// Gives a modifiable reference because setLocalizedOverlay() assigns through it; localized() only
// reads. The hash starts empty, so English answers until an overlay is installed. There is no lock
// here: replace the overlay only while no other thread is looking up a text.
QHash<QString, QString>& overlayTable()
{
    static QHash<QString, QString> overlay;
    return overlay;
}

} // namespace

// With an overlay of just "Cancel" -> "Annuler", the key "Cancel" gives "Annuler", "Open" gives
// the English text with its ellipsis, and "Foo", found in neither table, gives "Foo". The text is
// returned by value, so it stays valid after the overlay is replaced.
QString localized(const QString& key)
{
    const auto& overlay = overlayTable();
    // The presence of the key decides, not its text: an overlay entry with an empty text yields
    // that empty text and does not fall through to English.
    if (auto it = overlay.constFind(key); it != overlay.cend())
        return *it;
    const auto& english = englishTable();
    // Reached for keys the overlay leaves out, so a partial translation shows English in its gaps.
    if (auto it = english.constFind(key); it != english.cend())
        return *it;
    // A key without a row still puts something on the screen, which also makes a misspelt key easy
    // to notice.
    return key;
}

// The new overlay is not merged with the former one: keys it lacks go back to English, and an
// empty hash removes the overlay. Texts already handed out do not change, so a label on screen has
// to be looked up again.
void setLocalizedOverlay(const QHash<QString, QString>& overlay)
{
    // QHash shares its data until one side is modified, so this is cheap, and later edits to the
    // caller's hash do not reach the overlay.
    overlayTable() = overlay;
}

} // namespace tw
