// Indents a large OCaml text built from repeated definitions and prints lines
// per second and the peak memory of the run, for the text and for the text
// doubled (growth should stay near linear), each next to Debian's ocp-indent
// on the same text as the yardstick, when it is installed.

#include "indent/twocamlindenter.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>
#include <algorithm>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// One block of ordinary code: definitions without ";;", matches, loops,
// records, lists, nested lets and sequences.
QString block(int i)
{
    return QStringLiteral(
               "(* block %1 *)\n"
               "type point%1 = { x : int; y : int; mutable tag : string }\n"
               "let rec length%1 = function\n"
               "  | [] -> 0\n"
               "  | _ :: rest -> 1 + length%1 rest\n"
               "let move%1 p dx dy = { p with x = p.x + dx; y = p.y + dy }\n"
               "let describe%1 v =\n"
               "  match v with\n"
               "  | Some (a, b) when a > b -> Printf.sprintf \"%d > %d\" a b\n"
               "  | Some (a, _) -> string_of_int a\n"
               "  | None -> \"none\"\n"
               "let sum%1 a =\n"
               "  let total = ref 0 in\n"
               "  for i = 0 to Array.length a - 1 do\n"
               "    total := !total + a.(i)\n"
               "  done;\n"
               "  while !total > 100 do\n"
               "    total := !total / 2\n"
               "  done;\n"
               "  if !total = 0 then print_endline \"empty\" else print_int !total;\n"
               "  !total\n"
               "let () =\n"
               "  let p = { x = 1; y = 2; tag = \"p\" } in\n"
               "  let q = move%1 p 3 4 in\n"
               "  q.tag <- \"q\";\n"
               "  List.iter (fun n -> print_int n; print_newline ()) [ 1; 2; 3 ];\n"
               "  ignore (describe%1 (Some (q.x, q.y)), sum%1 [| 1; 2; 3 |], length%1 [ p; q ])\n")
        .arg(i);
}

QString text(int blocks)
{
    QString t;
    for (int i = 0; i < blocks; ++i)
        t += block(i);
    return t;
}

// The best of three runs, in seconds; -1 when the text is not accepted.
double measure(const QString& source)
{
    double best = -1;
    for (int run = 0; run < 3; ++run) {
        QElapsedTimer timer;
        timer.start();
        const std::optional<QString> out = doOCamlIndent(source, 2, true, true);
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        if (!out) {
            std::printf("the benchmark text was not accepted\n");
            return -1;
        }
        if (best < 0 || seconds < best)
            best = seconds;
    }
    return best;
}

struct ChildRun {
    double seconds = -1;
    long peakKb = -1;
};

// Runs `program args...` with its output thrown away: the best time and
// the peak resident memory of three runs.
ChildRun runChild(const QString& program, const QStringList& args)
{
    ChildRun best;
    const QByteArray prog = program.toLocal8Bit();
    std::vector<QByteArray> words{prog};
    for (const QString& a : args)
        words.push_back(a.toLocal8Bit());
    for (int run = 0; run < 3; ++run) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        std::vector<char*> argv;
        for (QByteArray& w : words)
            argv.push_back(w.data());
        argv.push_back(nullptr);
        QElapsedTimer timer;
        timer.start();
        pid_t pid = 0;
        const int rc = posix_spawn(&pid, prog.constData(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (rc != 0)
            return {};
        int status = 0;
        rusage usage{};
        if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
            return {};
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        if (best.seconds < 0 || seconds < best.seconds)
            best.seconds = seconds;
        best.peakKb = std::max(best.peakKb, long(usage.ru_maxrss));
    }
    return best;
}

bool writeFile(const QString& path, const QString& content)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(content.toUtf8()) >= 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // As a child: write the text of N blocks to a file ("write N FILE"),
    // indent it once ("indent N") or only build it ("build N"), so that the
    // difference of the last two peaks is the memory of the indentation.
    if (argc >= 3) {
        const QString source = text(std::atoi(argv[2]));
        const QByteArrayView mode(argv[1]);
        if (mode == "write")
            return argc == 4 && writeFile(QString::fromLocal8Bit(argv[3]), source) ? 0 : 1;
        if (mode == "indent")
            return doOCamlIndent(source, 2, true, true) ? 0 : 1;
        return source.isEmpty() ? 1 : 0;
    }
    // Every child is started while this process is still small: a child's
    // peak counts the memory it shared with this process before its exec.
    const QString self = QCoreApplication::applicationFilePath();
    const QString ocpIndent = QStandardPaths::findExecutable(QStringLiteral("ocp-indent"));
    if (ocpIndent.isEmpty())
        std::printf("ocp-indent is not installed: no yardstick\n");
    QTemporaryDir dir;
    ChildRun ocpBase;
    const QString empty = dir.filePath(QStringLiteral("empty.ml"));
    if (!ocpIndent.isEmpty() && writeFile(empty, QString()))
        ocpBase = runChild(ocpIndent, {empty});
    const int sizes[] = {250, 500, 1000, 2000};
    struct Figures {
        long ourPeak = -1;
        long ourTotal = -1;
        ChildRun ocp;
    } figures[4];
    for (int i = 0; i < 4; ++i) {
        const QString n = QString::number(sizes[i]);
        const ChildRun built = runChild(self, {QStringLiteral("build"), n});
        const ChildRun indented = runChild(self, {QStringLiteral("indent"), n});
        if (built.peakKb >= 0 && indented.peakKb >= 0) {
            figures[i].ourPeak = indented.peakKb - built.peakKb;
            figures[i].ourTotal = indented.peakKb;
        }
        const QString file = dir.filePath(QStringLiteral("bench%1.ml").arg(n));
        if (!ocpIndent.isEmpty() && runChild(self, {QStringLiteral("write"), n, file}).seconds >= 0)
            figures[i].ocp = runChild(ocpIndent, {file});
    }

    double previous = 0;
    for (int i = 0; i < 4; ++i) {
        const QString source = text(sizes[i]);
        const int lines = int(source.count(u'\n')) + 1;
        const double s = measure(source);
        if (s < 0)
            return 1;
        const long peak = figures[i].ourPeak;
        std::printf("%7d lines: %8.3f s  %10.0f lines/s  peak %7ld KB (%5.0f bytes/line; process "
                    "%ld KB)",
                    lines, s, lines / s, peak, peak * 1024.0 / lines, figures[i].ourTotal);
        if (previous > 0)
            std::printf("  (x%.2f for twice the text)", s / previous);
        std::printf("\n");
        previous = s;
        const ChildRun& ocp = figures[i].ocp;
        if (ocpIndent.isEmpty() || ocpBase.peakKb < 0)
            continue;
        if (ocp.seconds < 0) {
            std::printf("               ocp-indent failed on the text\n");
            continue;
        }
        const long ocpPeak = ocp.peakKb - ocpBase.peakKb;
        std::printf("   ocp-indent: %8.3f s  %10.0f lines/s  peak %7ld KB (%5.0f bytes/line; process "
                    "%ld KB)\n               -> our speed x%.2f, our memory x%.2f of ocp-indent's\n",
                    ocp.seconds, lines / ocp.seconds, ocpPeak, ocpPeak * 1024.0 / lines, ocp.peakKb,
                    ocp.seconds / s, double(peak) / double(std::max(1L, ocpPeak)));
    }
    return 0;
}
