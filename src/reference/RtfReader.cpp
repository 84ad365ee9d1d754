#include "reference/RtfReader.h"

#include "vcl/Windows1252.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QStringList>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextImageFormat>
#include <QTextTable>
#include <QUrl>

namespace rtf {

namespace {

enum class Destination { Text, Skip, FontTable, ColorTable, Picture };

// Paragraph properties, in twips as the source gives them; \pard resets them.
struct ParagraphState
{
    Qt::Alignment Align = Qt::AlignLeft;
    int LeftTwips = 0;
    int RightTwips = 0;
    int FirstTwips = 0; // negative: a hanging first line
    int BeforeTwips = 0;
    int AfterTwips = 0;
    QList<int> TabTwips;
    bool InTable = false;
};

struct GroupState
{
    Destination Dest = Destination::Text;
    int Font = -1;
    int HalfPoints = 24;
    int Color = 0;
    int Highlight = 0;
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    bool Strike = false;
    QTextCharFormat::VerticalAlignment Script = QTextCharFormat::AlignNormal;
    ParagraphState Para;
    int SkipAfterUnicode = 1; // \ucN: characters that stand in for each \uN
};

// One cell of a row definition: its right edge and the sides with a border.
struct CellDefinition
{
    int RightTwips = 0;
    int BorderTwips[4] = {0, 0, 0, 0}; // top, left, bottom, right; 0: no border
    int Shading = 0;                   // colour table index of the background, 0: none
};

enum BorderSide { BorderTop, BorderLeft, BorderBottom, BorderRight, BorderNone };

struct Token
{
    enum Kind { End, GroupStart, GroupEnd, Word, Symbol, Hex, Text } TokenKind = End;
    QByteArray Name;     // control word, or the symbol character
    bool HasParam = false;
    int Param = 0;
    QByteArray Bytes;    // text bytes; for Hex the byte
};

class Reader
{
public:
    Reader(const QByteArray &source, QTextDocument *document)
        : FSource(source), FDocument(document), FCursor(document)
    {
    }

    void Run();

private:
    Token NextToken();
    void HandleWord(const Token &token);
    void HandleText(const QByteArray &bytes);
    void AppendText(const QString &text);
    void NewParagraph();
    void ApplyCharFormat();
    void ApplyBlockFormat();
    void FinishGroup(const GroupState &closed);
    void FinishPicture();
    bool HandleTableWord(const QByteArray &w, int p, bool hasParam);
    bool HandleParagraphWord(const QByteArray &w, int p, bool hasParam);
    // Where content goes next: into the table cell, after the table, or into a paragraph
    // that an earlier \par only announced.
    void PrepareForContent();
    void EnterTable();
    void LeaveTable();
    void NextCell();
    void EnsureColumn();
    void StartPendingRow();
    void FormatRowCells(int row);
    void SetColumnWidths();
    QString SymbolFontText(const QByteArray &bytes) const;

    GroupState &State() { return FStack.last(); }

    const QByteArray FSource;
    qsizetype FPos = 0;
    QTextDocument *FDocument;
    QTextCursor FCursor;
    QList<GroupState> FStack;
    int FPendingSkip = 0;    // characters still to skip after a \uN
    int FExtraDepth = 0;     // groups opened beyond MaxDepth
    static constexpr qsizetype MaxDepth = 256;

    QList<QString> FFonts;   // by font number
    QList<int> FFontNumbers;
    QString FFontName;       // the font table entry being read
    int FFontNumber = 0;
    QList<QColor> FColors;   // index 0 is the automatic colour
    int FRed = 0, FGreen = 0, FBlue = 0;
    bool FColorSet = false;

    QByteArray FPictureHex;
    QByteArray FPictureBinary;
    int FPictureWidthTwips = 0;
    int FPictureHeightTwips = 0;
    bool FPictureUsable = false;
    int FPictureCount = 0;

    // A \par ends its paragraph, but the next one begins only when content follows: a cell's
    // or the document's last \par adds no empty line.
    bool FParagraphPending = false;

    QList<CellDefinition> FRowCells;  // the row definition since the last \trowd
    CellDefinition FCellBeingDefined;
    BorderSide FBorderSide = BorderNone;
    int FRowGapTwips = 0;
    int FRowLeftTwips = 0;
    QTextTable *FTable = nullptr;
    QList<int> FColumnTwips; // widths of the table's columns
    int FRow = 0;
    int FColumn = 0;
    bool FRowEnded = false;   // \row seen; the next row is added when content for it comes
    static constexpr int MaxColumns = 63;   // as many cells as a row of RTF may define
    // Adding rows to a large table costs more with each; a certificate's table stays far below
    // this, and later rows of a bigger one share its last row.
    static constexpr int MaxCells = 4096;
};

bool isLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

Token Reader::NextToken()
{
    Token token;
    const qsizetype size = FSource.size();
    while (FPos < size && (FSource[FPos] == '\r' || FSource[FPos] == '\n'))
        ++FPos;
    if (FPos >= size)
        return token;
    const char c = FSource[FPos];
    if (c == '{') {
        ++FPos;
        token.TokenKind = Token::GroupStart;
        return token;
    }
    if (c == '}') {
        ++FPos;
        token.TokenKind = Token::GroupEnd;
        return token;
    }
    if (c != '\\') {
        const qsizetype start = FPos;
        while (FPos < size && FSource[FPos] != '\\' && FSource[FPos] != '{' && FSource[FPos] != '}'
               && FSource[FPos] != '\r' && FSource[FPos] != '\n')
            ++FPos;
        token.TokenKind = Token::Text;
        token.Bytes = FSource.mid(start, FPos - start);
        return token;
    }
    ++FPos; // the backslash
    if (FPos >= size)
        return token;
    const char d = FSource[FPos];
    if (isLetter(d)) {
        const qsizetype start = FPos;
        while (FPos < size && isLetter(FSource[FPos]) && FPos - start < 32)
            ++FPos;
        token.TokenKind = Token::Word;
        token.Name = FSource.mid(start, FPos - start);
        bool negative = false;
        if (FPos < size && FSource[FPos] == '-') {
            negative = true;
            ++FPos;
        }
        qint64 value = 0;
        int digits = 0;
        while (FPos < size && FSource[FPos] >= '0' && FSource[FPos] <= '9') {
            if (digits < 10)
                value = value * 10 + (FSource[FPos] - '0');
            ++digits;
            ++FPos;
        }
        if (digits > 0) {
            token.HasParam = true;
            value = std::min<qint64>(value, std::numeric_limits<int>::max());
            token.Param = int(negative ? -value : value);
        }
        if (FPos < size && FSource[FPos] == ' ')
            ++FPos; // the delimiting blank belongs to the word
        return token;
    }
    ++FPos;
    if (d == '\'') {
        int value = 0;
        for (int i = 0; i < 2; ++i) {
            const int h = FPos < size ? hexValue(FSource[FPos]) : -1;
            if (h < 0)
                break;
            value = value * 16 + h;
            ++FPos;
        }
        token.TokenKind = Token::Hex;
        token.Bytes = QByteArray(1, char(value));
        return token;
    }
    token.TokenKind = Token::Symbol;
    token.Name = QByteArray(1, d);
    return token;
}

void Reader::ApplyCharFormat()
{
    const GroupState &s = State();
    QTextCharFormat format;
    const int fontIndex = FFontNumbers.indexOf(s.Font);
    // Symbol-font text is turned into Unicode characters, which the ordinary fonts show.
    if (fontIndex >= 0 && !FFonts[fontIndex].isEmpty()
        && FFonts[fontIndex].compare(QLatin1StringView("Symbol"), Qt::CaseInsensitive) != 0)
        format.setFontFamilies({FFonts[fontIndex]});
    format.setFontPointSize(std::clamp(s.HalfPoints, 2, 3276) / 2.0);
    format.setFontWeight(s.Bold ? QFont::Bold : QFont::Normal);
    format.setFontItalic(s.Italic);
    format.setFontUnderline(s.Underline);
    format.setFontStrikeOut(s.Strike);
    format.setVerticalAlignment(s.Script);
    if (s.Color > 0 && s.Color < FColors.size() && FColors[s.Color].isValid())
        format.setForeground(FColors[s.Color]);
    else
        format.setForeground(QColor(Qt::black));
    if (s.Highlight > 0 && s.Highlight < FColors.size() && FColors[s.Highlight].isValid())
        format.setBackground(FColors[s.Highlight]);
    FCursor.setCharFormat(format);
}

// Twips (1440 per inch) in the document's pixels (96 per inch), kept to sizes a page can have.
qreal twipsToPixels(int twips)
{
    return std::clamp(twips, -144000, 144000) / 15.0;
}

void Reader::ApplyBlockFormat()
{
    const ParagraphState &para = State().Para;
    QTextBlockFormat format = FCursor.blockFormat();
    format.setAlignment(para.Align);
    format.setLeftMargin(std::max<qreal>(0, twipsToPixels(para.LeftTwips)));
    format.setRightMargin(std::max<qreal>(0, twipsToPixels(para.RightTwips)));
    format.setTextIndent(twipsToPixels(para.FirstTwips));
    format.setTopMargin(std::max<qreal>(0, twipsToPixels(para.BeforeTwips)));
    format.setBottomMargin(std::max<qreal>(0, twipsToPixels(para.AfterTwips)));
    // Tab stops count from the left margin, as in RTF. A hanging first line has a stop at the
    // indent, so a bullet's tab ends where the text lines begin.
    QList<int> stops = para.TabTwips;
    if (para.FirstTwips < 0 && !stops.contains(para.LeftTwips))
        stops.append(para.LeftTwips);
    std::sort(stops.begin(), stops.end());
    QList<QTextOption::Tab> tabs;
    for (int stop : std::as_const(stops))
        if (stop > 0)
            tabs.append(QTextOption::Tab(twipsToPixels(stop), QTextOption::LeftTab));
    format.setTabPositions(tabs);
    FCursor.setBlockFormat(format);
}

void Reader::AppendText(const QString &text)
{
    if (text.isEmpty())
        return;
    PrepareForContent();
    ApplyCharFormat();
    ApplyBlockFormat();
    FCursor.insertText(text);
}

void Reader::NewParagraph()
{
    PrepareForContent();
    ApplyCharFormat(); // an empty paragraph is as high as its font
    ApplyBlockFormat();
    FParagraphPending = true;
}

void Reader::PrepareForContent()
{
    if (State().Para.InTable) {
        if (!FTable)
            EnterTable();
        else if (FRowEnded)
            StartPendingRow();
        EnsureColumn();
    } else if (FTable) {
        LeaveTable();
    }
    if (FParagraphPending) {
        FParagraphPending = false;
        FCursor.insertBlock();
        ApplyBlockFormat();
    }
}

void Reader::EnterTable()
{
    if (FParagraphPending) {
        FParagraphPending = false;
        FCursor.insertBlock();
    }
    const int columns = int(std::clamp<qsizetype>(FRowCells.size(), 1, MaxColumns));
    QTextTableFormat format;
    format.setBorder(0);
    format.setBorderCollapse(true);
    format.setCellSpacing(0);
    format.setCellPadding(std::clamp(twipsToPixels(FRowGapTwips), 0.0, 100.0));
    format.setLeftMargin(std::max<qreal>(0, twipsToPixels(FRowLeftTwips)));
    FTable = FCursor.insertTable(1, columns, format);
    FRow = FColumn = 0;
    FRowEnded = false;
    FColumnTwips.clear();
    SetColumnWidths();
    FormatRowCells(0);
    FCursor = FTable->cellAt(0, 0).firstCursorPosition();
}

void Reader::LeaveTable()
{
    FCursor = FTable->lastCursorPosition();
    FCursor.movePosition(QTextCursor::NextBlock);
    FTable = nullptr;
    FRowEnded = false;
    FParagraphPending = false; // the table's end ends the paragraph
}

// Widths of the columns from the row definitions seen so far; a column keeps the width its
// first definition gave.
void Reader::SetColumnWidths()
{
    int left = FRowLeftTwips;
    for (int i = 0; i < FRowCells.size() && i < FTable->columns(); ++i) {
        const int right = FRowCells[i].RightTwips;
        if (i >= FColumnTwips.size())
            FColumnTwips.append(std::clamp(right - left, 0, 144000));
        left = right;
    }
    QList<QTextLength> widths;
    for (int i = 0; i < FTable->columns(); ++i)
        widths.append(i < FColumnTwips.size() && FColumnTwips[i] > 0
                          ? QTextLength(QTextLength::FixedLength, twipsToPixels(FColumnTwips[i]))
                          : QTextLength());
    QTextTableFormat format = FTable->format();
    format.setColumnWidthConstraints(widths);
    FTable->setFormat(format);
}

void Reader::FormatRowCells(int row)
{
    for (int i = 0; i < FRowCells.size() && i < FTable->columns(); ++i) {
        const CellDefinition &cell = FRowCells[i];
        QTextTableCellFormat format;
        const qreal widths[4] = {twipsToPixels(cell.BorderTwips[0]), twipsToPixels(cell.BorderTwips[1]),
                                 twipsToPixels(cell.BorderTwips[2]), twipsToPixels(cell.BorderTwips[3])};
        // A border that is given is at least one pixel wide, as on the screen it was made for.
        const auto side = [](qreal w) { return w > 0 ? std::max<qreal>(w, 1) : 0; };
        format.setTopBorder(side(widths[0]));
        format.setLeftBorder(side(widths[1]));
        format.setBottomBorder(side(widths[2]));
        format.setRightBorder(side(widths[3]));
        format.setBorderBrush(QColor(Qt::black));
        format.setTopBorderStyle(QTextFrameFormat::BorderStyle_Solid);
        format.setLeftBorderStyle(QTextFrameFormat::BorderStyle_Solid);
        format.setBottomBorderStyle(QTextFrameFormat::BorderStyle_Solid);
        format.setRightBorderStyle(QTextFrameFormat::BorderStyle_Solid);
        if (cell.Shading > 0 && cell.Shading < FColors.size() && FColors[cell.Shading].isValid())
            format.setBackground(FColors[cell.Shading]);
        FTable->cellAt(row, i).setFormat(format);
    }
}

void Reader::StartPendingRow()
{
    FRowEnded = false;
    if ((FRow + 2) * FTable->columns() <= MaxCells) {
        ++FRow;
        FTable->appendRows(1);
    }
    FColumn = 0;
    const int limit = std::min(MaxColumns, MaxCells / FTable->rows());
    if (const int wanted = int(std::min<qsizetype>(FRowCells.size(), limit)); wanted > FTable->columns())
        FTable->appendColumns(wanted - FTable->columns());
    SetColumnWidths();
    FormatRowCells(FRow);
    FCursor = FTable->cellAt(FRow, 0).lastCursorPosition();
}

// The end of a cell: what follows goes into the next one, which a row that has more cells
// than its definition gains when content for it comes.
void Reader::NextCell()
{
    if (!FTable)
        EnterTable();
    else if (FRowEnded)
        StartPendingRow();
    FParagraphPending = false; // the cell's end ends its paragraph
    if (FColumn + 1 < MaxColumns)
        ++FColumn;
    if (FColumn < FTable->columns())
        FCursor = FTable->cellAt(FRow, FColumn).lastCursorPosition();
}

void Reader::EnsureColumn()
{
    if (FColumn < FTable->columns())
        return;
    const int limit = std::min(MaxColumns, MaxCells / std::max(1, FTable->rows()));
    if (const int wanted = std::min(FColumn + 1, limit); wanted > FTable->columns()) {
        FTable->appendColumns(wanted - FTable->columns());
        SetColumnWidths();
    }
    FColumn = std::min(FColumn, FTable->columns() - 1); // beyond the limit cells share the last
    FCursor = FTable->cellAt(FRow, FColumn).lastCursorPosition();
}

// Text in the Symbol font (bullets of numbered lists) names symbols by its own code page; the
// bullet is the one such text needs, the rest stays as Windows-1252.
QString Reader::SymbolFontText(const QByteArray &bytes) const
{
    QString text = kiv::DecodeAnsi(bytes);
    const int fontIndex = FFontNumbers.indexOf(FStack.last().Font);
    if (fontIndex >= 0 && FFonts[fontIndex].compare(QLatin1StringView("Symbol"), Qt::CaseInsensitive) == 0)
        text.replace(QChar(0xB7), QChar(0x2022));
    return text;
}

void Reader::HandleText(const QByteArray &bytes)
{
    GroupState &s = State();
    switch (s.Dest) {
    case Destination::Text: {
        qsizetype start = 0;
        // Characters standing in for a \uN are dropped, one byte each.
        while (FPendingSkip > 0 && start < bytes.size()) {
            --FPendingSkip;
            ++start;
        }
        AppendText(SymbolFontText(bytes.mid(start)));
        break;
    }
    case Destination::FontTable:
        FFontName += kiv::DecodeAnsi(bytes);
        if (FFontName.contains(QLatin1Char(';'))) {
            FFontNumbers.append(FFontNumber);
            FFonts.append(FFontName.left(FFontName.indexOf(QLatin1Char(';'))).trimmed());
            FFontName.clear();
        }
        break;
    case Destination::ColorTable:
        for (char c : bytes) {
            if (c != ';')
                continue;
            FColors.append(FColorSet ? QColor(FRed, FGreen, FBlue) : QColor());
            FRed = FGreen = FBlue = 0;
            FColorSet = false;
        }
        break;
    case Destination::Picture:
        FPictureHex += bytes;
        break;
    case Destination::Skip:
        break;
    }
}

void Reader::HandleWord(const Token &token)
{
    GroupState &s = State();
    const QByteArray &w = token.Name;
    const int p = token.Param;
    const bool on = !token.HasParam || p != 0;

    if (s.Dest == Destination::Skip) {
        if (w == "bin" && p > 0)
            FPos += std::min<qsizetype>(p, FSource.size() - FPos);
        return;
    }
    // Destinations: the group's text goes somewhere else, or nowhere.
    if (w == "fonttbl") {
        s.Dest = Destination::FontTable;
        return;
    }
    if (w == "colortbl") {
        s.Dest = Destination::ColorTable;
        return;
    }
    if (w == "pict") {
        s.Dest = Destination::Picture;
        FPictureHex.clear();
        FPictureBinary.clear();
        FPictureWidthTwips = FPictureHeightTwips = 0;
        FPictureUsable = false;
        return;
    }
    static const QList<QByteArray> skipped = {
        "stylesheet", "info", "header", "footer", "headerl", "headerr", "headerf", "footerl",
        "footerr", "footerf", "footnote", "annotation", "fldinst", "listtable", "listoverridetable",
        "revtbl", "rsidtbl", "generator", "xmlnstbl", "themedata", "colorschememapping",
        "latentstyles", "datastore", "pn", "object", "nonshppict"};
    if (skipped.contains(w)) {
        s.Dest = Destination::Skip;
        return;
    }

    if (s.Dest == Destination::FontTable) {
        if (w == "f") {
            FFontNumber = p;
            FFontName.clear();
        }
        return;
    }
    if (s.Dest == Destination::ColorTable) {
        const int value = std::clamp(p, 0, 255);
        if (w == "red")
            FRed = value, FColorSet = true;
        else if (w == "green")
            FGreen = value, FColorSet = true;
        else if (w == "blue")
            FBlue = value, FColorSet = true;
        return;
    }
    if (s.Dest == Destination::Picture) {
        if (w == "pngblip" || w == "jpegblip")
            FPictureUsable = true;
        else if (w == "picwgoal")
            FPictureWidthTwips = p;
        else if (w == "pichgoal")
            FPictureHeightTwips = p;
        else if (w == "bin" && p > 0) {
            // Binary picture data: never more than what is left of the input.
            const qsizetype count = std::min<qsizetype>(p, FSource.size() - FPos);
            FPictureBinary += FSource.mid(FPos, count);
            FPos += count;
        }
        return;
    }

    if (HandleTableWord(w, p, token.HasParam) || HandleParagraphWord(w, p, token.HasParam))
        return;
    // Characters.
    if (w == "par" || w == "sect") {
        NewParagraph();
    } else if (w == "line") {
        AppendText(QString(QChar::LineSeparator));
    } else if (w == "tab") {
        AppendText(QStringLiteral("\t"));
    } else if (w == "u" && token.HasParam) {
        const int code = p < 0 ? p + 65536 : p;
        if (code > 0 && code < 65536)
            AppendText(QString(QChar(char16_t(code))));
        FPendingSkip = s.SkipAfterUnicode;
    } else if (w == "uc") {
        s.SkipAfterUnicode = std::clamp(p, 0, 10);
    } else if (w == "lquote") {
        AppendText(QStringLiteral("\u2018"));
    } else if (w == "rquote") {
        AppendText(QStringLiteral("\u2019"));
    } else if (w == "ldblquote") {
        AppendText(QStringLiteral("\u201C"));
    } else if (w == "rdblquote") {
        AppendText(QStringLiteral("\u201D"));
    } else if (w == "bullet") {
        AppendText(QStringLiteral("\u2022"));
    } else if (w == "endash") {
        AppendText(QStringLiteral("\u2013"));
    } else if (w == "emdash") {
        AppendText(QStringLiteral("\u2014"));
    }
    // Character formatting.
    else if (w == "plain") {
        s.Bold = s.Italic = s.Underline = s.Strike = false;
        s.Script = QTextCharFormat::AlignNormal;
        s.HalfPoints = 24;
        s.Color = s.Highlight = 0;
    } else if (w == "strike" || w == "striked") {
        s.Strike = on;
    } else if (w == "super") {
        s.Script = on ? QTextCharFormat::AlignSuperScript : QTextCharFormat::AlignNormal;
    } else if (w == "sub") {
        s.Script = on ? QTextCharFormat::AlignSubScript : QTextCharFormat::AlignNormal;
    } else if (w == "nosupersub") {
        s.Script = QTextCharFormat::AlignNormal;
    } else if (w == "highlight") {
        s.Highlight = p;
    } else if (w == "b") {
        s.Bold = on;
    } else if (w == "i") {
        s.Italic = on;
    } else if (w == "ul") {
        s.Underline = on;
    } else if (w == "ulnone") {
        s.Underline = false;
    } else if (w == "fs" && token.HasParam) {
        s.HalfPoints = p;
    } else if (w == "cf") {
        s.Color = p;
    } else if (w == "f") {
        s.Font = p;
    }
    else if (w == "deftab" && p > 0) {
        QTextOption option = FDocument->defaultTextOption();
        option.setTabStopDistance(std::max<qreal>(1, twipsToPixels(p)));
        FDocument->setDefaultTextOption(option);
    } else if (w == "bin" && p > 0) {
        FPos += std::min<qsizetype>(p, FSource.size() - FPos);
    }
    // Every other word is skipped.
}

// Paragraph formatting; true when the word was one.
bool Reader::HandleParagraphWord(const QByteArray &w, int p, bool hasParam)
{
    ParagraphState &para = State().Para;
    if (w == "pard")
        para = ParagraphState();
    else if (w == "ql")
        para.Align = Qt::AlignLeft;
    else if (w == "qr")
        para.Align = Qt::AlignRight;
    else if (w == "qc")
        para.Align = Qt::AlignHCenter;
    else if (w == "qj")
        para.Align = Qt::AlignJustify;
    else if (w == "li" || w == "lin")
        para.LeftTwips = p;
    else if (w == "ri" || w == "rin")
        para.RightTwips = p;
    else if (w == "fi")
        para.FirstTwips = p;
    else if (w == "sb")
        para.BeforeTwips = p;
    else if (w == "sa")
        para.AfterTwips = p;
    else if (w == "tx" && hasParam) {
        if (para.TabTwips.size() < 64)
            para.TabTwips.append(p);
    } else if (w == "intbl")
        para.InTable = true;
    else
        return false;
    return true;
}

// Rows and cells: a row definition (\trowd, cell borders, \cellx) followed by the cells'
// paragraphs (\intbl ... \cell) and \row. True when the word was one of these.
bool Reader::HandleTableWord(const QByteArray &w, int p, bool hasParam)
{
    if (w == "trowd") {
        FRowCells.clear();
        FCellBeingDefined = CellDefinition();
        FBorderSide = BorderNone;
        FRowGapTwips = FRowLeftTwips = 0;
    } else if (w == "trgaph") {
        FRowGapTwips = p;
    } else if (w == "trleft") {
        FRowLeftTwips = p;
    } else if (w == "cellx" && hasParam) {
        FCellBeingDefined.RightTwips = p;
        if (FRowCells.size() < MaxColumns)
            FRowCells.append(FCellBeingDefined);
        FCellBeingDefined = CellDefinition();
        FBorderSide = BorderNone;
    } else if (w == "clbrdrt" || w == "clbrdrl" || w == "clbrdrb" || w == "clbrdrr") {
        FBorderSide = w == "clbrdrt" ? BorderTop : w == "clbrdrl" ? BorderLeft : w == "clbrdrb" ? BorderBottom : BorderRight;
    } else if (w == "brdrt" || w == "brdrl" || w == "brdrb" || w == "brdrr" || w == "box"
               || w.startsWith("trbrdr")) {
        // Paragraph and row borders end a cell border's words; their own are not drawn.
        FBorderSide = BorderNone;
    } else if (w.startsWith("brdr") && w != "brdrcf") {
        if (FBorderSide == BorderNone)
            return true;
        int &width = FCellBeingDefined.BorderTwips[FBorderSide];
        if (w == "brdrw")
            width = std::clamp(p, 1, 1500);
        else if (w == "brdrnone")
            width = 0;
        else if (width == 0)
            width = 15; // a border style without a width: one pixel
    } else if (w == "clcbpat") {
        FCellBeingDefined.Shading = p;
    } else if (w == "cell") {
        NextCell();
    } else if (w == "row") {
        if (FTable) {
            if (FRowEnded)
                StartPendingRow(); // a row with no content of its own
            FormatRowCells(FRow);
            FRowEnded = true;
        }
        FParagraphPending = false;
    } else {
        return false;
    }
    return true;
}

void Reader::FinishPicture()
{
    QByteArray data = FPictureBinary;
    if (data.isEmpty())
        data = QByteArray::fromHex(FPictureHex);
    QImage image;
    if (!FPictureUsable || !image.loadFromData(data))
        return;
    const QUrl name(QStringLiteral("rtfpicture:%1").arg(++FPictureCount));
    FDocument->addResource(QTextDocument::ImageResource, name, image);
    QTextImageFormat format;
    format.setName(name.toString());
    // Goal sizes are in twips; the document lays out in pixels of 96 per inch.
    format.setWidth(FPictureWidthTwips > 0 ? FPictureWidthTwips / 15.0 : image.width());
    format.setHeight(FPictureHeightTwips > 0 ? FPictureHeightTwips / 15.0 : image.height());
    PrepareForContent();
    ApplyBlockFormat();
    FCursor.insertImage(format);
}

void Reader::FinishGroup(const GroupState &closed)
{
    if (closed.Dest == Destination::Picture && (FStack.isEmpty() || FStack.last().Dest != Destination::Picture))
        FinishPicture();
    if (closed.Dest == Destination::FontTable && !FFontName.trimmed().isEmpty()
        && (FStack.isEmpty() || FStack.last().Dest != Destination::FontTable)) {
        FFontNumbers.append(FFontNumber);
        FFonts.append(FFontName.trimmed());
        FFontName.clear();
    }
}

void Reader::Run()
{
    FStack.append(GroupState());
    bool starredGroup = false; // the previous token was "{" followed by "\*"
    bool groupJustOpened = false;
    for (;;) {
        const Token token = NextToken();
        const bool opened = groupJustOpened;
        groupJustOpened = false;
        switch (token.TokenKind) {
        case Token::End:
            return;
        case Token::GroupStart:
            FPendingSkip = 0;
            if (FStack.size() >= MaxDepth) {
                // Deeper groups share the deepest state; a flood of braces costs no memory.
                ++FExtraDepth;
                break;
            }
            FStack.append(FStack.last());
            groupJustOpened = true;
            starredGroup = false;
            break;
        case Token::GroupEnd:
            FPendingSkip = 0;
            if (FExtraDepth > 0) {
                --FExtraDepth;
            } else if (FStack.size() > 1) {
                const GroupState closed = FStack.takeLast();
                FinishGroup(closed);
            }
            starredGroup = false;
            break;
        case Token::Symbol: {
            const char c = token.Name[0];
            if (c == '*' && opened) {
                starredGroup = true;
                groupJustOpened = false;
                break;
            }
            if (State().Dest != Destination::Text)
                break;
            if (c == '\\' || c == '{' || c == '}')
                HandleText(token.Name);
            else if (c == '~')
                AppendText(QString(QChar::Nbsp));
            else if (c == '_')
                AppendText(QStringLiteral("\u2011"));
            else if (c == '-')
                AppendText(QString(QChar::SoftHyphen));
            break;
        }
        case Token::Hex:
            if (State().Dest == Destination::Text && FPendingSkip > 0) {
                --FPendingSkip;
                break;
            }
            HandleText(token.Bytes);
            break;
        case Token::Text:
            HandleText(token.Bytes);
            break;
        case Token::Word: {
            if (starredGroup) {
                // An optional destination: kept only when it is one this reader knows.
                // "\shppict" wraps the picture of a newer writer: its content is read.
                starredGroup = false;
                if (token.Name == "shppict")
                    break;
                const Destination before = State().Dest;
                HandleWord(token);
                if (State().Dest == before)
                    State().Dest = Destination::Skip;
                break;
            }
            if (token.Name != "u" && FPendingSkip > 0 && State().Dest == Destination::Text) {
                // A control word standing in for a \uN character counts as one character.
                --FPendingSkip;
                break;
            }
            HandleWord(token);
            break;
        }
        }
    }
}

} // namespace

void ReadRtf(const QByteArray &source, QTextDocument *document)
{
    document->clear();
    if (!source.trimmed().startsWith("{\\rtf")) {
        // Plain text in the same default look as rich text without formatting.
        QTextCursor cursor(document);
        QTextCharFormat format;
        format.setFontPointSize(12);
        format.setForeground(QColor(Qt::black));
        cursor.insertText(kiv::DecodeAnsi(source), format);
        return;
    }
    Reader(source, document).Run();
}

} // namespace rtf
