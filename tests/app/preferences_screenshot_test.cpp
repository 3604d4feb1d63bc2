// The preferences window drawn offscreen: every control is there, inside
// the window and at least as large as it asks to be. The picture is kept in
// build/artifacts/ for a look.

#include "app_fixture.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QTest>

namespace {

using PreferencesScreenshot = AppTest;

// The widgets to check come from the control table plus three named buttons and every label in the
// window. Each is then measured in window coordinates against the window, its own size hints and
// all the others.
TEST_F(PreferencesScreenshot, EveryControlIsShownWhole)
{
    TWDocument* d = newDocument();
    ASSERT_TRUE(d);
    TWPrefController* prefs = showPreferences();
    QWidget* w = prefs->window();
    // Layouts give widgets their final geometry when the window is shown, so measuring earlier
    // could read placeholder sizes.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    QCoreApplication::processEvents();

    const QImage img = w->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QString out = QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QStringLiteral("../artifacts"));
    QDir().mkpath(out);
    ASSERT_TRUE(img.save(out + QStringLiteral("/preferences_window.png")));

    QList<QWidget*> controls;
    for (const auto& row : TWPrefController::controlTable()) {
        // The font lists are not outlets of this window; the application holds them.
        if (row.form == TWPrefController::Form::FontTable)
            continue;
        // A button group is no widget and has no geometry, so its buttons are measured one by one.
        if (row.form == TWPrefController::Form::Matrix) {
            for (QAbstractButton* cell : prefs->toplevelMatrix()->buttons())
                controls << cell;
            continue;
        }
        QWidget* c = prefs->outlet<QWidget>(row.outlet);
        ASSERT_TRUE(c) << row.outlet;
        controls << c;
        if (row.mirror)
            controls << prefs->outlet<QWidget>(row.mirror);
    }
    for (const char* button : {"saveButton", "cancelButton", "fontsButton"})
        controls << prefs->outlet<QWidget>(button);
    for (QLabel* label : w->findChildren<QLabel*>())
        controls << label;
    ASSERT_EQ(prefs->toplevelMatrix()->buttons().size(), 4);

    const QRect inside = w->rect();
    for (QWidget* c : controls) {
        ASSERT_TRUE(c);
        const std::string name = (c->objectName().isEmpty() ? c->metaObject()->className() : c->objectName()).toStdString();
        EXPECT_TRUE(c->isVisible()) << name;
        // A widget's own position is relative to its parent, so nested controls compare correctly
        // only after mapping to the window.
        const QRect r(c->mapTo(w, QPoint(0, 0)), c->size());
        EXPECT_TRUE(inside.contains(r)) << name;
        // A plain widget without a layout reports -1 as its minimum hint, which passes at any
        // size.
        EXPECT_GE(c->width(), c->minimumSizeHint().width()) << name;
        EXPECT_GE(c->height(), c->minimumSizeHint().height()) << name;
        // Buttons and labels would clip their text below the preferred width; other controls may
        // shrink to their minimum.
        if (qobject_cast<QAbstractButton*>(c) || qobject_cast<QLabel*>(c)) {
            EXPECT_GE(c->width(), c->sizeHint().width()) << name;
        }
        // Controls do not overlap one another.
        for (QWidget* other : controls) {
            // A parent naturally covers its children, so such pairs are left out.
            if (other == c || other->isAncestorOf(c) || c->isAncestorOf(other))
                continue;
            // Rectangles that only touch do not intersect: one 10 wide at x 0 ends at 9, and its
            // neighbour may start at 10.
            const QRect o(other->mapTo(w, QPoint(0, 0)), other->size());
            EXPECT_FALSE(r.intersects(o)) << name << " overlaps " << other->objectName().toStdString();
        }
    }
    // Save and Cancel at the bottom, below every setting.
    for (const char* button : {"saveButton", "cancelButton"}) {
        QWidget* b = prefs->outlet<QWidget>(button);
        // y grows downwards, so a greater y is lower in the window.
        EXPECT_GT(b->mapTo(w, QPoint(0, 0)).y(), prefs->outlet<QWidget>("hideStatusbarButton")->mapTo(w, QPoint(0, 0)).y());
        EXPECT_GT(b->mapTo(w, QPoint(0, 0)).y(), prefs->outlet<QWidget>("outputWrapButton")->mapTo(w, QPoint(0, 0)).y());
    }
}

} // namespace
