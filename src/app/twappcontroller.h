#pragma once
// The application delegate: sets up the settings at start and owns the
// application-wide windows.

#include <QObject>
#include <QStringList>

class TWAppController : public QObject {
    Q_OBJECT
public:
    TWAppController();
    ~TWAppController() override;

    // Called by main() once the event loop is about to run: opens the files
    // named on the command line, or an untitled document.
    void start(const QStringList& arguments);

    // The installed fixed-pitch font families.
    const QStringList& fixedPitchFonts() const { return m_fixedPitchFonts; }

private:
    QStringList m_fixedPitchFonts;
};
