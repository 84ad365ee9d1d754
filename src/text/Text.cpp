#include "text/Text.h"

#include "common/TTools.h"
#include "controls/TopKeys.h"
#include "vcl/GraphicsColors.h"

#include <QTextDocumentFragment>
#include <QFontMetrics>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QStaticText>

namespace {

// What the markup turns a text into: runs of characters in one style, cut into words and
// blanks (the places a line may break), key caps, line ends and the ends of links.
enum class TItemKind { Word, Blank, Key, LineEnd, LinkStart, LinkEnd };

struct TRun
{
    QString Text;
    bool Bold = false;
    bool Underline = false;
};

struct TItem
{
    explicit TItem(TItemKind AKind, int ARun = -1, int AStart = 0, int ALength = 0)
        : Kind(AKind), Run(ARun), Start(AStart), Length(ALength)
    {
    }
    TItemKind Kind;
    int Run = -1;    // words and blanks: the run they belong to
    int Start = 0;   // ... and where in the run's text
    int Length = 0;
    int Link = -1;   // link start and end: which link
    QString KeyName; // key caps
    int Width = 0;   // words, blanks and key caps, once measured
};

struct TMarkup
{
    QList<TRun> Runs;
    QList<TItem> Items;
    QStringList LinkTexts;
};

bool IsSpecial(QChar c)
{
    return c == u'*' || c == u'&' || c == u'[' || c == u']' || c == u'{' || c == u'}';
}

class TMarkupParser
{
public:
    TMarkupParser(const QString &Text, bool NavyText) : FText(Text), FNavyText(NavyText) {}

    TMarkup Parse()
    {
        if (FNavyText)
            StartLink(false);
        const qsizetype n = FText.size();
        qsizetype i = 0;
        while (i < n) {
            const QChar c = FText.at(i);
            if (IsSpecial(c) && i + 1 < n && FText.at(i + 1) == c) {
                Append(c);
                i += 2;
                continue;
            }
            switch (c.unicode()) {
            case u'\r':
                LineEnd();
                ++i;
                break;
            case u'\n':
                // Texts from the authoring tool end lines with CR LF; a lone LF ends a line too.
                if (i == 0 || FText.at(i - 1) != u'\r')
                    LineEnd();
                ++i;
                break;
            case u'*':
                Flush();
                FBold = !FBold;
                ++i;
                break;
            case u'&':
                i = Ampersand(i);
                break;
            case u'[':
            case u'{':
                i = KeyCap(i);
                break;
            case u']':
            case u'}':
                ++i;
                break;
            default:
                Append(c);
                ++i;
            }
        }
        Flush();
        return std::move(FMarkup);
    }

private:
    void Append(QChar c)
    {
        if (FRun < 0) {
            FMarkup.Runs.append(TRun{QString(), FBold, FUnderline});
            FRun = int(FMarkup.Runs.size()) - 1;
        }
        FMarkup.Runs[FRun].Text.append(c);
        if (FCollecting)
            FMarkup.LinkTexts.last().append(c);
    }

    // Ends the current run: its words and blanks become items.
    void Flush()
    {
        if (FRun < 0)
            return;
        const QString &text = FMarkup.Runs.at(FRun).Text;
        int i = 0;
        while (i < text.size()) {
            if (text.at(i) == u' ') {
                FMarkup.Items.append(TItem(TItemKind::Blank, FRun, i, 1));
                ++i;
                continue;
            }
            int end = i;
            while (end < text.size() && text.at(end) != u' ')
                ++end;
            FMarkup.Items.append(TItem(TItemKind::Word, FRun, i, end - i));
            i = end;
        }
        FRun = -1;
    }

    void LineEnd()
    {
        Flush();
        FMarkup.Items.append(TItem(TItemKind::LineEnd));
    }

    void StartLink(bool Underline)
    {
        FInLink = true;
        FUnderline = Underline;
        FCollecting = true;
        FMarkup.LinkTexts.append(QString());
        TItem item(TItemKind::LinkStart);
        item.Link = int(FMarkup.LinkTexts.size()) - 1;
        FMarkup.Items.append(item);
    }

    qsizetype Ampersand(qsizetype i)
    {
        Flush();
        if (FInLink) {
            TItem item(TItemKind::LinkEnd);
            item.Link = int(FMarkup.LinkTexts.size()) - 1;
            FMarkup.Items.append(item);
            FInLink = false;
            FUnderline = false;
            FCollecting = false;
            // Back in the control's colour; when that is the link colour, a link starts again.
            if (FNavyText)
                StartLink(false);
            return i + 1;
        }
        StartLink(true);
        if (i + 1 < FText.size() && FText.at(i + 1) == u'(') {
            FCollecting = false;
            qsizetype close = FText.indexOf(u')', i + 2);
            if (close < 0)
                close = FText.size();
            FMarkup.LinkTexts.last() = FText.mid(i + 2, close - i - 2);
            return close + 1;
        }
        return i + 1;
    }

    qsizetype KeyCap(qsizetype i)
    {
        Flush();
        qsizetype close = i + 1;
        while (close < FText.size() && FText.at(close) != u']' && FText.at(close) != u'}')
            ++close;
        TItem item(TItemKind::Key);
        item.KeyName = FText.mid(i + 1, close - i - 1);
        FMarkup.Items.append(item);
        return close + 1;
    }

    const QString &FText;
    const bool FNavyText;
    TMarkup FMarkup;
    int FRun = -1;
    bool FBold = false;
    bool FUnderline = false;
    bool FInLink = false;
    bool FCollecting = false;
};

struct TLine
{
    int Begin = 0; // first item
    int End = 0;   // after the last item
    int Width = 0;
};

} // namespace

// Kept between paints while the font stays the same; each table starts afresh when it grows
// large (texts whose values change at every paint).
struct TText::TPaintCache
{
    QHash<QString, int> WordWidths[2];      // by bold
    QHash<QString, QStaticText> Shaped[2];  // by bold
    QHash<QString, QImage> KeyCaps;         // by key name

    template <class T>
    static void Limit(QHash<QString, T> &Table)
    {
        if (Table.size() > 2048)
            Table.clear();
    }
};

// One layout of the text: the markup, the measured items and the lines.
struct TText::TLayout
{
    TText &Owner;
    TCanvas *Canvas;
    TMarkup Markup;
    TFont Fonts[2]; // normal and bold
    int LineHeight = 0;
    QList<TLine> Lines;

    TLayout(TText &AOwner, TCanvas *ACanvas, const QString &Text) : Owner(AOwner), Canvas(ACanvas)
    {
        const TFont *font = Owner.Font();
        for (int bold = 0; bold < 2; ++bold) {
            Fonts[bold].Assign(const_cast<TFont *>(font));
            Fonts[bold].SetStyle(bold ? font->Style() ^ TFontStyles(fsBold) : font->Style());
        }
        const QFontMetrics metrics(Fonts[0].Handle());
        LineHeight = metrics.ascent() + metrics.descent();
        Markup = TMarkupParser(Text, font->Color() == TextLinkColor).Parse();
        Measure();
        BreakLines();
    }

    const TRun &RunOf(const TItem &Item) const { return Markup.Runs.at(Item.Run); }
    QString TextOf(const TItem &Item) const { return RunOf(Item).Text.mid(Item.Start, Item.Length); }

    int WordWidth(bool Bold, const QString &Word)
    {
        QHash<QString, int> &cache = Owner.FCache->WordWidths[Bold ? 1 : 0];
        auto found = cache.constFind(Word);
        if (found != cache.constEnd())
            return *found;
        TPaintCache::Limit(cache);
        const int width = QFontMetrics(Fonts[Bold ? 1 : 0].Handle()).horizontalAdvance(Word);
        cache.insert(Word, width);
        return width;
    }

    // A key cap is as wide as the key button needs for the name plus an "n", measured in the
    // cap's font (one size smaller).
    void UseKeyFont()
    {
        Canvas->Font()->Assign(&Fonts[0]);
        Canvas->Font()->SetSize(Fonts[0].Size() - 1);
    }
    TKeyButton &Key(const QString &Name)
    {
        if (!Owner.FKey)
            Owner.FKey = std::make_unique<TKeyButton>();
        TKeyButton &key = *Owner.FKey;
        key.SetAutoFont(false);
        key.SetKeyName(Name);
        key.SetBounds(0, 0, key.Width(), LineHeight + 3);
        return key;
    }
    int KeyWidth(const QString &Name)
    {
        UseKeyFont();
        return Key(Name).KeyWidth(Canvas) + Canvas->TextWidth(QStringLiteral("n"));
    }

    void Measure()
    {
        QHash<QString, int> keyWidths;
        for (TItem &item : Markup.Items) {
            switch (item.Kind) {
            case TItemKind::Word:
            case TItemKind::Blank:
                item.Width = WordWidth(RunOf(item).Bold, TextOf(item));
                break;
            case TItemKind::Key: {
                auto found = keyWidths.constFind(item.KeyName);
                item.Width = found != keyWidths.constEnd() ? *found : keyWidths.insert(item.KeyName, KeyWidth(item.KeyName)).value();
                break;
            }
            default:
                break;
            }
        }
    }

    void BreakLines()
    {
        const int available = Owner.ClientWidth();
        int begin = 0;
        while (begin < Markup.Items.size()) {
            const TLine line = MeasureLine(begin, available);
            Lines.append(line);
            begin = line.End;
        }
    }

    // The line from item Begin: it ends after a line end, at the end of the text, or where it
    // would grow wider than Available. There it breaks after the last blank (that blank stays
    // at the end of the line and does not count to its width). A line without a blank breaks
    // before the item that does not fit; a word wider than a whole line is cut where it
    // overflows, so every line holds at least one character and the layout always advances.
    TLine MeasureLine(int Begin, int Available)
    {
        int x = 0;
        int breakEnd = -1, breakWidth = 0;
        bool content = false;
        for (int i = Begin; i < Markup.Items.size(); ++i) {
            const TItem &item = Markup.Items.at(i);
            switch (item.Kind) {
            case TItemKind::LineEnd:
                return TLine{Begin, i + 1, x};
            case TItemKind::LinkStart:
            case TItemKind::LinkEnd:
                continue;
            case TItemKind::Blank:
                breakEnd = i + 1;
                breakWidth = x;
                x += item.Width;
                content = true;
                if (x > Available)
                    return TLine{Begin, breakEnd, breakWidth};
                continue;
            case TItemKind::Word:
            case TItemKind::Key:
                if (x + item.Width > Available) {
                    if (breakEnd >= 0)
                        return TLine{Begin, breakEnd, breakWidth};
                    if (content)
                        return TLine{Begin, i, x};
                    if (item.Kind == TItemKind::Word && item.Length > 1)
                        return TLine{Begin, i + 1, SplitWord(i, Available)};
                    return TLine{Begin, i + 1, item.Width};
                }
                x += item.Width;
                content = true;
                continue;
            }
        }
        return TLine{Begin, int(Markup.Items.size()), x};
    }

    // Cuts the word at Index after the most characters that fit (at least one); the rest
    // becomes a word of its own. Answers the width of the part that stays.
    int SplitWord(int Index, int Available)
    {
        TItem &item = Markup.Items[Index];
        const bool bold = RunOf(item).Bold;
        const QString word = TextOf(item);
        int lo = 1, hi = item.Length - 1; // the longest prefix that fits lies in [lo, hi]
        while (lo < hi) {
            const int mid = (lo + hi + 1) / 2;
            if (WordWidth(bold, word.left(mid)) <= Available)
                lo = mid;
            else
                hi = mid - 1;
        }
        TItem rest = item;
        rest.Start += lo;
        rest.Length -= lo;
        rest.Width = WordWidth(bold, word.mid(lo));
        item.Length = lo;
        item.Width = WordWidth(bold, word.left(lo));
        Markup.Items.insert(Index + 1, rest);
        return Markup.Items.at(Index).Width;
    }

    void DrawLine(const TLine &Line, int Y, QPoint &LinkStart)
    {
        const int clientWidth = Owner.ClientWidth();
        int x = 0;
        if (Owner.FAlignment == haRight)
            x = clientWidth - Line.Width;
        else if (Owner.FAlignment == haCenter)
            x = (clientWidth - Line.Width) / 2;
        int i = Line.Begin;
        while (i < Line.End) {
            const TItem &item = Markup.Items.at(i);
            switch (item.Kind) {
            case TItemKind::Word:
            case TItemKind::Blank: {
                // Words and blanks of one run are drawn in one go.
                int last = i, width = 0;
                while (last < Line.End && Markup.Items.at(last).Run == item.Run &&
                       (Markup.Items.at(last).Kind == TItemKind::Word || Markup.Items.at(last).Kind == TItemKind::Blank)) {
                    width += Markup.Items.at(last).Width;
                    ++last;
                }
                const TItem &end = Markup.Items.at(last - 1);
                DrawRun(RunOf(item), RunOf(item).Text.mid(item.Start, end.Start + end.Length - item.Start), x, Y);
                x += width;
                i = last;
                continue;
            }
            case TItemKind::Key:
                Canvas->DrawImage(x, Y - 1, KeyCap(item));
                x += item.Width;
                break;
            case TItemKind::LinkStart:
                LinkStart = QPoint(x, Y);
                break;
            case TItemKind::LinkEnd:
                Owner.FLinks.append(TTextHyperLink{Markup.LinkTexts.at(item.Link),
                                                   TRect(LinkStart.x(), LinkStart.y(), x, Y + LineHeight)});
                break;
            case TItemKind::LineEnd:
                break;
            }
            ++i;
        }
    }

    // The cap drawn once on a clear background; later caps of that name are copies.
    const QImage &KeyCap(const TItem &Item)
    {
        QHash<QString, QImage> &caps = Owner.FCache->KeyCaps;
        auto found = caps.constFind(Item.KeyName);
        if (found != caps.constEnd())
            return *found;
        TPaintCache::Limit(caps);
        QImage clear(Item.Width, LineHeight + 3, QImage::Format_ARGB32_Premultiplied);
        clear.fill(Qt::transparent);
        TBitmap bitmap;
        bitmap.SetImage(clear);
        TCanvas *canvas = bitmap.Canvas();
        canvas->Font()->Assign(&Fonts[0]);
        canvas->Font()->SetSize(Fonts[0].Size() - 1);
        Key(Item.KeyName).SetBounds(0, 0, Item.Width, LineHeight + 3);
        Owner.FKey->PaintTo(canvas, 0, 0);
        return caps.insert(Item.KeyName, bitmap.Image()).value();
    }

    // Text is shaped once per run piece and font; drawing the shaped text only places glyphs.
    // Shaped text carries no underline, so links (few and short) are drawn as they are.
    void DrawRun(const TRun &Run, const QString &Text, int X, int Y)
    {
        TFont &font = Fonts[Run.Bold ? 1 : 0];
        if (Run.Underline) {
            Canvas->Font()->Assign(&font);
            Canvas->Font()->SetColor(TextLinkColor);
            Canvas->Font()->SetStyle(font.Style() | fsUnderline);
            Canvas->Brush()->SetStyle(bsClear);
            Canvas->TextOut(X, Y, Text);
            return;
        }
        QHash<QString, QStaticText> &shaped = Owner.FCache->Shaped[Run.Bold ? 1 : 0];
        auto found = shaped.find(Text);
        if (found == shaped.end()) {
            TPaintCache::Limit(shaped);
            QStaticText staticText(Text);
            staticText.setTextFormat(Qt::PlainText);
            staticText.prepare(QTransform(), font.Handle());
            found = shaped.insert(Text, staticText);
        }
        QPainter *painter = Canvas->Painter();
        if (!painter)
            return;
        painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter->setFont(font.Handle());
        painter->setPen(ColorToQColor(font.Color()));
        painter->drawStaticText(QPoint(X, Y), *found);
    }
};

// ---------------------------------------------------------------------------------------------

TText::TText(TComponent *AOwner) : TGraphicControl(AOwner), FCache(std::make_unique<TPaintCache>())
{
    Font()->SetName(QStringLiteral("Arial"));
    Font()->SetStyle(TFontStyles());
    Font()->SetColor(clBlack);
    Font()->SetSize(kiv::ScaleToScreen(10, Font()->PixelsPerInch()));
    SetColor(clWindow);
}

TText::~TText() = default;

void TText::SetAutoSize(bool Value)
{
    TGraphicControl::SetAutoSize(Value);
    Invalidate();
}

void TText::SetAlignment(TTextHorAlign Value)
{
    if (FAlignment != Value) {
        FAlignment = Value;
        Invalidate();
    }
}

void TText::SetAlignmentVert(TTextVerAlign Value)
{
    if (FAlignmentVert != Value) {
        FAlignmentVert = Value;
        Invalidate();
    }
}

const TTextHyperLink *TText::LinkAt(int X, int Y) const
{
    for (const TTextHyperLink &link : FLinks) {
        const TRect &r = link.Rect;
        if (X >= r.Left && X <= r.Right && Y >= r.Top && Y <= r.Bottom)
            return &link;
    }
    return nullptr;
}

void TText::Paint()
{
    PaintText();
}

void TText::PaintText()
{
    TCanvas *canvas = Canvas();
    FLinks.clear();
    QString text = Text();
    if (OnInsertVars)
        text = OnInsertVars(this, text);
    FSubstitutedText = text;

    TLayout layout(*this, canvas, text);
    const int total = int(layout.Lines.size()) * layout.LineHeight;
    int y = 0;
    if (!AutoSize() && FAlignmentVert == vaBottom)
        y = ClientHeight() - total;
    else if (!AutoSize() && FAlignmentVert == vaMiddle)
        y = (ClientHeight() - total) / 2;
    QPoint linkStart;
    for (const TLine &line : layout.Lines) {
        layout.DrawLine(line, y, linkStart);
        y += layout.LineHeight;
    }
    canvas->Font()->Assign(Font());

    FTextHeight = total + 1;
    AutoSizeToText();
}

void TText::AutoSizeToText()
{
    if (AutoSize() && FTextHeight != Height()) {
        SetHeight(FTextHeight);
        OnAutoSized(this);
    }
}

void TText::TextChanged()
{
    FSubstitutedText.clear();
    TGraphicControl::TextChanged();
    Invalidate();
}

void TText::FontChanged()
{
    *FCache = TPaintCache();
    TGraphicControl::FontChanged();
}

void TText::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    TGraphicControl::MouseDown(Button, Shift, X, Y);
    if (!Visible())
        return;
    if (const TTextHyperLink *link = LinkAt(X, Y)) {
        const QString target = link->Link; // a handler may repaint, which rebuilds the links
        HyperlinkClicked(target);
    }
}

void TText::HyperlinkClicked(const QString &Link)
{
    if (OnHyperlink())
        OnHyperlink()(this, Link);
}

void TText::MouseMove(TShiftState Shift, int X, int Y)
{
    TGraphicControl::MouseMove(Shift, X, Y);
    if (Visible() && !ComponentState().testFlag(csDesigning))
        SetCursor(LinkAt(X, Y) ? TCursor(crHandPoint) : TCursor(crDefault));
}

void TText::MouseEnter()
{
    TGraphicControl::MouseEnter();
    SetCursor(crDefault);
}

void TText::MouseLeave()
{
    TGraphicControl::MouseLeave();
    SetCursor(crDefault);
}

// ---- Text for assistive technology ----

QString PlainTextOfMarkup(const QString &Markup)
{
    QString plain;
    plain.reserve(Markup.size());
    bool inKey = false;
    for (qsizetype i = 0; i < Markup.size(); ++i) {
        const QChar c = Markup.at(i);
        const QChar next = i + 1 < Markup.size() ? Markup.at(i + 1) : QChar();
        const bool special = c == u'*' || c == u'&' || c == u'[' || c == u']' || c == u'{' || c == u'}';
        if (special && next == c && !inKey) {
            plain += c; // a doubled special character stands for itself
            ++i;
            continue;
        }
        if (c == u'\n')
            continue;
        if (c == u'\r') {
            plain += u'\n';
            continue;
        }
        if (inKey) {
            if (c == u']' || c == u'}')
                inKey = false;
            else
                plain += c;
            continue;
        }
        if (c == u'[' || c == u'{') {
            inKey = true;
            continue;
        }
        if (c == u'&' && next == u'(') {
            // The target is not shown; the visible link text follows it.
            const qsizetype close = Markup.indexOf(u')', i + 2);
            i = close < 0 ? Markup.size() : close;
            continue;
        }
        if (special)
            continue;
        plain += c;
    }
    return plain.trimmed();
}

QString PlainTextOfHtml(const QString &Html)
{
    return QTextDocumentFragment::fromHtml(Html).toPlainText().trimmed();
}

QString TText::ShownText() const
{
    const QString text = Text();
    return PlainTextOfMarkup(OnInsertVars ? OnInsertVars(const_cast<TText *>(this), text) : text);
}

TAccessibleInfo TText::AccessibleInfo() const
{
    TAccessibleInfo info;
    info.Role = QAccessible::StaticText;
    info.Name = PlainTextOfMarkup(FSubstitutedText.isEmpty() ? Text() : FSubstitutedText);
    return info;
}

#include "moc_Text.cpp"
