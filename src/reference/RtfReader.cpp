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
#include <QUrl>

namespace rtf {

namespace {

enum class Destination { Text, Skip, FontTable, ColorTable, Picture };

struct GroupState
{
    Destination Dest = Destination::Text;
    int Font = -1;
    int HalfPoints = 24;
    int Color = 0;
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    Qt::Alignment Align = Qt::AlignLeft;
    int SkipAfterUnicode = 1; // \ucN: characters that stand in for each \uN
};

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
    if (fontIndex >= 0 && !FFonts[fontIndex].isEmpty())
        format.setFontFamilies({FFonts[fontIndex]});
    format.setFontPointSize(std::clamp(s.HalfPoints, 2, 3276) / 2.0);
    format.setFontWeight(s.Bold ? QFont::Bold : QFont::Normal);
    format.setFontItalic(s.Italic);
    format.setFontUnderline(s.Underline);
    if (s.Color > 0 && s.Color < FColors.size() && FColors[s.Color].isValid())
        format.setForeground(FColors[s.Color]);
    else
        format.setForeground(QColor(Qt::black));
    FCursor.setCharFormat(format);
}

void Reader::ApplyBlockFormat()
{
    QTextBlockFormat format = FCursor.blockFormat();
    format.setAlignment(State().Align);
    FCursor.setBlockFormat(format);
}

void Reader::AppendText(const QString &text)
{
    if (text.isEmpty())
        return;
    ApplyCharFormat();
    ApplyBlockFormat();
    FCursor.insertText(text);
}

void Reader::NewParagraph()
{
    ApplyBlockFormat();
    FCursor.insertBlock();
    ApplyBlockFormat();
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
        AppendText(kiv::DecodeAnsi(QByteArrayView(bytes).sliced(start)));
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
        "latentstyles", "datastore", "pntext", "object", "nonshppict"};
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
        s.Bold = s.Italic = s.Underline = false;
        s.HalfPoints = 24;
        s.Color = 0;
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
    // Paragraph formatting.
    else if (w == "pard") {
        s.Align = Qt::AlignLeft;
    } else if (w == "ql") {
        s.Align = Qt::AlignLeft;
    } else if (w == "qr") {
        s.Align = Qt::AlignRight;
    } else if (w == "qc") {
        s.Align = Qt::AlignHCenter;
    } else if (w == "qj") {
        s.Align = Qt::AlignJustify;
    } else if (w == "bin" && p > 0) {
        FPos += std::min<qsizetype>(p, FSource.size() - FPos);
    }
    // Every other word is skipped.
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
