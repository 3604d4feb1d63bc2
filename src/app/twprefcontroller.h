#pragma once
// The preferences window's controller. The ten colours it shows are the
// application's (editing one repaints every pane at once); the other
// controls show the current document's settings and pass a change on to
// that document; Save writes every setting to the user's settings, and
// closing the window drops the colour edits that were not saved.
//
// Every control is a row of one control table (its outlet, its settings
// key, how the control holds the value, and its step in the three
// transfers), so that loading the controls, copying them into a new
// document's settings and saving them are three loops over that table.
//
// The window and its controls are built in twprefwindow.cpp, the actions,
// the save question and the closing in twprefcontroller_actions.cpp.

#include "core/settings.h"
#include "document/twpreferencecontrols.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <vector>

#include <QButtonGroup>
class QCheckBox;
class QComboBox;
class QLineEdit;
class QSpinBox;
#include <QWidget>
namespace tw { class ColorWell; }

class TWPrefController : public QObject, public TWPreferenceControls {
    Q_OBJECT
public:
    // How a control holds its setting.
    enum class Form {
        ColorWell,   // a colour, always that of the application's settings
        CheckBox,    // a state, 1 or 0
        PopUpIndex,  // the index of the selected item
        PopUpTitle,  // the title of the selected item
        Matrix,      // the column of the checked cell
        Stepper,     // an integer, mirrored in the field beside it
        FontTable,   // a name of the fonts window's list (0 input, 1 output)
    };
    // One control. A step of 0 means the transfer leaves the control out.
    struct ControlRow {
        const char* outlet;      // the control's objectName
        const QString* key;      // its settings key
        Form form;
        int get;                 // step when the controls are loaded
        int put;                 // step when a new document's settings are filled
        int save;                // step when the user's settings are written
        const char* mirror = nullptr;  // the field that shows a stepper's value
        int index = 0;           // the colour well's tag, the font table's
    };
    static const std::vector<ControlRow>& controlTable();
    // The rows a transfer takes, in the order of its step.
    static std::vector<const ControlRow*> rowsInOrder(int ControlRow::*step);

    explicit TWPrefController(QObject* parent = nullptr);
    ~TWPrefController() override;

    // The window, made with the controller and first shown by showWindow().
    QWidget* window() const { return m_window; }
    // Loads the controls the first time (windowDidLoad), then brings the
    // window to the front.
    void showWindow();

    void windowDidLoad();
    // A window became the active one: a document's window loads its
    // settings into the controls (not while its settings are empty).
    void mainWindowChanged(QWidget* window);
    // Shows the dictionary's settings in the controls (the colours always
    // those of the application's settings). A missing key, or a value of
    // another form, shows the key's factory value. With `selectFontName`,
    // the fonts window selects the dictionary's two fonts.
    void getFromDictionary(const SettingsDictionary& dict, bool selectFontName);
    // Stores what the controls show under the 22 keys a new document takes.
    void putToDictionary(SettingsDictionary& dict) const;

    // Actions.
    void changeColors(QObject* sender);
    void changeOutputMode(QObject* sender);
    void changeInputFontSize(QObject* sender);
    void changeOutputFontSize(QObject* sender);
    void changeTabSize(QObject* sender);
    void changePreferredEncoding(QObject* sender);
    void showFontWindow(QObject* sender);
    // Asks whether to save; the answer comes to handler(). Sent with the
    // application as sender, the answer also quits. While the question is
    // showing, another request is answered by the same question.
    void savePreferences(QObject* sender);
    void cancel(QObject* sender);
    // 1000: "Save" (writes the 29 settings), any other code: "Dont Save".
    void handler(int returnCode);
    void closePanel();

    // TWPreferenceControls: the documents show their changes here.
    void showValue(Control control, int value) override;

    // Flags.
    bool inputColorChanged() const { return m_inputColorChanged; }
    bool outputColorChanged() const { return m_outputColorChanged; }
    bool syntaxColorsChanged() const { return m_syntaxColorsChanged; }
    bool terminateNow() const { return m_terminateNow; }
    void setInputColorChanged(bool v) { m_inputColorChanged = v; }
    void setOutputColorChanged(bool v) { m_outputColorChanged = v; }
    void setSyntaxColorsChanged(bool v) { m_syntaxColorsChanged = v; }
    bool saveQuestionShowing() const { return m_questionShowing; }

    // Outlets, by name.
    template <typename T>
    T* outlet(const char* name) const
    {
        return m_window ? m_window->findChild<T*>(QString::fromLatin1(name)) : nullptr;
    }
    QCheckBox* inputWrapButton() const;
    QCheckBox* outputWrapButton() const;
    QCheckBox* splitHorizontallyButton() const;
    QCheckBox* hideToolbarButton() const;
    QCheckBox* hideStatusbarButton() const;
    QComboBox* outputModeButton() const;
    QComboBox* preferredEncodingButton() const;
    QButtonGroup* toplevelMatrix() const { return m_toplevelMatrix; }
    QSpinBox* spaceStepper() const;
    QSpinBox* inputFontSizeStepper() const;
    QSpinBox* outputFontSizeStepper() const;
    QLineEdit* spaceCountField() const;
    QLineEdit* inputFontSizeField() const;
    QLineEdit* outputFontSizeField() const;
    tw::ColorWell* colorWell(int tag) const;

private:
    void loadWindow();
    // The font name a transfer stores for a font row: the selected row's
    // entry of the font list, else nothing.
    std::optional<QString> selectedFont(int table) const;

    QPointer<QWidget> m_window;
    QPointer<QButtonGroup> m_toplevelMatrix;
    bool m_windowLoaded = false;
    bool m_inputColorChanged = false;
    bool m_outputColorChanged = false;
    bool m_syntaxColorsChanged = false;
    bool m_terminateNow = false;
    bool m_questionShowing = false;
    bool m_closing = false;
    // The font names the controls stand for, for the pane whose list has
    // no selection (a font that is not in the list).
    QString m_shownFont[2];
};
