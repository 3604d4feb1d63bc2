#pragma once
// The printout of a document's input pane: the pane's text in its font, tab
// stops and syntax colours, wrapped at the width of the page's printable
// area (a long line is never split sideways onto further pages), set at the
// top left of each page, with the page number the pane draws centred in the
// bottom margin of every page. The transcript is never part of it.

#include <QString>

class QPrinter;
class TWInputView;

namespace sourceprinting {

// The margins a document's page layout starts with, in points.
constexpr double kDefaultMarginPoints = 54;

// Prints the pages the printer's range asks for (all by default). False,
// with the reason in `error`, when the printer or the file cannot take the
// document.
bool printPane(const TWInputView& pane, QPrinter& printer, QString* error);

} // namespace sourceprinting
