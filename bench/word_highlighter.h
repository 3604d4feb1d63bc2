#pragma once
// Colours words and numbers, as a syntax highlighter of the plainest kind:
// the yardstick for what coloured text costs in Qt.

#include <QSyntaxHighlighter>
#include <QTextCharFormat>

class WordHighlighter : public QSyntaxHighlighter {
public:
    using QSyntaxHighlighter::QSyntaxHighlighter;

protected:
    void highlightBlock(const QString& text) override
    {
        QTextCharFormat word;
        word.setForeground(Qt::darkMagenta);
        QTextCharFormat number;
        number.setForeground(Qt::blue);
        QTextCharFormat other;
        other.setForeground(Qt::red);
        qsizetype i = 0;
        while (i < text.size()) {
            qsizetype j = i + 1;
            const bool letter = text[i].isLetter();
            const bool digit = text[i].isDigit();
            while (j < text.size() && (letter ? text[j].isLetterOrNumber() : digit ? text[j].isDigit() : false))
                ++j;
            if (!text[i].isSpace())
                setFormat(int(i), int(j - i), letter ? word : digit ? number : other);
            i = j;
        }
    }
};
