// The RTF reader, by a table of snippets and the document each one gives, written compactly:
// blocks as "L:", "C:", "R:", "J:" (alignment) followed by their runs, each run's text with its
// formatting in braces when it differs from plain 12-point black text.
#include "reference/RtfReader.h"

#include <gtest/gtest.h>

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextImageFormat>
#include <QTextLayout>
#include <QTextTable>

namespace {

// Builds one run's notation: the fragment text, with each line separator shown as "<br>", then a
// braced, comma-joined list of marks for each property that differs from plain 12-point black text
// with no font family. A plain run gives the bare text, and a bold "b" reads "b{b}".
QString describeRun(const QTextFragment &fragment)
{
    const QTextCharFormat f = fragment.charFormat();
    QStringList marks;
    // The weight is compared with >=, so any weight from Bold upward counts as "b", not only Bold
    // itself.
    if (f.fontWeight() >= QFont::Bold)
        marks << QStringLiteral("b");
    if (f.fontItalic())
        marks << QStringLiteral("i");
    if (f.fontUnderline())
        marks << QStringLiteral("u");
    if (f.fontStrikeOut())
        marks << QStringLiteral("s");
    if (f.verticalAlignment() == QTextCharFormat::AlignSuperScript)
        marks << QStringLiteral("sup");
    if (f.verticalAlignment() == QTextCharFormat::AlignSubScript)
        marks << QStringLiteral("sub");
    // A mark appears only when a background brush is set. It is written as "bg" plus the colour's
    // #rrggbb name, so a yellow highlight from colour table entry 1 reads "bg#ffff00".
    if (f.background().style() != Qt::NoBrush)
        marks << QStringLiteral("bg") + f.background().color().name();
    // A format that holds no size reports 0 here and would get a "0pt" mark. Plain runs that show
    // no mark therefore depend on the reader setting 12 points. A size of 16.0 prints as "16pt".
    if (f.fontPointSize() != 12)
        marks << QStringLiteral("%1pt").arg(f.fontPointSize());
    // An unset foreground brush has the default brush colour black, so a run whose colour was
    // never set adds no mark.
    const QColor colour = f.foreground().color();
    if (colour != Qt::black)
        marks << colour.name();
    // Families are joined with commas, and an empty list adds nothing. A run in the second font of
    // the font-table snippet therefore shows "Times New Roman".
    if (!f.fontFamilies().toStringList().isEmpty())
        marks << f.fontFamilies().toStringList().join(QLatin1Char(','));
    QString text = fragment.text();
    text.replace(QChar::LineSeparator, QStringLiteral("<br>"));
    // Marks follow the text in the order they were tested. A bold italic 20-point "x" gives
    // "x{b,i,20pt}".
    return marks.isEmpty() ? text : text + QStringLiteral("{") + marks.join(QLatin1Char(',')) + QStringLiteral("}");
}

// Walks every block of the document in order. Each block is written as an alignment letter, an
// optional bracketed list of non-zero margins, a colon and its runs joined by "|". Blocks are
// joined by " / ", for example "C:Mitte / L:Links".
QString describe(const QTextDocument &document)
{
    QStringList blocks;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const Qt::Alignment a = block.blockFormat().alignment();
        // Alignment is tested bit by bit: HCenter first, then Right, then Justify. Anything else,
        // including an explicit left alignment or none at all, reads as "L".
        QString line = (a & Qt::AlignHCenter) ? QStringLiteral("C:")
                       : (a & Qt::AlignRight) ? QStringLiteral("R:")
                       : (a & Qt::AlignJustify) ? QStringLiteral("J:")
                                                : QStringLiteral("L:");
        // Indents and spacing in pixels, where a paragraph has them.
        const QTextBlockFormat b = block.blockFormat();
        QStringList spacing;
        // Margins are listed in the fixed order li, ri, fi, sb, sa, each only when non-zero, in
        // its shortest number form. A 720-twip left indent that the reader turned into 48 pixels
        // shows as "li48".
        for (const auto &[name, value] : {std::pair{"li", b.leftMargin()}, std::pair{"ri", b.rightMargin()},
                                          std::pair{"fi", b.textIndent()}, std::pair{"sb", b.topMargin()},
                                          std::pair{"sa", b.bottomMargin()}})
            if (value != 0)
                spacing << QString::fromLatin1(name) + QString::number(value);
        // Inserting at index 1 puts the bracket between the letter and the colon, so "L:" becomes
        // "L[li48,fi-24]:".
        if (!spacing.isEmpty())
            line.insert(1, QStringLiteral("[") + spacing.join(QLatin1Char(',')) + QStringLiteral("]"));
        QStringList runs;
        // Only this block's fragments are visited. An empty paragraph has none and gives just its
        // prefix, as in the middle "L:" of "L:a / L: / L:b".
        for (auto it = block.begin(); !it.atEnd(); ++it)
            runs << describeRun(it.fragment());
        blocks << line + runs.join(QLatin1Char('|'));
    }
    return blocks.join(QStringLiteral(" / "));
}

// Parses the RTF into a fresh local document and returns its notation. Each call starts empty, so
// no snippet's format can leak into the next.
QString read(const QByteArray &rtfSource)
{
    QTextDocument document;
    rtf::ReadRtf(rtfSource, &document);
    return describe(document);
}

// One table row: a label printed when the row fails, the RTF bytes, and the expected notation.
struct Snippet
{
    const char *What;
    QByteArray Rtf;
    QString Expected;
};

TEST(RtfReaderTest, Snippets)
{
    const Snippet snippets[] = {
        {"plain text", R"({\rtf1\ansi\deff0 Hallo Welt})", QStringLiteral("L:Hallo Welt")},
        {"bold, italic, underline toggles and groups",
         R"({\rtf1 a\b b\b0 c{\i d}\ul e\ulnone f})", QStringLiteral("L:a|b{b}|c|d{i}|e{u}|f")},
        {"font table, colour table, size",
         R"({\rtf1{\fonttbl{\f0\fswiss\fcharset0 Arial;}{\f1\froman Times New Roman;}})"
         R"({\colortbl ;\red255\green0\blue0;\red0\green0\blue128;}\f1\fs32\cf1 rot\cf2\f0\fs20  blau})",
         QStringLiteral("L:rot{16pt,#ff0000,Times New Roman}| blau{10pt,#000080,Arial}")},
        {"paragraphs keep their alignment, \\pard resets it",
         R"({\rtf1\qc Mitte\par\pard Links\par\qr Rechts\par\qj Block})",
         QStringLiteral("C:Mitte / L:Links / R:Rechts / J:Block")},
        {"tab and line break", R"({\rtf1 a\tab b\line c})", QStringLiteral("L:a\tb<br>c")},
        {"code-page escapes are Windows-1252", R"({\rtf1 \'e4\'f6\'80 \'DF})", QStringLiteral("L:äö€ ß")},
        {"\\u with its stand-in skipped, \\uc and negative numbers",
         R"({\rtf1 Gr\u252\'fc\u223?e \uc2\u8364\'80\'80 x\uc0\u-3913 y})",
         QStringLiteral("L:Grüße € x\uF0B7y")},
        {"escaped characters and symbols", R"({\rtf1 \{a\}\\ b\~c\_d})", QStringLiteral("L:{a}\\ b\u00A0c\u2011d")},
        {"unknown words and ignorable destinations never show",
         R"({\rtf1{\*\generator Riched20 10.0;}{\*\unbekannt geheim {\x verschachtelt}}\foo12 sichtbar\bar)"
         R"({\stylesheet{\s0 Normal;}}{\info{\title Titel}}\viewkind4 !})",
         QStringLiteral("L:sichtbar!")},
        {"binary data of a skipped group is skipped by its length",
         "{\\rtf1 a{\\*\\blob\\bin4 }{x}}b}", QStringLiteral("L:ab")},
        {"\\plain resets the character format", R"({\rtf1\b\i\fs40 x\plain y})", QStringLiteral("L:x{b,i,20pt}|y")},
        {"text that is no RTF stays plain", "Kein {RTF} \\b hier", QStringLiteral("L:Kein {RTF} \\b hier")},
        {"unclosed groups keep what was read", R"({\rtf1 {\b fett)", QStringLiteral("L:fett{b}")},
        {"oversized numbers and a lone backslash", "{\\rtf1\\fs99999999999999 a\\u99999999999?b\\", QStringLiteral("L:ab{1638pt}")},
        {"strike, super- and subscript, highlight",
         R"({\rtf1{\colortbl;\red255\green255\blue0;}a\strike b\strike0 x\super 2\nosupersub H\sub 2\sub0 O {\highlight1 gelb}\plain\strike\super z\plain !})",
         QStringLiteral("L:a|b{s}|x|2{sup}|H|2{sub}|O |gelb{bg#ffff00}|z{s,sup}|!")},
        {"indents and spacing in twips become pixels; \\pard resets them; the last \\par adds no line",
         R"({\rtf1\li720\ri300\fi-360\sb150\sa300 Eins\par Zwei\par\pard Drei\par})",
         QStringLiteral("L[li48,ri20,fi-24,sb10,sa20]:Eins / L[li48,ri20,fi-24,sb10,sa20]:Zwei / L:Drei")},
        {"empty paragraphs stay", R"({\rtf1 a\par\par b\par})", QStringLiteral("L:a / L: / L:b")},
        {"a bullet of a Symbol-font list text, its old list definition skipped",
         R"({\rtf1{\fonttbl{\f0 Arial;}{\f1\fnil\fcharset2 Symbol;}}{\pntext\f1\'B7\tab}{\*\pn\pnlvlblt\pnf1{\pntxtb\'B7}}\fi-360\li720\f0 Punkt\par})",
         QStringLiteral("L[li48,fi-24]:\u2022\t|Punkt{Arial}")},
    };
    // Each snippet is checked with EXPECT rather than ASSERT, so a failing snippet still lets the
    // others run, and its label names it in the failure output.
    for (const Snippet &snippet : snippets)
        EXPECT_EQ(read(snippet.Rtf).toStdString(), snippet.Expected.toStdString()) << snippet.What;
}

TEST(RtfReaderTest, PngPictureTakesItsGoalSize)
{
    // A 4 by 3 red picture saved as PNG; its hex dump is put into each wrapper in place of "%1".
    QImage picture(4, 3, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");

    // The first wrapper is a plain \pict with source and goal sizes. The second is a \shppict
    // followed by a \nonshppict alternative. In both, the goal of 600 by 450 twips must give 40 by
    // 30 pixels, whatever the 4 by 3 source size.
    for (const QByteArray &wrapper : {QByteArray("{\\pict\\pngblip\\picw4\\pich3\\picwgoal600\\pichgoal450 %1}"),
                                      QByteArray("{\\*\\shppict{\\pict\\pngblip\\picwgoal600\\pichgoal450 %1}}"
                                                 "{\\nonshppict{\\pict\\wmetafile8 0102}}")}) {
        QByteArray source = "{\\rtf1 vor" + wrapper + "nach}";
        source.replace("%1", png.toHex());
        QTextDocument document;
        rtf::ReadRtf(source, &document);
        // QTextDocument holds an inline image as one object replacement character. A single U+FFFC
        // between "vor" and "nach" therefore also shows that the metafile alternative added
        // nothing.
        EXPECT_EQ(document.toPlainText(), QStringLiteral("vor\uFFFCnach")) << wrapper.constData();
        // The block's first fragment is "vor"; stepping the fragment iterator once reaches the
        // image.
        const QTextFragment image = (++document.begin().begin()).fragment();
        ASSERT_TRUE(image.charFormat().isImageFormat());
        const QTextImageFormat format = image.charFormat().toImageFormat();
        EXPECT_EQ(format.width(), 40);
        EXPECT_EQ(format.height(), 30);
        // The picture is stored as a document resource under the format's name. A pure red first
        // pixel shows that the PNG data itself was decoded and not only sized.
        const QImage stored = document.resource(QTextDocument::ImageResource, QUrl(format.name())).value<QImage>();
        EXPECT_EQ(stored.pixel(0, 0), qRgb(255, 0, 0));
    }
}

// Looks only at the root frame's direct child frames and returns the first that is a table, or
// null. A table nested inside another frame is not found.
QTextTable *firstTable(QTextDocument &document)
{
    for (QTextFrame *frame : document.rootFrame()->childFrames())
        if (auto *table = qobject_cast<QTextTable *>(frame))
            return table;
    return nullptr;
}

// The table's cells as "a|b / c|d".
QString cellTexts(QTextTable *table)
{
    QStringList rows;
    for (int r = 0; r < table->rows(); ++r) {
        QStringList cells;
        // Every column of each row is visited. A row with fewer cells than the table has columns
        // therefore gives empty texts, as in the trailing "|" of "Name|Punkte|".
        for (int c = 0; c < table->columns(); ++c) {
            // Selecting from a cell's first to its last position takes all its paragraphs.
            // selectedText gives their breaks as U+2029, which is shown as "/", so "18\par von 20"
            // reads "18/von 20".
            QTextCursor cursor = table->cellAt(r, c).firstCursorPosition();
            cursor.setPosition(table->cellAt(r, c).lastPosition(), QTextCursor::KeepAnchor);
            cells << cursor.selectedText().replace(QChar::ParagraphSeparator, QLatin1Char('/'));
        }
        rows << cells.join(QLatin1Char('|'));
    }
    return rows.join(QStringLiteral(" / "));
}

// Where a text begins on the laid-out page.
QPointF textPosition(QTextDocument &document, const QString &text)
{
    // Uses the first match only. When the text is absent, (-1, -1) is returned and the comparisons
    // that follow carry on with that point.
    const QTextCursor found = document.find(text);
    if (found.isNull())
        return {-1, -1};
    const QTextBlock block = found.block();
    // Asking for the block's rectangle lays the document out; the block's layout is read only
    // after this call.
    const QRectF blockRect = document.documentLayout()->blockBoundingRect(block); // lays it out
    // The match offset inside the block, counted from the block's first character.
    const int inBlock = found.selectionStart() - block.position();
    const QTextLine line = block.layout()->lineForTextPosition(inBlock);
    // x is the block's left edge plus the cursor's x within its line; y is the block's top plus
    // the line's top.
    return {blockRect.x() + line.cursorToX(inBlock), blockRect.y() + line.y()};
}

// A table as a word processor writes it: a row definition with cell borders and widths, cells
// ended by \cell and rows by \row, a row with more cells than the first, text after the table.
TEST(RtfReaderTest, TablesHaveRowsOfCellsSideBySide)
{
    // Edges are given as \cellx right edges in twips: 1500 and 3000 in the first row, then 4500
    // added in the second. \clcbpat1 takes colour table entry 1, the grey (200, 200, 200).
    const QByteArray source = R"({\rtf1\ansi{\colortbl;\red200\green200\blue200;}Vorher\par
\trowd\trgaph108\trleft-108\clbrdrt\brdrs\brdrw30\clbrdrl\brdrs\clbrdrb\brdrs\clbrdrr\brdrs\clcbpat1\cellx1500
\clbrdrt\brdrs\clbrdrl\brdrnone\clbrdrb\brdrs\cellx3000
\pard\intbl Name\cell\qr Punkte\cell\row
\trowd\trgaph108\trleft-108\cellx1500\cellx3000\cellx4500
\pard\intbl Anna\cell 18\par von 20\cell gut\cell\row
\pard Ende\par})";
    QTextDocument document;
    rtf::ReadRtf(source, &document);
    QTextTable *table = firstTable(document);
    ASSERT_TRUE(table);
    // The first row's missing third cell reads empty, and the \par inside "18 von 20" makes two
    // paragraphs in one cell.
    EXPECT_EQ(cellTexts(table), QStringLiteral("Name|Punkte| / Anna|18/von 20|gut"));
    EXPECT_EQ(document.toPlainText().left(7), QStringLiteral("Vorher\n"));
    EXPECT_TRUE(document.toPlainText().endsWith(QStringLiteral("\nEnde"))) << qPrintable(document.toPlainText());

    // The first column runs from the row's left edge at -108 twips to 1500, that is 1608 twips or
    // 107.2 pixels. The others are 1500 twips apart, which is 100 pixels.
    const QList<QTextLength> widths = table->format().columnWidthConstraints();
    ASSERT_EQ(widths.size(), 3);
    EXPECT_DOUBLE_EQ(widths[0].rawValue(), 1608 / 15.0); // from the row's left edge at -108 twips
    EXPECT_DOUBLE_EQ(widths[1].rawValue(), 100);
    EXPECT_DOUBLE_EQ(widths[2].rawValue(), 100);
    const QTextTableCellFormat first = table->cellAt(0, 0).format().toTableCellFormat();
    // \brdrw30 is 30 twips, so a 2-pixel top border. A \brdrs without a width is expected as 1
    // pixel, and \brdrnone as 0.
    EXPECT_EQ(first.topBorder(), 2);
    EXPECT_EQ(first.leftBorder(), 1);
    EXPECT_EQ(first.background().color(), QColor(200, 200, 200));
    const QTextTableCellFormat second = table->cellAt(0, 1).format().toTableCellFormat();
    EXPECT_EQ(second.leftBorder(), 0);
    EXPECT_EQ(second.bottomBorder(), 1);
    // The second row's definition names no borders, so borders of the first row's cells do not
    // carry over to it.
    EXPECT_EQ(table->cellAt(1, 0).format().toTableCellFormat().topBorder(), 0);

    // Laid out, the cells of a row stand side by side at their columns, the rows one below the other.
    document.setDocumentMargin(0);
    // With no margin and a fixed 400-pixel width, the positions below depend only on the table's
    // own widths.
    document.setTextWidth(400);
    const QPointF name = textPosition(document, QStringLiteral("Name"));
    const QPointF anna = textPosition(document, QStringLiteral("Anna"));
    const QPointF points = textPosition(document, QStringLiteral("18"));
    const QPointF good = textPosition(document, QStringLiteral("gut"));
    // (Collapsed borders of different widths above shift a cell's text by half a pixel.)
    EXPECT_NEAR(points.y(), anna.y(), 1);
    EXPECT_NEAR(good.y(), anna.y(), 1);
    // More than 10 pixels between the rows' tops shows they stack instead of sharing a line.
    EXPECT_GT(anna.y(), name.y() + 10);
    // Horizontal steps between a row's cells match the column widths above: 107.2 pixels from the
    // first to the second, then 100.
    EXPECT_NEAR(points.x() - anna.x(), 107.2, 1);
    EXPECT_NEAR(good.x() - points.x(), 100, 1);
    // Text after \row must be laid out below the table, not beside or inside it.
    EXPECT_GT(textPosition(document, QStringLiteral("Ende")).y(), points.y());
}

// Documents written by a converter from markup to RTF: paragraphs in groups with spacing,
// bulleted lines with a hanging indent and a tab stop, a table with bottom borders, inline styles.
TEST(RtfReaderTest, ConverterOutputKeepsItsLayout)
{
    // The converter's output is read from the test data folder. ASSERT stops the test at once if
    // the file cannot be opened.
    QFile file(QStringLiteral(KIV_TEST_DATA "/pandoc-ergebnis.rtf"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QTextDocument document;
    // The margin is cleared before reading, and the width is set after it, so the x positions
    // below count from the page's left edge.
    document.setDocumentMargin(0);
    rtf::ReadRtf(file.readAll(), &document);
    document.setTextWidth(600);

    QTextTable *table = firstTable(document);
    ASSERT_TRUE(table);
    // A table of three rows by two columns, and only the header row has a bottom border.
    EXPECT_EQ(cellTexts(table), QStringLiteral("Name|Punkte / Anna|18 / Ben|12"));
    EXPECT_EQ(table->cellAt(0, 0).format().toTableCellFormat().bottomBorder(), 1);
    EXPECT_EQ(table->cellAt(1, 0).format().toTableCellFormat().bottomBorder(), 0);
    // Alignment is masked with AlignRight, since the stored value may hold further flags.
    EXPECT_EQ(table->cellAt(1, 1).firstCursorPosition().blockFormat().alignment() & Qt::AlignRight, Qt::AlignRight);
    EXPECT_NEAR(textPosition(document, QStringLiteral("Punkte")).y(), textPosition(document, QStringLiteral("Name")).y(), 0.5);

    const QString text = document.toPlainText();
    // The bullet item comes out as U+2022 and a tab before its text, in a paragraph of its own
    // after the opening one.
    EXPECT_TRUE(text.startsWith(QStringLiteral("Ergebnis für Anna: alt neu, x2 und H2O.\n\u2022\tErster Punkt\n"))) << qPrintable(text);
    EXPECT_TRUE(text.contains(QStringLiteral("Eingerückter Absatz.\nEnde"))) << qPrintable(text);
    const QTextCharFormat struck = document.find(QStringLiteral("alt")).charFormat();
    EXPECT_TRUE(struck.fontStrikeOut());

    // The bullet stands at the margin and its text at the indent of 360 twips, not a wide tab
    // further; a wrapped line starts at the indent too.
    EXPECT_NEAR(textPosition(document, QStringLiteral("Erster")).x(), 24, 0.5);
    EXPECT_NEAR(textPosition(document, QStringLiteral("Zweiter")).x(), 24, 0.5);
    EXPECT_NEAR(textPosition(document, QStringLiteral("Eingerückter")).x(), 48, 0.5);
    // \sa180: 12 pixels below a paragraph.
    const QTextBlock first = document.begin();
    EXPECT_EQ(first.blockFormat().bottomMargin(), 12);
}

} // namespace
