// The document window's toolbar: nine items in five groups, made on request
// by the document, which keeps Send, Interrupt, Stop and Clear Output to set
// their enabled state with the toplevel.

#include "document/toolbarimages.h"
#include "document/twdocument.h"
#include "platform/base/localized.h"
#include "platform/documentwindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

namespace {

using ControlOutlet = QWidget* (*)(const TWDocument*);
using Action = void (TWDocument::*)(QObject*);

// A row with an image becomes a button that runs its action. A row without one must have a control
// function, because toolbarItemForItemIdentifier calls it without a null check.
struct ToolbarRow {
    const char* identifier;
    const char* labelKey;
    const char* image;       // image rows
    ControlOutlet control;   // control rows
    Action action;
    bool keepsItem;          // Send, Interrupt, Stop, Clear Output
};

// These turn each getter's result into a plain QWidget pointer, so one function pointer type fits
// the whole table whatever widget class a getter returns.
QWidget* wrapInput(const TWDocument* d) { return d->wrapInputButton(); }
QWidget* wrapOutput(const TWDocument* d) { return d->wrapOutputButton(); }
QWidget* encodingField(const TWDocument* d) { return d->fileEncoding(); }
QWidget* outputMode(const TWDocument* d) { return d->outputModeButton(); }

// In the order identifiers are compared.
const ToolbarRow kRows[] = {
    {"Send", "Send", "blueArrow", nullptr, &TWDocument::sendCommand, true},
    {"Indent", "ToolbarIndent", "indent", nullptr, &TWDocument::indent, false},
    {"Interrupt", "Interrupt", "redArrow", nullptr, &TWDocument::interrupt, true},
    {"Stop", "Stop", "blackCross", nullptr, &TWDocument::stopProcess, true},
    {"Clear Output", "Clear Output", "white", nullptr, &TWDocument::clearOutputView, true},
    {"Wrap Input", "Wrap Input", nullptr, wrapInput, &TWDocument::toggleInputWrapping, false},
    {"Wrap Output", "Wrap Output", nullptr, wrapOutput, &TWDocument::toggleOutputWrapping, false},
    {"Encoding", "Encoding", nullptr, encodingField, nullptr, false},
    {"Output Format", "Output Format", nullptr, outputMode, &TWDocument::setOutputMode, false},
};

} // namespace

// Only the empty toolbar is made here; its items come from toolbarItemForItemIdentifier. With
// customization and autosaving both off, the default list decides the layout. The delegate is set
// before the toolbar is attached, so the window never receives one that has nobody to ask for
// items.
void TWDocument::setupToolbar(tw::DocumentWindow* windowController)
{
    auto* toolbar = new tw::Toolbar(QStringLiteral("Tarnwick Toolbar"), windowController);
    m_toolbar = toolbar;
    toolbar->setAllowsUserCustomization(false);
    toolbar->setAutosavesConfiguration(false);
    toolbar->setDisplayMode(tw::Toolbar::DisplayMode::IconAndLabel);
    toolbar->setSizeMode(tw::Toolbar::SizeMode::Small);
    toolbar->setDelegate(this);
    toolbar->attachTo(windowController);
    windowController->setBackgroundRole(QPalette::Window);
}

// Common to both kinds of item. An empty image name or an empty action is skipped, which lets
// setupToolbarItemWithView pass an empty name for its controls.
tw::ToolbarItem* TWDocument::setupToolbarItem(const QString& identifier, const QString& label,
                                              const QString& imageName, tw::ToolbarItem::Action action)
{
    auto* item = new tw::ToolbarItem(identifier);
    // The document sets the enabled state itself, in showToplevelRunning for instance, and
    // automatic validation would compete with it.
    item->setAutovalidates(false);
    item->setLabel(label);
    item->setPaletteLabel(label);
    item->setToolTip(QString());
    if (!imageName.isEmpty())
        item->setImage(toolbarimages::image(imageName));
    if (action)
        item->setAction(std::move(action));
    return item;
}

tw::ToolbarItem* TWDocument::setupToolbarItemWithView(const QString& identifier, const QString& label, QWidget* view,
                                                      tw::ToolbarItem::Action action)
{
    auto* item = setupToolbarItem(identifier, label, QString(), std::move(action));
    if (view) {
        item->setView(view);
        // Minimum and maximum both take the view's present size, so the item neither stretches nor
        // shrinks: a view of 120 by 22 stays so. The view must therefore have its final size
        // before the item is requested.
        const QSize size = view->size();
        item->setMaxSize(size);
        item->setMinSize(size);
    }
    return item;
}

// Looks the identifier up in kRows by exact, untranslated text and returns null for an unknown
// one. Only the label is localised, so the lookup works the same in every language.
tw::ToolbarItem* TWDocument::toolbarItemForItemIdentifier(tw::Toolbar*, const QString& identifier, bool)
{
    const ToolbarRow* row = nullptr;
    for (const ToolbarRow& r : kRows) {
        if (identifier == QLatin1String(r.identifier)) {
            row = &r;
            break;
        }
    }
    if (!row)
        return nullptr;
    const QString label = tw::localized(QString::fromLatin1(row->labelKey));
    const QString id = QString::fromLatin1(row->identifier);
    tw::ToolbarItem* item = nullptr;
    if (row->image) {
        // Image buttons send their action with the item as sender; the
        // controls send their own (connected when the interface is loaded).
        QPointer<TWDocument> self(this);
        // The member pointer is copied into the lambda, and the document is held through a
        // QPointer, so an item that outlives its document does nothing when clicked.
        const Action a = row->action;
        item = setupToolbarItem(id, label, QString::fromLatin1(row->image), [self, a](QObject* sender) {
            if (self && a)
                (self.data()->*a)(sender);
        });
    } else {
        item = setupToolbarItemWithView(id, label, row->control(this), {});
    }
    // showToplevelRunning and menu validation reach these four items through the members set here.
    // A second request for the same identifier makes a new item and the member then points to that
    // one. The last branch takes whatever is not named above it, so another row with keepsItem set
    // needs a branch of its own or it would replace the Clear Output item.
    if (row->keepsItem) {
        if (id == QLatin1String("Send"))
            m_sendButton = item;
        else if (id == QLatin1String("Interrupt"))
            m_interruptButton = item;
        else if (id == QLatin1String("Stop"))
            m_stopButton = item;
        else
            m_clearButton = item;
        // The menu commands of the same names follow the item.
        QObject::connect(item, &tw::ToolbarItem::enabledChanged, this, [this] { validateMenus(); });
    }
    return item;
}

// Each name here must match an identifier in kRows, or the lookup yields no item for it. The four
// separators divide the nine items into groups of 3, 2, 1, 2 and 1.
QStringList TWDocument::toolbarDefaultItemIdentifiers(tw::Toolbar*)
{
    const QString& sep = tw::ToolbarSeparatorItemIdentifier;
    return {QStringLiteral("Send"),       QStringLiteral("Indent"),       QStringLiteral("Interrupt"),
            sep,                          QStringLiteral("Stop"),         QStringLiteral("Clear Output"),
            sep,                          QStringLiteral("Encoding"),     sep,
            QStringLiteral("Wrap Input"), QStringLiteral("Wrap Output"),  sep,
            QStringLiteral("Output Format")};
}

// Nothing is allowed beyond the default set, so an item added to the default list is allowed as
// well.
QStringList TWDocument::toolbarAllowedItemIdentifiers(tw::Toolbar* toolbar)
{
    return toolbarDefaultItemIdentifiers(toolbar);
}
