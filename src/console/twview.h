#pragma once
// The text-pane base of the input and the output pane: a fixed-pitch pane
// font chosen by name and point size, tab stops measured in advances of the
// letter "m", line wrapping on or off, and appending text at the end.
//
// Every position and length here is a UTF-16 offset into the pane's raw
// text (rawText()), the same units QString uses.

#include "platform/textfinder.h"

#include <QList>
#include <QPlainTextEdit>
#include <QPointer>
#include <QString>
#include <QTextCharFormat>
#include <array>
#include <memory>

class TWView : public QPlainTextEdit, public tw::FindBarContainer {
    Q_OBJECT
public:
    explicit TWView(QWidget* parent = nullptr);
    ~TWView() override;

    // The fields of the pane. setTabWidth stores the width without
    // re-tabbing (the panes' prepare() do that through the font change).
    int tabWidth() const { return m_tabWidth; }
    void setTabWidth(int width) { m_tabWidth = width; }
    int fontSize() const { return m_fontSize; }
    const QString& fontName() const { return m_fontName; }
    // The wrapping state of the last setWrapping(); false before the first.
    bool outputWrap() const { return m_outputWrap; }

    // The pane font, built from fontName() and fontSize().
    QFont paneFont() const;
    // Tab interval in pixels: tabWidth() advances of "m" of the pane font.
    qreal tabInterval() const;

    // Adds s at the end, re-tabs it and scrolls to the end. No text-change
    // report of its own; the input pane adds one.
    virtual void appendString(const QString& s);

    void setWrapping(bool wrap);
    void setFontWithSize(int size);
    void setFontWithName(const QString& name);
    void setFontWithName(const QString& name, int size);
    void setTabsInRange(int position, int length);
    void setTabsWithWidth(int width);
    void setTabs();

    // The pane's text. QTextDocument keeps paragraph separators (U+2029)
    // between blocks; these return them as line feeds and leave every other
    // character as it stands (no-break spaces, U+2028).
    int textLength() const;
    QString rawText() const;
    QString textInRange(int position, int length) const;

    // Temporary highlights (phrase backgrounds, the match flash, the find
    // indicator) live in separate layers so that one owner never wipes out
    // another's. Later layers are drawn over earlier ones.
    enum class Layer { Background, Match, FindIndicator, Count };
    void setExtraSelectionLayer(Layer layer, const QList<QTextEdit::ExtraSelection>& selections);
    const QList<QTextEdit::ExtraSelection>& extraSelectionLayer(Layer layer) const;

    // The find bar (created on first use) with incremental searching.
    void setUsesFindBar(bool uses);
    void setIncrementalSearchingEnabled(bool enabled);
    tw::TextFinder* textFinder() const { return m_textFinder.get(); }

    // Name of the user's fixed-pitch font at 12 points: the factory pane font.
    static QString userFixedPitchFontName();

    // tw::FindBarContainer
    void showFindBar(QWidget* bar, bool shown) override;

protected:
    // Inserts s at the end in the given character format and returns the
    // position where it starts. QTextDocument turns CR LF into one break,
    // so the UTF-16 length added is textLength() after minus that position.
    int insertAtEnd(const QString& s, const QTextCharFormat& format);
    void scrollToEnd();
    void scrollToSelection();
    void resizeEvent(QResizeEvent* event) override;

private:
    void applyFont();
    void placeFindBar();

    int m_tabWidth = 2;
    int m_fontSize = 12;
    QString m_fontName;
    bool m_outputWrap = false;
    std::array<QList<QTextEdit::ExtraSelection>, size_t(Layer::Count)> m_layers;
    std::unique_ptr<tw::TextFinder> m_textFinder;
    QPointer<QWidget> m_findBar;
    bool m_findBarShown = false;
};
