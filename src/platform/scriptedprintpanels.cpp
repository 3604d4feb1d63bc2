/*
 * Both panel calls log their name in `asked` and then share one path through answer(), each with
 * its own queue, so print and page layout scripts are used up independently, oldest first.
 */
#include "platform/scriptedprintpanels.h"

#include <QPrinter>
#include <QTimer>

namespace tw {

void ScriptedPrintPanels::runPrintPanel(QWidget*, const std::shared_ptr<QPrinter>& printer,
                                        std::function<void(bool)> done)
{
    asked << QStringLiteral("print");
    answer(m_print, printer, std::move(done));
}

void ScriptedPrintPanels::runPageLayout(QWidget*, const std::shared_ptr<QPrinter>& printer,
                                        std::function<void(bool)> done)
{
    asked << QStringLiteral("pageLayout");
    answer(m_pageLayout, printer, std::move(done));
}

void ScriptedPrintPanels::answer(QQueue<Script>& queue, const std::shared_ptr<QPrinter>& printer,
                                 std::function<void(bool)> done)
{
    Script script;
    if (queue.isEmpty())
        ++unscripted;
    else
        script = queue.dequeue();
    // A cancelled panel leaves the printer as it was, as the real ones do.
    if (script.accept && script.interact)
        script.interact(*printer);
    // The printer is already changed by now; only `done` waits for the event loop. The lambda
    // holds copies and needs nothing of this object.
    QTimer::singleShot(0, [done, accept = script.accept] { done(accept); });
}

} // namespace tw
