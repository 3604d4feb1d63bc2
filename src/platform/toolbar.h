#pragma once
// Toolbars whose items a delegate makes on request, by identifier. The
// toolbar asks its delegate for the default identifiers when it is attached
// to a window and inserts one item per identifier; the standard separator
// identifier gives a separator. The user can neither rearrange nor hide it:
// only code shows and hides it.

#include <QIcon>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QToolBar>
#include <functional>

class QAction;
class QLabel;
class QMainWindow;

namespace tw {

inline const QString ToolbarSeparatorItemIdentifier = QStringLiteral("tw.toolbar.separator");

class Toolbar;

// One item: an image button or a control with a label under it.
class ToolbarItem : public QObject {
    Q_OBJECT
public:
    using Action = std::function<void(QObject* sender)>;

    explicit ToolbarItem(const QString& identifier, QObject* parent = nullptr);
    ~ToolbarItem() override;

    QString itemIdentifier() const { return m_identifier; }

    void setLabel(const QString& label);
    QString label() const { return m_label; }
    void setPaletteLabel(const QString& label) { m_paletteLabel = label; }
    QString paletteLabel() const { return m_paletteLabel; }
    void setToolTip(const QString& tip);
    QString toolTip() const { return m_toolTip; }
    void setImage(const QIcon& image);
    QIcon image() const { return m_image; }
    // The control the item carries; the item takes it over.
    void setView(QWidget* view);
    QWidget* view() const { return m_view; }
    void setMinSize(const QSize& s);
    void setMaxSize(const QSize& s);
    QSize minSize() const { return m_minSize; }
    QSize maxSize() const { return m_maxSize; }
    // Our items never validate themselves: their state changes only when code
    // sets it.
    void setAutovalidates(bool on) { m_autovalidates = on; }
    bool autovalidates() const { return m_autovalidates; }
    // Run when an image item is clicked (controls send their own actions).
    void setAction(Action action) { m_action = std::move(action); }
    bool hasAction() const { return bool(m_action); }

    void setEnabled(bool on);
    bool isEnabled() const { return m_enabled; }

    // The widget the toolbar shows for this item (made on insertion).
    QWidget* widget() const { return m_widget; }

signals:
    // The enabled state has changed (menu commands that follow it listen).
    void enabledChanged(bool enabled);

private:
    friend class Toolbar;
    QWidget* makeWidget(Toolbar* toolbar);
    void trigger();

    QString m_identifier;
    QString m_label;
    QString m_paletteLabel;
    QString m_toolTip;
    QIcon m_image;
    QPointer<QWidget> m_view;
    QSize m_minSize;
    QSize m_maxSize;
    bool m_autovalidates = true;
    bool m_enabled = true;
    Action m_action;
    QPointer<QWidget> m_widget;
    QPointer<QLabel> m_labelWidget;
};

class ToolbarDelegate {
public:
    virtual ~ToolbarDelegate() = default;
    virtual ToolbarItem* toolbarItemForItemIdentifier(Toolbar* toolbar, const QString& identifier,
                                                      bool willBeInserted) = 0;
    virtual QStringList toolbarDefaultItemIdentifiers(Toolbar* toolbar) = 0;
    virtual QStringList toolbarAllowedItemIdentifiers(Toolbar* toolbar) = 0;
};

class Toolbar : public QToolBar {
    Q_OBJECT
public:
    enum class DisplayMode { Default = 0, IconAndLabel = 1, IconOnly = 2, LabelOnly = 3 };
    enum class SizeMode { Default = 0, Regular = 1, Small = 2 };

    explicit Toolbar(const QString& identifier, QWidget* parent = nullptr);

    QString identifier() const { return objectName(); }
    void setDelegate(ToolbarDelegate* delegate) { m_delegate = delegate; }
    ToolbarDelegate* delegate() const { return m_delegate; }

    // Only false is supported: these toolbars are fixed.
    void setAllowsUserCustomization(bool on) { m_customizable = on; }
    bool allowsUserCustomization() const { return m_customizable; }
    void setAutosavesConfiguration(bool on) { m_autosaves = on; }
    bool autosavesConfiguration() const { return m_autosaves; }
    void setDisplayMode(DisplayMode mode);
    DisplayMode displayMode() const { return m_displayMode; }
    void setSizeMode(SizeMode mode);
    SizeMode sizeMode() const { return m_sizeMode; }

    // Shows or hides the toolbar (the items exist either way).
    void setToolbarVisible(bool visible);
    bool isToolbarVisible() const { return m_visible; }

    // Attaches the toolbar to a window and fills it from the delegate.
    void attachTo(QMainWindow* window);

    // The items in order; separators are listed with their identifier only.
    QStringList itemIdentifiers() const { return m_identifiers; }
    QList<ToolbarItem*> items() const;

private:
    void populate();

    ToolbarDelegate* m_delegate = nullptr;
    bool m_customizable = false;
    bool m_autosaves = false;
    DisplayMode m_displayMode = DisplayMode::IconAndLabel;
    SizeMode m_sizeMode = SizeMode::Small;
    bool m_visible = true;
    QStringList m_identifiers;
    QList<QPointer<ToolbarItem>> m_items;
};

} // namespace tw
