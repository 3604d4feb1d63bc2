// Indents a large OCaml text built from repeated definitions and prints lines
// per second, for the text and for the text doubled, so that growth can be
// seen to stay near linear.

#include "indent/twocamlindenter.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>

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
double measure(const QString& source, int* lines)
{
    *lines = int(source.count(u'\n')) + 1;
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

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    double previous = 0;
    for (int blocks : {250, 500, 1000, 2000}) {
        int lines = 0;
        const double s = measure(text(blocks), &lines);
        if (s < 0)
            return 1;
        std::printf("%7d lines: %8.3f s  %10.0f lines/s", lines, s, lines / s);
        if (previous > 0)
            std::printf("  (x%.2f for twice the text)", s / previous);
        std::printf("\n");
        previous = s;
    }
    return 0;
}
