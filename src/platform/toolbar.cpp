/*
 * Builds a toolbar from items that a delegate supplies by identifier. attachTo() puts the bar into
 * the window and runs populate(), which asks the delegate for the identifiers and then for each
 * item, and the item makes its own widget. Most item setters store the value and also pass it to
 * the widget if there is one, so they work before and after that point. The delegate and the
 * display mode belong before attachTo(), since populate() and makeWidget() read them then.
 */
#include "platform/toolbar.h"

#include <QLabel>
#include <QMainWindow>
#include <QToolButton>
#include <QVBoxLayout>

namespace tw {

ToolbarItem::ToolbarItem(const QString& identifier, QObject* parent)
    : QObject(parent), m_identifier(identifier)
{
    setObjectName(identifier);
}

ToolbarItem::~ToolbarItem()
{
    // The pointer is guarded, so it is null if the toolbar has already deleted the widget.
    delete m_widget.data();
}

void ToolbarItem::setLabel(const QString& label)
{
    m_label = label;
    // The cast fails for an item with a view, whose widget is a plain box; its text is in
    // m_labelWidget, which exists only if the display mode called for a label.
    if (auto* button = qobject_cast<QToolButton*>(m_widget.data()))
        button->setText(label);
    if (m_labelWidget)
        m_labelWidget->setText(label);
}

void ToolbarItem::setToolTip(const QString& tip)
{
    m_toolTip = tip;
    if (m_widget)
        m_widget->setToolTip(tip);
}

void ToolbarItem::setImage(const QIcon& image)
{
    m_image = image;
    if (auto* button = qobject_cast<QToolButton*>(m_widget.data()))
        button->setIcon(image);
}

// Only stored: makeWidget() chooses between view and button, so a view set later does not replace
// the widget already made.
void ToolbarItem::setView(QWidget* view)
{
    m_view = view;
}

void ToolbarItem::setMinSize(const QSize& s)
{
    m_minSize = s;
    if (m_view && m_widget)
        m_view->setMinimumSize(s);
}

void ToolbarItem::setMaxSize(const QSize& s)
{
    m_maxSize = s;
    if (m_view && m_widget)
        m_view->setMaximumSize(s);
}

void ToolbarItem::setEnabled(bool on)
{
    const bool changed = m_enabled != on;
    m_enabled = on;
    if (m_widget)
        m_widget->setEnabled(on);
    // Emitted last and only on a real change, so listeners find the item and its widget in the new
    // state.
    if (changed)
        emit enabledChanged(on);
}

// Checks the state itself because it can also be called directly, without a button that would
// block the click.
void ToolbarItem::trigger()
{
    if (m_enabled && m_action)
        m_action(this);
}

QWidget* ToolbarItem::makeWidget(Toolbar* toolbar)
{
    if (m_view) {
        // A control with the item's label under it.
        auto* box = new QWidget(toolbar);
        box->setObjectName(m_identifier + QStringLiteral(" item"));
        auto* layout = new QVBoxLayout(box);
        layout->setContentsMargins(4, 0, 4, 0);
        layout->setSpacing(2);
        // A default QSize is invalid and sets no limit.
        if (m_minSize.isValid())
            m_view->setMinimumSize(m_minSize);
        if (m_maxSize.isValid())
            m_view->setMaximumSize(m_maxSize);
        m_view->setParent(box);
        // setParent() hides a widget, so the view has to be shown again. From here on the box owns
        // it.
        m_view->show();
        layout->addWidget(m_view, 0, Qt::AlignHCenter);
        // The control appears in every mode, LabelOnly included; the mode decides only about the
        // label.
        if (toolbar->displayMode() != Toolbar::DisplayMode::IconOnly) {
            m_labelWidget = new QLabel(m_label, box);
            m_labelWidget->setAlignment(Qt::AlignHCenter);
            layout->addWidget(m_labelWidget, 0, Qt::AlignHCenter);
        }
        m_widget = box;
    } else {
        auto* button = new QToolButton(toolbar);
        button->setObjectName(m_identifier + QStringLiteral(" item"));
        button->setText(m_label);
        button->setIcon(m_image);
        button->setAutoRaise(true);
        button->setToolButtonStyle(toolbar->toolButtonStyle());
        button->setIconSize(toolbar->iconSize());
        connect(button, &QToolButton::clicked, this, &ToolbarItem::trigger);
        m_widget = button;
    }
    m_widget->setToolTip(m_toolTip);
    m_widget->setEnabled(m_enabled);
    return m_widget;
}

Toolbar::Toolbar(const QString& identifier, QWidget* parent)
    : QToolBar(parent)
{
    setObjectName(identifier);
    setMovable(false);
    setFloatable(false);
    // Keeps a right click on the bar from opening the main window's menu of toolbars. The toggle
    // action is hidden as well, so that the menu does not offer this bar when opened elsewhere.
    setContextMenuPolicy(Qt::PreventContextMenu);
    toggleViewAction()->setEnabled(false);
    toggleViewAction()->setVisible(false);
    setDisplayMode(m_displayMode);
    setSizeMode(m_sizeMode);
}

void Toolbar::setDisplayMode(DisplayMode mode)
{
    m_displayMode = mode;
    switch (mode) {
    case DisplayMode::IconOnly:
        setToolButtonStyle(Qt::ToolButtonIconOnly);
        break;
    case DisplayMode::LabelOnly:
        setToolButtonStyle(Qt::ToolButtonTextOnly);
        break;
    default:
        setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        break;
    }
}

void Toolbar::setSizeMode(SizeMode mode)
{
    m_sizeMode = mode;
    const int side = mode == SizeMode::Regular ? 32 : 24;
    setIconSize(QSize(side, side));
}

void Toolbar::setToolbarVisible(bool visible)
{
    // Remembered separately because a widget in a window not yet shown reports itself invisible;
    // attachTo() applies this value.
    m_visible = visible;
    setVisible(visible);
}

void Toolbar::attachTo(QMainWindow* window)
{
    window->addToolBar(Qt::TopToolBarArea, this);
    populate();
    setVisible(m_visible);
}

// Appends without clearing, so it is meant to run once per toolbar.
void Toolbar::populate()
{
    if (!m_delegate)
        return;
    const QStringList ids = m_delegate->toolbarDefaultItemIdentifiers(this);
    for (const QString& id : ids) {
        if (id == ToolbarSeparatorItemIdentifier) {
            addSeparator();
            // Separators are listed among the identifiers but not the items, and an identifier
            // without an item enters neither list. For A, separator, unknown, B the identifiers
            // are A, separator, B and the items A, B, so positions in the two lists differ.
            m_identifiers << id;
            continue;
        }
        ToolbarItem* item = m_delegate->toolbarItemForItemIdentifier(this, id, true);
        if (!item)
            continue;
        // The toolbar becomes the item's owner and deletes it with itself.
        item->setParent(this);
        addWidget(item->makeWidget(this));
        m_identifiers << id;
        m_items << item;
    }
}

QList<ToolbarItem*> Toolbar::items() const
{
    QList<ToolbarItem*> out;
    for (const auto& p : m_items)
        if (p)
            out << p.data();
    return out;
}

} // namespace tw
