#pragma once
// The controls of the preferences window that a document's settings actions
// copy their new values into, so that the window shows what the current
// document now uses. The preferences controller implements it and plugs
// itself in when it is made; until then there is nothing to copy into.

class TWPreferenceControls {
public:
    // The controls, by the names of the window's outlets.
    enum class Control {
        inputWrapButton,
        outputWrapButton,
        splitHorizontallyButton,
        hideToolbarButton,
        hideStatusbarButton,
        inputFontSizeField,
        inputFontSizeStepper,
        outputFontSizeField,
        outputFontSizeStepper,
        outputModeButton,
        spaceCountField,
    };

    virtual ~TWPreferenceControls() = default;

    // Shows the value in the control: a check box's state (1 or 0), a text
    // field's or stepper's integer value, the index of the item a pop-up
    // selects. Setting a control this way never sends its action.
    virtual void showValue(Control control, int value) = 0;

    // The preferences controller's controls once the controller exists (it
    // lives as long as the application, its window open or not); null
    // before. Not owned.
    static TWPreferenceControls* shared();
    static void setShared(TWPreferenceControls* controls);
};
