#pragma once
// Print panels whose answers are scripted in advance, for tests. Answers
// come from the event loop, as the real dialogs' do. A panel with no
// scripted answer is cancelled and counted in `unscripted`.

#include "platform/printpanels.h"

#include <QQueue>
#include <QStringList>

namespace tw {

class ScriptedPrintPanels : public PrintPanels {
public:
    struct Script {
        bool accept = false;
        std::function<void(QPrinter&)> interact;  // what the user changes in the panel
    };

    void queuePrint(bool accept, std::function<void(QPrinter&)> interact = {})
    {
        m_print.enqueue({accept, std::move(interact)});
    }
    void queuePageLayout(bool accept, std::function<void(QPrinter&)> interact = {})
    {
        m_pageLayout.enqueue({accept, std::move(interact)});
    }

    // What was shown, in order: "print", "pageLayout".
    QStringList asked;
    int unscripted = 0;

    void runPrintPanel(QWidget* parent, const std::shared_ptr<QPrinter>& printer,
                       std::function<void(bool)> done) override;
    void runPageLayout(QWidget* parent, const std::shared_ptr<QPrinter>& printer,
                       std::function<void(bool)> done) override;

private:
    void answer(QQueue<Script>& queue, const std::shared_ptr<QPrinter>& printer, std::function<void(bool)> done);

    QQueue<Script> m_print;
    QQueue<Script> m_pageLayout;
};

} // namespace tw
