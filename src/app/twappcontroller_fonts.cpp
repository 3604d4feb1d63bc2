// The fonts window: the fixed-pitch fonts listed twice, one list per pane.
// A choice applies to the current document's pane and its settings, and
// the lists follow the document whose window becomes active.

#include "app/twappcontroller.h"

#include "core/prefkeys.h"
#include "core/settings.h"
#include "document/twdocument.h"
#include "platform/base/localized.h"
#include "platform/documentcontroller.h"
#include "platform/documentwindow.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

// The input list has tag 0, the output list any other.
const char* const kTag = "tag";

} // namespace

// Rebuilds the list from the font database and then the rows of both tables, which drops whatever
// was selected in them.
void TWAppController::createFontList()
{
    m_fontArray.clear();
    for (const QString& family : QFontDatabase::families()) {
        if (QFontDatabase::isFixedPitch(family))
            m_fontArray.append(family);
    }
    fillFontTables();
}

void TWAppController::setFontArray(const QStringList& fonts)
{
    m_fontArray = fonts;
    fillFontTables();
}

// Needs m_fontArray filled beforehand to show any rows. Both columns come from one loop, told
// apart by the tag: 0 for input, 1 for output.
void TWAppController::buildFontWindow()
{
    auto* window = new QWidget(nullptr, Qt::Window);
    window->setObjectName(QStringLiteral("fontWindow"));
    window->setWindowTitle(tw::localized(QStringLiteral("Fonts window")));
    auto* columns = new QHBoxLayout(window);
    for (int tag : {0, 1}) {
        auto* column = new QVBoxLayout();
        column->addWidget(new QLabel(tw::localized(tag == 0 ? QStringLiteral("Input font") : QStringLiteral("Output font")),
                                     window));
        auto* table = new QListWidget(window);
        table->setObjectName(tag == 0 ? QStringLiteral("inputFontTable") : QStringLiteral("outputFontTable"));
        // The tag is read back in tableViewSelectionDidChange() to decide which pane and which
        // settings key a choice goes to.
        table->setProperty(kTag, tag);
        table->setSelectionMode(QAbstractItemView::SingleSelection);
        table->setMinimumWidth(200);
        // Every selection change that is not blocked applies a font to the current document, so
        // code that changes a table itself must block the table's signals first.
        connect(table, &QListWidget::itemSelectionChanged, this, [this, table] { tableViewSelectionDidChange(table); });
        column->addWidget(table);
        columns->addLayout(column);
        (tag == 0 ? m_inputFontTable : m_outputFontTable) = table;
    }
    window->resize(460, 360);
    m_fontWindow = window;
    fillFontTables();
}

// Keeps row n of both tables equal to entry n of m_fontArray; selectFonts() and
// tableViewSelectionDidChange() turn rows into names, and back, on that strength.
void TWAppController::fillFontTables()
{
    for (QListWidget* table : {m_inputFontTable.data(), m_outputFontTable.data()}) {
        if (!table)
            continue;
        // Clearing a table drops its selection, which must not be taken for a choice by the user.
        const QSignalBlocker quiet(table);
        table->clear();
        table->addItems(m_fontArray);
    }
}

void TWAppController::showFontWindow(QObject*)
{
    if (!m_fontWindow)
        return;
    m_fontWindow->show();
    m_fontWindow->raise();
    m_fontWindow->activateWindow();
}

void TWAppController::selectFonts(const std::optional<QString>& inputFont, const std::optional<QString>& outputFont)
{
    const std::pair<QListWidget*, const std::optional<QString>*> pairs[] = {
        {m_inputFontTable.data(), &inputFont},
        {m_outputFontTable.data(), &outputFont},
    };
    for (const auto& [table, name] : pairs) {
        if (!table)
            continue;
        // A missing name and a name not in the list both give -1. With the fonts A, B, C, the name
        // B gives row 1 and D gives -1, which clears the table below.
        const int row = *name ? int(m_fontArray.indexOf(**name)) : -1;
        // The names are the current document's already: showing them must
        // not apply them to whichever document is current at this moment.
        const QSignalBlocker quiet(table);
        if (row >= 0 && row < table->count()) {
            // Makes the row both the current one and the only selected one; scrolling then brings
            // it into view in a long list.
            table->setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
            table->scrollToItem(table->item(row));
        } else {
            // Another document's font must not stay selected: Save would
            // store it as the default.
            table->clearSelection();
            // Clearing the selection leaves the current row where it was, so that is reset as
            // well.
            table->setCurrentRow(-1);
        }
        table->viewport()->update();
    }
}

// Changes the pane first and then the document's own settings; the application's defaults are not
// touched here. Without a current document the choice stays visible in the table but is applied to
// nothing.
void TWAppController::tableViewSelectionDidChange(QListWidget* table)
{
    if (!table)
        return;
    TWDocument* doc = qobject_cast<TWDocument*>(tw::DocumentController::shared().currentDocument());
    if (!doc)
        return;
    const QList<QListWidgetItem*> selected = table->selectedItems();
    // A selection that became empty is no choice: the document keeps its font.
    if (selected.isEmpty())
        return;
    const int row = table->row(selected.first());
    if (row < 0 || row >= m_fontArray.size())
        return;
    const QString name = m_fontArray.at(row);
    const bool output = table->property(kTag).toInt() != 0;
    // The casts to the common base give both branches of the conditional one type.
    TWView* pane = output ? static_cast<TWView*>(doc->outputView()) : static_cast<TWView*>(doc->inputView());
    if (pane)
        pane->setFontWithName(name);
    // The name is recorded even when there is no pane to show it.
    doc->docDictionary().insert(output ? VRNOutputFontKey : VRNInputFontKey, name);
}

// Windows that are not document windows, such as the fonts window itself, are ignored, so clicking
// in the fonts window does not reset its tables.
void TWAppController::mainWindowHasChanged(QWidget* window)
{
    auto* documentWindow = qobject_cast<tw::DocumentWindow*>(window);
    if (!documentWindow)
        return;
    auto* doc = qobject_cast<TWDocument*>(documentWindow->document());
    if (!doc)
        return;
    const SettingsDictionary& dict = doc->docDictionary();
    const QVariant input = dict.value(VRNInputFontKey);
    const QVariant output = dict.value(VRNOutputFontKey);
    // A missing key yields an invalid variant, which fails this test too. Both names must be
    // strings, or neither table changes; a document whose settings are not filled in yet leaves
    // the tables as they were.
    if (input.typeId() != QMetaType::QString || output.typeId() != QMetaType::QString)
        return;
    selectFonts(input.toString(), output.toString());
}
