#include "indent/twocamlindenter.h"

#include "indent/ocamlindenter_p.h"

#include <QThread>
#include <atomic>

namespace {

// The grammar nests one rule call inside another for every level of the
// text's structure, and a file of definitions without ";;" nests once per
// definition. The run therefore gets a stack of its own, large enough for
// the depth budget; untouched pages of it cost nothing.
constexpr uint kIndentStackBytes = 256u * 1024u * 1024u;

class IndentRun : public QThread {
public:
    IndentRun(TWOCamlIndenter& indenter, const QString& text) : m_indenter(indenter), m_text(text) {}
    std::optional<QString> output;

protected:
    void run() override { output = m_indenter.run(m_text); }

private:
    TWOCamlIndenter& m_indenter;
    const QString& m_text;
};

std::atomic<bool> g_running{false};

} // namespace

std::optional<QString> doOCamlIndent(const QString& text, int tabVal, bool indentAfterIn,
                                     bool indentFilter)
{
    if (text.isEmpty())
        return QStringLiteral("");
    // The lexers share the scan state, so one run must end before the next.
    if (g_running.exchange(true))
        return std::nullopt;
    struct Release {
        ~Release() { g_running = false; }
    } release;
    TWOCamlIndenter indenter(tabVal, indentAfterIn, indentFilter);
    IndentRun run(indenter, text);
    run.setStackSize(kIndentStackBytes);
    run.start();
    run.wait();
    return run.output;
}
