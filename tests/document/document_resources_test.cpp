// The document types declared to the desktop, and the toolbar images.

#include "document/toolbarimages.h"
#include "platform/base/approot.h"

#include <QFile>
#include <QImage>
#include <QMap>
#include <QPainter>
#include <QSet>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

namespace {

// Checks two kinds of shipped asset without opening a window. One test parses the desktop entry
// into a key/value map and the MIME XML into sets, then compares the two so that neither file
// names a type the other lacks. The other renders the toolbar images and compares their pixels.
// Both desktop files are found through the application's own resource path, so the tests read what
// is deployed there.
QString resource(const char* name)
{
    return tw::appResourcePath(QStringLiteral("Contents/Resources/desktop/") + QLatin1String(name));
}

TEST(DocumentResources, DesktopEntryOpensTheThreeSourceTypes)
{
    QFile f(resource("tarnwick.desktop"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly | QIODevice::Text));
    QMap<QString, QString> entry;
    const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    ASSERT_EQ(lines.value(0), QStringLiteral("[Desktop Entry]"));
    for (const QString& line : lines) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // Splits at the first '=' so a value may contain more of them; the group header and blank
        // lines have none and are skipped. A repeated key keeps its last value.
        if (eq > 0)
            entry.insert(line.left(eq), line.mid(eq + 1));
    }
    EXPECT_EQ(entry.value(QStringLiteral("Type")), QStringLiteral("Application"));
    EXPECT_TRUE(entry.value(QStringLiteral("Exec")).contains(QStringLiteral("%F")));
    const QStringList types = entry.value(QStringLiteral("MimeType")).split(QLatin1Char(';'), Qt::SkipEmptyParts);

    // Every type the entry names is declared, and the declarations cover the
    // three extensions as plain text.
    QFile x(resource("tarnwick-mime.xml"));
    ASSERT_TRUE(x.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&x);
    QSet<QString> declared, globs;
    QMap<QString, QString> parent;
    // Holds the type of the mime-type element last entered, so that a nested sub-class-of can be
    // filed under it.
    QString current;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("mime-type"))
            declared.insert(current = xml.attributes().value(QStringLiteral("type")).toString());
        else if (xml.name() == QLatin1String("glob"))
            globs.insert(xml.attributes().value(QStringLiteral("pattern")).toString());
        else if (xml.name() == QLatin1String("sub-class-of"))
            parent.insert(current, xml.attributes().value(QStringLiteral("type")).toString());
    }
    // Malformed XML also ends the loop above, so without this check a half-read file would be
    // judged by its partial sets.
    ASSERT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    EXPECT_EQ(globs, (QSet<QString>{QStringLiteral("*.ml"), QStringLiteral("*.mli"), QStringLiteral("*.oml")}));
    for (const QString& t : types) {
        EXPECT_TRUE(declared.contains(t)) << t.toStdString();
        QString p = t;
        // Climbs from the type towards text/plain, in at most three steps so that a cycle cannot
        // hang the test. A type with no recorded parent turns p into an empty string, which fails
        // the comparison below.
        for (int hops = 0; hops < 3 && p != QLatin1String("text/plain"); ++hops)
            p = parent.value(p);
        EXPECT_EQ(p, QStringLiteral("text/plain")) << t.toStdString();
    }
    // Equality also catches the reverse gap: a type declared in the XML but absent from the
    // entry's MimeType list.
    EXPECT_EQ(QSet<QString>(types.begin(), types.end()), declared);
}

TEST(DocumentResources, FiveToolbarImagesAreDrawnAndDistinct)
{
    EXPECT_EQ(toolbarimages::names(),
              (QStringList{"blueArrow", "indent", "redArrow", "blackCross", "white"}));
    EXPECT_TRUE(toolbarimages::image(QStringLiteral("nothing")).isNull());
    QSet<QByteArray> seen;
    for (const QString& name : toolbarimages::names()) {
        const QIcon icon = toolbarimages::image(name);
        ASSERT_FALSE(icon.isNull()) << name.toStdString();
        // One fixed pixel format gives every image the same byte layout, which the comparison of
        // raw bytes below depends on.
        const QImage img = icon.pixmap(24, 24).toImage().convertToFormat(QImage::Format_ARGB32);
        int painted = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                painted += qAlpha(img.pixel(x, y)) > 0;
        EXPECT_GT(painted, 40) << name.toStdString();
        // The byte array copies the pixels, so the set stays valid after img is gone. Two
        // identical pictures would collapse into one entry and leave the size at 4.
        seen.insert(QByteArray(reinterpret_cast<const char*>(img.constBits()), img.sizeInBytes()));
    }
    EXPECT_EQ(seen.size(), 5);
}

} // namespace
