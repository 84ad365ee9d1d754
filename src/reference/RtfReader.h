#pragma once
// Reads the rich text that documents hold (RTF) into a QTextDocument: fonts, colours, bold,
// italic, underline, strike-through, super- and subscript, highlight, sizes, paragraphs with
// their alignment, indents, spacing and tab stops, bulleted lines, tables (cells side by side
// with their widths and borders), \uN and \'hh characters and PNG or JPEG pictures. Control
// words it does not know are skipped, and so are groups marked "\*" that it cannot use, as RTF
// readers must; they never show as text.
#include <QByteArray>

class QTextDocument;

namespace rtf {

// Replaces the document's content. Text that is no RTF (no "{\rtf" at the start) is read as
// plain text; damaged RTF gives whatever could be read before the damage, never an error.
void ReadRtf(const QByteArray &source, QTextDocument *document);

} // namespace rtf
