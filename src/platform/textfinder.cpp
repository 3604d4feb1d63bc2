/*
 * Searches a plain text pane from a bar with a field and buttons. Buttons, Return, shortcuts and
 * incremental typing all lead to find(), which starts at the pane's selection, selects the match
 * it finds and passes a highlight for it to the sink. The pane's selection is the only search
 * position there is, so moving the cursor also moves where the next search begins. An event filter
 * on the pane, the field and the bar takes the find keys before other shortcuts can claim them.
 */
#include "platform/textfinder.h"

#include "platform/base/localized.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>
#include <QToolButton>

namespace tw {

namespace {

QAction* addShortcut(QWidget* on, const QList<QKeySequence>& keys, QObject* owner,
                     std::function<void()> slot)
{
    auto* action = new QAction(owner);
    action->setShortcuts(keys);
    // The keys act only while the focus is in `on` or a widget inside it, so Escape in the pane
    // itself is left to the pane.
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    QObject::connect(action, &QAction::triggered, owner, std::move(slot));
    on->addAction(action);
    return action;
}

QToolButton* barButton(QWidget* bar, const QString& key, std::function<void()> slot)
{
    auto* button = new QToolButton(bar);
    button->setText(localized(key));
    button->setAutoRaise(true);
    // A click leaves the focus in the search field, so typing can go on, and hideFindBar() still
    // sees the focus inside the bar when Done is clicked.
    button->setFocusPolicy(Qt::NoFocus);
    QObject::connect(button, &QToolButton::clicked, bar, std::move(slot));
    return button;
}

} // namespace

TextFinder::TextFinder(QPlainTextEdit* client, FindBarContainer* container, IndicatorSink sink)
    : m_client(client)
    , m_container(container)
    , m_sink(std::move(sink))
{
    m_bar = new QWidget(client);
    m_bar->setObjectName(QStringLiteral("findBar"));
    m_bar->setAutoFillBackground(true);
    auto* layout = new QHBoxLayout(m_bar);
    layout->setContentsMargins(4, 2, 4, 2);
    m_field = new QLineEdit(m_bar);
    m_field->setObjectName(QStringLiteral("findField"));
    m_field->setClearButtonEnabled(true);
    m_status = new QLabel(m_bar);
    layout->addWidget(m_field, 1);
    layout->addWidget(m_status);
    layout->addWidget(barButton(m_bar, QStringLiteral("Previous"), [this] { findPrevious(); }));
    layout->addWidget(barButton(m_bar, QStringLiteral("Next"), [this] { findNext(); }));
    layout->addWidget(barButton(m_bar, QStringLiteral("Done"), [this] { hideFindBar(); }));

    // textEdited comes only from the user's typing. Text put in by setSearchString() or
    // showFindBar() through setText() does not start a search.
    connect(m_field, &QLineEdit::textEdited, this, [this] { searchChanged(); });
    connect(m_field, &QLineEdit::returnPressed, this, [this] { findNext(); });

    // The pane's own keys are taken before any shortcut of the window is
    // looked at: a menu item with the same key (the document's Find) would
    // otherwise make the key ambiguous, and an ambiguous key does nothing.
    m_keys = {
        {QKeySequence::keyBindings(QKeySequence::Find), [this] { showFindBar(); }},
        {QKeySequence::keyBindings(QKeySequence::FindNext) << QKeySequence(Qt::CTRL | Qt::Key_G),
         [this] { findNext(); }},
        {QKeySequence::keyBindings(QKeySequence::FindPrevious) << QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_G),
         [this] { findPrevious(); }},
    };
    m_client->installEventFilter(this);
    m_field->installEventFilter(this);
    m_bar->installEventFilter(this);

    m_actions << addShortcut(m_bar, {QKeySequence(Qt::Key_Escape)}, this, [this] { hideFindBar(); })
              << addShortcut(m_bar, {QKeySequence(Qt::SHIFT | Qt::Key_Return), QKeySequence(Qt::SHIFT | Qt::Key_Enter)},
                             this, [this] { findPrevious(); });

    // Hands the bar to the container at once but hidden, in step with m_barShown, which starts
    // false.
    m_container->showFindBar(m_bar, false);
}

bool TextFinder::eventFilter(QObject* watched, QEvent* event)
{
    // Keys the search field leaves alone (Return once it has searched, the
    // keypad's Enter, the arrows) would go on to the pane, whose text the
    // bar sits in: Return would replace the match with a line break. They
    // end at the bar. Shortcuts were looked at before and still work.
    if (watched == m_bar && (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease)) {
        event->accept();
        return true;
    }
    // Qt sends ShortcutOverride first. Accepting it makes Qt deliver the key as a KeyPress instead
    // of firing a shortcut, so both events must be claimed here, while the command runs for the
    // second one only.
    if (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // The keypad flag is dropped so that a keypad key compares equal to a binding written
        // without it. The comparison is with whole sequences, so a binding of several strokes does
        // not match a single press.
        const QKeySequence pressed(QKeyCombination(key->modifiers() & ~Qt::KeypadModifier, Qt::Key(key->key())));
        for (const Key& command : std::as_const(m_keys)) {
            if (!command.sequences.contains(pressed))
                continue;
            // Taken at ShortcutOverride, the key comes back as a key press.
            if (event->type() == QEvent::KeyPress)
                command.run();
            event->accept();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

TextFinder::~TextFinder()
{
    for (QAction* action : std::as_const(m_actions))
        m_client->removeAction(action);
    // The bar's parent is a widget, not this object. Left alive, its buttons would still call into
    // the destroyed finder.
    delete m_bar;
}

void TextFinder::showFindBar()
{
    m_barShown = true;
    m_container->showFindBar(m_bar, true);
    const QString selected = m_client->textCursor().selectedText();
    // selectedText() marks a break between paragraphs with U+2029. A selection across lines does
    // not fit the one-line field, so the previous search string stays.
    if (!selected.isEmpty() && !selected.contains(QChar::ParagraphSeparator))
        m_field->setText(selected);
    m_field->setFocus();
    m_field->selectAll();
}

void TextFinder::hideFindBar()
{
    // Read before the bar is hidden, because hiding moves the focus away. The pane gets the focus
    // back only if the bar had it; a focus elsewhere is left alone.
    const bool hadFocus = m_bar && m_bar->isAncestorOf(QApplication::focusWidget());
    cancelFindIndicator();
    m_barShown = false;
    m_container->showFindBar(m_bar, false);
    if (hadFocus)
        m_client->setFocus();
}

QString TextFinder::searchString() const
{
    return m_field->text();
}

void TextFinder::setSearchString(const QString& text)
{
    m_field->setText(text);
}

bool TextFinder::findNext()
{
    return find(false, false);
}

bool TextFinder::findPrevious()
{
    return find(true, false);
}

void TextFinder::searchChanged()
{
    if (!m_incremental)
        return;
    // find() returns early on an empty string without touching highlight or status, so both are
    // cleared here.
    if (m_field->text().isEmpty()) {
        cancelFindIndicator();
        setStatus(QString());
        return;
    }
    // Refining the search keeps the match where it is when it still fits.
    find(false, true);
}

// In "cat cat" with the first word selected (0 to 3), a forward search starts at 3 and selects 4
// to 7. With `fromSelectionStart` it starts at 0 and selects 0 to 3 again, which lets a match grow
// as the user types. A backward search from 0 finds nothing before it, wraps to the end and
// selects 4 to 7.
bool TextFinder::find(bool backwards, bool fromSelectionStart)
{
    const QString text = m_field->text();
    if (text.isEmpty())
        return false;
    QTextDocument* doc = m_client->document();
    const QTextCursor selection = m_client->textCursor();
    // Without FindCaseSensitively the search ignores case.
    QTextDocument::FindFlags flags;
    if (backwards)
        flags |= QTextDocument::FindBackward;
    // A fresh cursor without a selection is needed: given one with a selection, a forward
    // QTextDocument::find() starts at the selection's end, which would defeat
    // `fromSelectionStart`.
    QTextCursor from(doc);
    from.setPosition(backwards || fromSelectionStart ? selection.selectionStart() : selection.selectionEnd());
    QTextCursor match = doc->find(text, from, flags);
    if (match.isNull()) {
        // The second pass covers the whole text, so a sole match that is already selected is found
        // again and counts as success.
        QTextCursor wrap(doc);
        wrap.movePosition(backwards ? QTextCursor::End : QTextCursor::Start);
        match = doc->find(text, wrap, flags);
    }
    // The pane's selection stays where it was, so a corrected search string continues from the
    // same place.
    if (match.isNull()) {
        cancelFindIndicator();
        setStatus(localized(QStringLiteral("Not found")));
        return false;
    }
    setStatus(QString());
    m_client->setTextCursor(match);
    m_client->ensureCursorVisible();
    showIndicator(match);
    return true;
}

void TextFinder::showIndicator(const QTextCursor& match)
{
    QTextEdit::ExtraSelection indicator;
    indicator.cursor = match;
    indicator.format.setBackground(QColor(255, 230, 0));
    indicator.format.setForeground(QColor(0, 0, 0));
    m_indicatorShown = true;
    m_sink({indicator});
}

void TextFinder::cancelFindIndicator()
{
    // Repeated cancelling does not call the sink again. The flag is cleared before the sink runs,
    // so a cancel from inside the sink returns here.
    if (!m_indicatorShown)
        return;
    m_indicatorShown = false;
    m_sink({});
}

void TextFinder::setStatus(const QString& text)
{
    m_status->setText(text);
}

} // namespace tw
