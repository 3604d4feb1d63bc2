// Toolbars filled by their delegate: item order with separators, image and
// control items, enabled state, and no way for the user to change them.

#include "platform/documentwindow.h"
#include "platform/toolbar.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// Offers two action items, a separator, an identifier it cannot serve and a control item, and
// records how often it is asked and which objects send actions. The item actions capture this
// object, so it must outlive the items.
class Delegate : public tw::ToolbarDelegate {
public:
    QStringList ids{QStringLiteral("A"), tw::ToolbarSeparatorItemIdentifier, QStringLiteral("B"),
                    QStringLiteral("unknown"), QStringLiteral("C")};
    QList<QObject*> senders;
    // Created without a parent; once item C is in a toolbar, the control sits inside that item's
    // widget.
    QCheckBox* control = new QCheckBox;
    int asked = 0;

    tw::ToolbarItem* toolbarItemForItemIdentifier(tw::Toolbar*, const QString& id, bool) override
    {
        // Counted before the identifier is looked at, so a request answered with null counts too.
        ++asked;
        if (id == QLatin1String("unknown"))
            return nullptr;
        auto* item = new tw::ToolbarItem(id);
        item->setLabel(id + QStringLiteral(" label"));
        if (id == QLatin1String("C")) {
            control->resize(30, 20);
            item->setView(control);
            // Equal maximum and minimum sizes pin the control at 30 by 20, whatever room the
            // toolbar has.
            item->setMaxSize(control->size());
            item->setMinSize(control->size());
        } else {
            item->setAction([this](QObject* s) { senders << s; });
        }
        return item;
    }
    QStringList toolbarDefaultItemIdentifiers(tw::Toolbar*) override { return ids; }
    QStringList toolbarAllowedItemIdentifiers(tw::Toolbar*) override { return ids; }
};

TEST(Toolbar, FillsItselfFromTheDelegateInOrder)
{
    // Declared before the window, so it is destroyed after the window and the toolbar parented to
    // it.
    Delegate delegate;
    tw::DocumentWindow window(nullptr);
    auto* toolbar = new tw::Toolbar(QStringLiteral("Test Toolbar"), &window);
    toolbar->setDelegate(&delegate);
    toolbar->attachTo(&window);
    window.show();

    EXPECT_EQ(toolbar->itemIdentifiers(),
              (QStringList{QStringLiteral("A"), tw::ToolbarSeparatorItemIdentifier, QStringLiteral("B"), QStringLiteral("C")}));
    // Asked for A, B, unknown and C: the toolbar makes the separator without the delegate. Unknown
    // got null and is left out, and the separator is no ToolbarItem, so three items remain, with A
    // at index 0 and C at index 2.
    EXPECT_EQ(delegate.asked, 4);
    const QList<tw::ToolbarItem*> items = toolbar->items();
    ASSERT_EQ(items.size(), 3);
    int separators = 0;
    for (QAction* a : toolbar->actions())
        separators += a->isSeparator();
    EXPECT_EQ(separators, 1);

    // An image item sends its action with itself as sender, unless disabled.
    auto* button = qobject_cast<QToolButton*>(items[0]->widget());
    ASSERT_TRUE(button);
    EXPECT_EQ(button->text(), QStringLiteral("A label"));
    EXPECT_EQ(button->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
    button->click();
    ASSERT_EQ(delegate.senders.size(), 1);
    EXPECT_EQ(delegate.senders[0], items[0]);
    items[0]->setEnabled(false);
    EXPECT_FALSE(button->isEnabled());
    // A click on a disabled button does nothing, so the sender count stays at 1.
    button->click();
    EXPECT_EQ(delegate.senders.size(), 1);

    // A control item carries the control at its fixed size, label below.
    EXPECT_EQ(items[2]->view(), delegate.control);
    EXPECT_TRUE(items[2]->widget()->isAncestorOf(delegate.control));
    EXPECT_EQ(delegate.control->maximumSize(), QSize(30, 20));
    EXPECT_EQ(delegate.control->minimumSize(), QSize(30, 20));
    EXPECT_TRUE(items[2]->widget()->findChild<QLabel*>());
}

TEST(Toolbar, UserCanNeitherMoveNorHideIt)
{
    Delegate delegate;
    tw::DocumentWindow window(nullptr);
    auto* toolbar = new tw::Toolbar(QStringLiteral("Fixed"), &window);
    toolbar->setDelegate(&delegate);
    toolbar->attachTo(&window);
    EXPECT_FALSE(toolbar->isMovable());
    EXPECT_FALSE(toolbar->isFloatable());
    // By default QMainWindow offers a menu here that shows and hides its toolbars; a null menu
    // takes that way out, and the hidden toggle action and the context menu policy close the
    // others.
    EXPECT_EQ(window.createPopupMenu(), nullptr);
    EXPECT_FALSE(toolbar->toggleViewAction()->isVisible());
    EXPECT_EQ(toolbar->contextMenuPolicy(), Qt::PreventContextMenu);

    // A child widget counts as visible only while its window is shown, so without this the last
    // check would fail.
    window.show();
    toolbar->setToolbarVisible(false);
    EXPECT_FALSE(toolbar->isVisible());
    EXPECT_EQ(toolbar->items().size(), 3);  // hidden, not gone
    toolbar->setToolbarVisible(true);
    EXPECT_TRUE(toolbar->isVisible());
}

} // namespace
