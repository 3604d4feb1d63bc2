// The preferences window, built in code: the controls grouped as a user
// looks for them, Cancel and Save at the bottom. Each control carries its
// outlet's name as its objectName; the controls send their actions only
// when the user works them.

#include "app/twprefcontroller.h"

#include "core/outputmodes.h"
#include "document/twdocument.h"
#include "platform/base/localized.h"
#include "platform/colorwell.h"
#include "platform/documentcontroller.h"
#include "platform/stepper.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// The key is read as Latin-1, so keys passed here should stay plain ASCII; the visible text comes
// from the localized lookup.
QString ui(const char* key)
{
    return tw::localized(QString::fromLatin1(key));
}

// Its close box is Cancel: the colour edits go and the window counts as
// closed for new documents.
class PreferencesWindow : public QWidget {
public:
    // The window has no parent widget, so it stands on its own on the screen and no other widget
    // deletes it.
    explicit PreferencesWindow(TWPrefController* controller)
        : QWidget(nullptr, Qt::Window), m_controller(controller)
    {
    }

protected:
    void closeEvent(QCloseEvent* event) override
    {
        // closePanel() also closes this window, but its own guard stops that second round. The
        // pointer is guarded because the window can outlive its controller.
        if (m_controller)
            m_controller->closePanel();
        event->accept();
    }

private:
    QPointer<TWPrefController> m_controller;
};

// The result is looked up at the moment a control is worked, not when the window is built, so a
// change goes to whichever document is current then. It is null if there is none of this class.
TWDocument* currentTWDocument()
{
    return qobject_cast<TWDocument*>(tw::DocumentController::shared().currentDocument());
}

} // namespace

// Meant to run once per controller: each call builds a whole new window and points m_window at it.
// The object names given below are what outlet() searches for, so renaming one here also means
// changing the name used for its lookup.
void TWPrefController::loadWindow()
{
    auto* window = new PreferencesWindow(this);
    window->setObjectName(QStringLiteral("Preferences"));
    window->setWindowTitle(ui("Preferences title"));
    m_window = window;

    auto checkBox = [window](const char* outlet, const char* title, void (TWDocument::*action)(QObject*)) {
        // The window is only the first parent; adding the box to a group's layout moves it into
        // that group. outlet() still finds it, because findChild() searches all levels below the
        // window.
        auto* box = new QCheckBox(ui(title), window);
        box->setObjectName(QString::fromLatin1(outlet));
        // Sent on to the current document, as a menu command would be.
        QObject::connect(box, &QCheckBox::clicked, box, [box, action] {
            if (TWDocument* doc = currentTWDocument())
                (doc->*action)(box);
        });
        // The clicked signal comes from the user and not from setChecked(), so filling the boxes
        // from a document's settings does not send the change back to it. Without a document the
        // box keeps its new state, which Save can still store.
        return box;
    };
    auto field = [window](const char* outlet) {
        auto* f = new QLineEdit(window);
        f->setObjectName(QString::fromLatin1(outlet));
        // The field only mirrors its stepper: it cannot be typed in, and without a focus policy
        // the Tab key passes it by. Its width is that of five digits and a small margin.
        f->setReadOnly(true);
        f->setAlignment(Qt::AlignRight);
        f->setFixedWidth(f->fontMetrics().horizontalAdvance(QStringLiteral("00000")) + 12);
        f->setFocusPolicy(Qt::NoFocus);
        return f;
    };
    auto stepper = [window, this](const char* outlet, int lo, int hi, void (TWPrefController::*action)(QObject*)) {
        auto* s = new tw::Stepper(window);
        s->setObjectName(QString::fromLatin1(outlet));
        // The range is set before the connection is made. A spin box starts at 0, so a range from
        // 4 raises it to 4 and emits valueChanged, which would otherwise run the action while the
        // window is still being built.
        s->setRange(lo, hi);
        // Unlike clicked, valueChanged is also emitted when code sets a new value, so whoever
        // fills a stepper must block its signals to keep the action from running.
        QObject::connect(s, &QSpinBox::valueChanged, this, [this, s, action] { (this->*action)(s); });
        return s;
    };
    auto sizeRow = [&](const char* fieldOutlet, const char* stepperOutlet, int lo, int hi,
                       void (TWPrefController::*action)(QObject*)) {
        // The row has no parent yet; the form layout it is added to takes it over, together with
        // the field and the stepper.
        auto* row = new QHBoxLayout();
        row->setSpacing(2);
        row->addWidget(field(fieldOutlet));
        row->addWidget(stepper(stepperOutlet, lo, hi, action));
        row->addStretch(1);
        return row;
    };

    // Colours.
    auto* colours = new QGroupBox(ui("Pref Colours"), window);
    auto* colourGrid = new QGridLayout(colours);
    // Indexed by a well's tag, so the order must follow the tags 0 to 9 of the control table; a
    // colour row with a higher tag would read past the end.
    const char* colourTitles[] = {"Pref input text",   "Pref input buffer", "Pref output text", "Pref numbers",
                                  "Pref keywords",     "Pref delimiters",   "Pref operators",   "Pref strings",
                                  "Pref comments",     "Pref match"};
    for (const ControlRow& row : controlTable()) {
        if (row.form != Form::ColorWell)
            continue;
        auto* well = new tw::ColorWell(row.index, colours);
        well->setObjectName(QString::fromLatin1(row.outlet));
        QObject::connect(well, &tw::ColorWell::colorPicked, this, [this, well] { changeColors(well); });
        // Pane colours in the first column, syntax colours in the next two.
        const int r = row.index < 3 ? row.index : (row.index - 3) % 4;
        // Each of these columns takes two grid columns, one for the well and one for its label.
        // Tag 6 gives row 3, column 1, so grid columns 2 and 3; tag 7 starts the next column at
        // row 0, in grid columns 4 and 5.
        const int c = row.index < 3 ? 0 : 1 + (row.index - 3) / 4;
        auto* label = new QLabel(ui(colourTitles[row.index]), colours);
        label->setBuddy(well);
        colourGrid->addWidget(well, r, 2 * c);
        colourGrid->addWidget(label, r, 2 * c + 1);
    }
    // Column 5 holds the last labels, so extra width goes there and the wells stay close to their
    // own labels.
    colourGrid->setColumnStretch(5, 1);

    // Fonts and sizes.
    auto* fonts = new QGroupBox(ui("Pref Fonts and sizes"), window);
    auto* fontForm = new QFormLayout(fonts);
    fontForm->addRow(ui("Pref input size"),
                     sizeRow("inputFontSizeField", "inputFontSizeStepper", 4, 288, &TWPrefController::changeInputFontSize));
    fontForm->addRow(ui("Pref output size"), sizeRow("outputFontSizeField", "outputFontSizeStepper", 4, 288,
                                                     &TWPrefController::changeOutputFontSize));
    auto* fontsButton = new QPushButton(ui("Fonts"), fonts);
    fontsButton->setObjectName(QStringLiteral("fontsButton"));
    QObject::connect(fontsButton, &QPushButton::clicked, this, [this, fontsButton] { showFontWindow(fontsButton); });
    // The empty label text keeps the button in the field column, below the two size rows.
    fontForm->addRow(QString(), fontsButton);

    // Indentation.
    auto* indentation = new QGroupBox(ui("Pref Indentation"), window);
    auto* indentForm = new QFormLayout(indentation);
    indentForm->addRow(checkBox("tabButton", "Pref tabs", &TWDocument::setTabOrSpaces));
    indentForm->addRow(ui("Pref spaces"),
                       sizeRow("spaceCountField", "spaceStepper", 1, 32, &TWPrefController::changeTabSize));
    indentForm->addRow(checkBox("indentFilterButton", "Pref indent filter", &TWDocument::toggleIndentFilter));
    indentForm->addRow(checkBox("indentAfterInButton", "Pref indent after in", &TWDocument::toggleIndentAfterIn));
    indentForm->addRow(checkBox("ocamlIndenterButton", "Pref ocaml indenter", &TWDocument::toggleOCamlIndenter));

    // Toplevel.
    auto* toplevel = new QGroupBox(ui("Pref Toplevel"), window);
    auto* toplevelBox = new QVBoxLayout(toplevel);
    // A button group is no widget and takes no place in a layout; it hangs on the window and ties
    // the four cells together, so that checking one unchecks the others.
    auto* matrix = new QButtonGroup(window);
    matrix->setObjectName(QStringLiteral("toplevelMatrix"));
    matrix->setExclusive(true);
    auto* cells = new QGridLayout();
    const char* kinds[] = {"Pref kind 0", "Pref kind 1", "Pref kind 2", "Pref kind 3"};
    for (int kind = 0; kind < 4; ++kind) {
        auto* cell = new QRadioButton(ui(kinds[kind]), toplevel);
        cell->setObjectName(QStringLiteral("toplevelCell%1").arg(kind));
        // The explicit id is what checkedId() returns and handler() stores; without one Qt would
        // assign negative ids. The cells fill two by two, so kind 2 lands in row 1, column 0.
        matrix->addButton(cell, kind);
        cells->addWidget(cell, kind / 2, kind % 2);
    }
    // idClicked comes from the user only, so checking a cell from code does not change the
    // document's toplevel. The document gets the whole group as sender, not the single cell.
    QObject::connect(matrix, &QButtonGroup::idClicked, this, [matrix] {
        if (TWDocument* doc = currentTWDocument())
            doc->changeToplevel(matrix);
    });
    m_toplevelMatrix = matrix;
    toplevelBox->addLayout(cells);
    toplevelBox->addWidget(checkBox("startToplevelButton", "Pref start toplevel", &TWDocument::changeStartToplevel));
    auto* modeRow = new QHBoxLayout();
    modeRow->addWidget(new QLabel(ui("Output Format"), toplevel));
    auto* outputMode = new QComboBox(toplevel);
    outputMode->setObjectName(QStringLiteral("outputModeButton"));
    // These titles vary with the language while the positions 0, 1 and 2 do not, so new items
    // should not be put between them.
    outputMode->addItems({ui("Short output"), ui("Medium output"), ui("Long output")});
    // activated is emitted for a choice by the user, even of the item already showing, so the
    // document can be sent a mode it already has.
    QObject::connect(outputMode, &QComboBox::activated, this, [this, outputMode] { changeOutputMode(outputMode); });
    modeRow->addWidget(outputMode);
    modeRow->addStretch(1);
    toplevelBox->addLayout(modeRow);

    // Files.
    auto* files = new QGroupBox(ui("Pref Files"), window);
    auto* fileForm = new QFormLayout(files);
    fileForm->addRow(checkBox("automaticEncodingButton", "Pref automatic encoding", &TWDocument::toggleAutomaticEncoding));
    auto* encoding = new QComboBox(files);
    encoding->setObjectName(QStringLiteral("preferredEncodingButton"));
    // The items are the encoding names themselves, never translated.
    encoding->addItems({QStringLiteral("mac"), QStringLiteral("win"), QStringLiteral("unix"), QStringLiteral("utf-8")});
    QObject::connect(encoding, &QComboBox::activated, this, [this, encoding] { changePreferredEncoding(encoding); });
    fileForm->addRow(ui("Pref preferred encoding"), encoding);

    // View.
    auto* view = new QGroupBox(ui("View"), window);
    auto* viewBox = new QGridLayout(view);
    viewBox->addWidget(checkBox("inputWrapButton", "Wrap Input", &TWDocument::toggleInputWrapping), 0, 0);
    viewBox->addWidget(checkBox("outputWrapButton", "Wrap Output", &TWDocument::toggleOutputWrapping), 1, 0);
    viewBox->addWidget(checkBox("splitHorizontallyButton", "Split Horizontally", &TWDocument::toggleSplitOrientation),
                       0, 1);
    viewBox->addWidget(checkBox("hideToolbarButton", "Hide Toolbar", &TWDocument::showHideToolbar), 0, 2);
    viewBox->addWidget(checkBox("hideStatusbarButton", "Hide Status Bar", &TWDocument::showHideStatusBar), 1, 2);

    // Save and Cancel.
    auto* buttons = new QDialogButtonBox(window);
    QPushButton* cancelButton = buttons->addButton(ui("Cancel"), QDialogButtonBox::RejectRole);
    cancelButton->setObjectName(QStringLiteral("cancelButton"));
    QPushButton* saveButton = buttons->addButton(ui("Save"), QDialogButtonBox::AcceptRole);
    saveButton->setObjectName(QStringLiteral("saveButton"));
    saveButton->setDefault(true);
    // The buttons are connected one by one, not through the box's accepted and rejected signals,
    // so each can pass itself as sender. For Save this matters: a sender other than the
    // application asks the question without requesting a quit.
    QObject::connect(cancelButton, &QPushButton::clicked, this, [this, cancelButton] { cancel(cancelButton); });
    QObject::connect(saveButton, &QPushButton::clicked, this, [this, saveButton] { savePreferences(saveButton); });

    auto* grid = new QGridLayout();
    grid->addWidget(colours, 0, 0, 1, 2);
    grid->addWidget(fonts, 1, 0);
    grid->addWidget(indentation, 1, 1);
    grid->addWidget(toplevel, 2, 0);
    grid->addWidget(files, 2, 1);
    grid->addWidget(view, 3, 0, 1, 2);
    auto* outer = new QVBoxLayout(window);
    outer->addLayout(grid);
    // The stretch takes up any extra height, so the groups stay together at the top and the
    // buttons at the bottom edge.
    outer->addStretch(1);
    outer->addWidget(buttons);
    // Comes last, because the size is worked out from the layouts and they must be complete by
    // then. The window is not shown here.
    window->adjustSize();
}
