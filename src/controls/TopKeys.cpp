/*
 * Draws keyboard key caps and names short cuts. A key's label is walked piece by piece: names from
 * the symbol table become small vector drawings scaled to the font's height, and every other
 * character is text. The same walk both measures and paints the label, so the measured width and
 * the drawing agree. TKeyButton paints a body, then a shadow clipped along a diagonal, then an
 * inset face, and can grow the font until the label nearly fills the face. RenderKeyBitmap paints
 * a free-standing key into a bitmap sized to its label, and ShortCutKeyName turns a short cut into
 * German key text.
 */
#include "controls/TopKeys.h"

#include "vcl/GraphicsColors.h"

#include <QPolygon>
#include <QRegion>
#include <cmath>

KIV_REGISTER_CLASSES(TKeyButton)

namespace {

// Body, shadow and face colours, each packed as TColor expects: red in the low byte, green in the
// next, blue in the third.
constexpr TColor keyBodyColor = TColor(97 | (91 << 8) | (86 << 16));
constexpr TColor keyShadowColor = TColor(183 | (176 << 8) | (166 << 16));
constexpr TColor keyFaceColor = TColor(239 | (233 << 8) | (222 << 16));

// A font never grows beyond this while it is fitted to a key.
constexpr int MaxAutoFontSize = 400;

// Builds the symbol table. Width and Height are the design box that symbolScale maps to the text
// height, and each program follows the command codes of TSymbolKey. The short and long names of
// the up and down arrows share one program each. An empty program, as for LEERTASTE, draws nothing
// but still takes its scaled width.
QList<TSymbolKey> makeSymbolKeys()
{
    const QList<int> up = {-2, 9, 19, 9, 4, -4, 9, 3, 14, 8, 4, 8, 9, 3, -5};
    const QList<int> down = {-2, 9, 3, 9, 18, -4, 9, 19, 14, 14, 4, 14, 9, 19, -5};
    return {
        {QStringLiteral("UMSCH"), 23, 23, {-2, 2, 12, 9, 3, 16, 12, 12, 12, 12, 19, 6, 19, 6, 12, 2, 12}},
        {QStringLiteral("CAPS"), 23, 23, {-2, 2, 11, 9, 20, 16, 11, 12, 11, 12, 4, 6, 4, 6, 11, 2, 11}},
        {QStringLiteral("LINKS"), 18, 23, {-2, 16, 11, 3, 11, -4, 2, 11, 7, 6, 7, 16, 2, 11, -5}},
        {QStringLiteral("RECHTS"), 18, 23, {-2, 2, 11, 15, 11, -4, 16, 11, 11, 6, 11, 16, 16, 11, -5}},
        {QStringLiteral("OBEN"), 18, 23, up},
        {QStringLiteral("UNTEN"), 18, 23, down},
        {QStringLiteral("NACH OBEN"), 18, 23, up},
        {QStringLiteral("NACH UNTEN"), 18, 23, down},
        {QStringLiteral("RÜCK"), 33, 23, {-2, 20, 9, 3, 9, -4, 2, 9, 7, 4, 7, 14, 2, 9, -5}},
        {QStringLiteral("TAB"), 30, 23, {-2, 20, 7, 4, 7, -2, 2, 3, 2, 11, -4, 3, 7, 7, 3, 7, 11, 3, 7, -5,
                                         -2, 2, 14, 18, 14, -2, 20, 10, 20, 18, -4, 19, 14, 15, 10, 15, 18, 19, 14, -5}},
        {QStringLiteral("ENTER"), 22, 23, {-2, 20, 12, 3, 12, -2, 20, 5, 20, 12, -4, 2, 12, 7, 7, 7, 17, 2, 12, -5}},
        {QStringLiteral("LEERTASTE"), 22, 23, {}},
    };
}

// Pixels per design unit come from the height of "W": a text height of 46 over a symbol height of
// 23 gives a scale of 2.
double symbolScale(TCanvas *Canvas, const TSymbolKey &Symbol)
{
    return double(Canvas->TextHeight(QStringLiteral("W"))) / Symbol.Height;
}

// The horizontal space a symbol takes, rounded to the nearest pixel: RÜCK (width 33) at scale 2
// takes 66 pixels.
int symbolAdvance(TCanvas *Canvas, const TSymbolKey &Symbol)
{
    return int(std::lround(Symbol.Width * symbolScale(Canvas, Symbol)));
}

void drawSymbol(TCanvas *Canvas, const TSymbolKey &Symbol, int X, int Y)
{
    const double scale = symbolScale(Canvas, Symbol);
    const int fontSize = Canvas->Font()->Size();
    const QList<int> &program = Symbol.Program;
    // Point i is the pair at i and i + 1, scaled, rounded and then moved by (X, Y).
    auto point = [&](qsizetype i) {
        return QPoint(int(std::lround(program.at(i) * scale)) + X, int(std::lround(program.at(i + 1) * scale)) + Y);
    };
    // The points after position i, up to the next command.
    auto points = [&](qsizetype &i) {
        QVector<QPoint> result;
        // Stops at the first negative number, which is the next command, or when fewer than two
        // numbers are left; i then points at that command.
        while (i + 1 < program.size() && program.at(i) >= 0 && program.at(i + 1) >= 0) {
            result.append(point(i));
            i += 2;
        }
        return result;
    };
    QVector<QPoint> polygon;
    for (qsizetype i = 0; i < program.size();) {
        const int command = program.at(i++);
        // Each command starts with a solid black pen, whatever the previous command left.
        Canvas->Pen()->SetColor(clBlack);
        Canvas->Pen()->SetStyle(psSolid);
        if (command == -2) {
            // Lines thicken with the font: size 16 gives width 2, and any size up to 8 gives 1.
            Canvas->Pen()->SetWidth(fontSize > 8 ? fontSize / 8 : 1);
            const QVector<QPoint> line = points(i);
            if (!line.isEmpty()) {
                Canvas->MoveTo(line.first().x(), line.first().y());
                for (qsizetype k = 1; k < line.size(); ++k)
                    Canvas->LineTo(line.at(k).x(), line.at(k).y());
            }
        } else if (command == -4) {
            // Only stored here; nothing is drawn until -5, and a later -4 replaces it.
            polygon = points(i);
        } else if (command == -5) {
            Canvas->Pen()->SetWidth(1);
            Canvas->Brush()->SetStyle(bsSolid);
            Canvas->Brush()->SetColor(clBlack);
            // A -5 with no polygon before it fills nothing.
            if (!polygon.isEmpty())
                Canvas->Polygon(polygon);
            // The brush is left clear again for the text drawn after the symbol.
            Canvas->Brush()->SetStyle(bsClear);
        } else {
            break; // not a program we know
        }
    }
}

// Walks the label piece by piece as it is drawn: a symbol where one of the table matches (with
// symbols on), else one character. Step gets the symbol (or null) and the character.
template <typename Step>
void walkLabel(const QString &Label, bool Symbols, Step step)
{
    // Compared in place, without an upper-cased copy: "ß" is "SS" in upper case, and the copy's
    // positions would no longer be the label's.
    for (qsizetype pos = 0; pos < Label.size();) {
        bool matched = false;
        // Every symbol is tried at pos, and a match moves pos past the symbol's name. With symbols
        // off, or without a match, one character is taken.
        if (Symbols) {
            for (const TSymbolKey &symbol : SymbolKeys()) {
                // mid past the label's end gives a shorter view, which cannot equal the name, so a
                // name at the end of the label is never matched in part.
                if (QStringView(Label).mid(pos, symbol.Name.size()).compare(symbol.Name, Qt::CaseInsensitive) == 0) {
                    step(&symbol, QString());
                    pos += symbol.Name.size();
                    matched = true;
                }
            }
        }
        if (!matched) {
            // Symbols come with an empty string, characters with a null symbol.
            step(nullptr, Label.mid(pos, 1));
            ++pos;
        }
    }
}

} // namespace

const QList<TSymbolKey> &SymbolKeys()
{
    // Built on first use and kept for the program's lifetime; C++ runs a local static's
    // initialisation once, even with concurrent callers.
    static const QList<TSymbolKey> keys = makeSymbolKeys();
    return keys;
}

// ---------------------------------------------------------------------------------------------
TKeyButton::TKeyButton(TComponent *AOwner) : TGraphicControl(AOwner)
{
    // Default look: a silver key, 40 x 30, at its current position.
    SetColor(clSilver);
    SetBounds(Left(), Top(), 40, 30);
}

QString TKeyButton::KeyName() const
{
    // Puts the "!" back, so that reading and writing KeyName round-trips: label "Enter" with
    // symbols on reads as "!Enter".
    return FDrawAsSymbol ? u'!' + FLabel : FLabel;
}

void TKeyButton::SetKeyName(const QString &Value)
{
    // Needs at least two characters: "!Enter" turns symbols on with label "Enter", while a lone
    // "!" stays a label with symbols off.
    FDrawAsSymbol = Value.size() > 1 && Value.startsWith(u'!');
    FLabel = FDrawAsSymbol ? Value.mid(1) : Value;
    // Repaints every time, even when the value is unchanged.
    Invalidate();
}

void TKeyButton::SetDrawAsSymbol(bool Value)
{
    if (FDrawAsSymbol != Value) {
        FDrawAsSymbol = Value;
        Invalidate();
    }
}

void TKeyButton::SetDown(bool Value)
{
    if (FDown != Value) {
        FDown = Value;
        Invalidate();
    }
}

void TKeyButton::SetAutoFont(bool Value)
{
    if (FAutoFont != Value) {
        FAutoFont = Value;
        Invalidate();
    }
}

int TKeyButton::LabelWidth(TCanvas *Canvas) const
{
    int width = 0;
    // Uses the same walk and the same advances as PaintTo, so the width is exactly what gets drawn
    // in this canvas font.
    walkLabel(FLabel, FDrawAsSymbol, [&](const TSymbolKey *symbol, const QString &character) {
        width += symbol ? symbolAdvance(Canvas, *symbol) : Canvas->TextWidth(character);
    });
    return width;
}

void TKeyButton::PaintTo(TCanvas *Canvas, int X, int Y)
{
    const int w = Width();
    const int h = Height();
    // The bevel width comes from the height and is at least 3. A 40 x 30 key has b = 5 and corner
    // diameter r = 9, and when down its face shifts by d = 1.
    const int b = qMax(h / 6, 3);
    const int r = 2 * b - 1;
    const int d = FDown ? b / 3 : 0;

    Canvas->Pen()->SetStyle(psSolid);
    Canvas->Pen()->SetWidth(1);
    Canvas->Pen()->SetColor(clBlack);
    Canvas->Brush()->SetStyle(bsSolid);
    Canvas->Brush()->SetColor(keyBodyColor);
    // The body fills the whole key; the shadow and the face are drawn over it.
    Canvas->RoundRect(X, Y, X + w, Y + h, r, r);

    // The shadow is the lower right part of the body, cut along the diagonal from the lower left
    // to the upper right corner.
    const int saved = Canvas->SaveState();
    // For w = 40, h = 30, b = 5 and d = 0 the cut runs (0,30), (10,20), (30,5), (40,0), (40,30).
    // Inside it the body's rounded rectangle is drawn again in the shadow colour.
    const QPolygon cut({QPoint(0, h), QPoint(2 * b, h + d - 2 * b), QPoint(w - 2 * b, b + d), QPoint(w, 0),
                        QPoint(w, h), QPoint(0, h)});
    const QRegion shadowArea(cut.translated(X, Y));
    Canvas->SelectClipRegion(&shadowArea);
    Canvas->Brush()->SetColor(keyShadowColor);
    Canvas->RoundRect(X, Y, X + w, Y + h, r, r);
    // Restores the clip, so the face below is not cut to the shadow area.
    Canvas->RestoreState(saved);

    Canvas->Pen()->SetColor(keyBodyColor);
    Canvas->Brush()->SetColor(keyFaceColor);
    // The face is inset by b at the left, right and bottom, and shifted by d when down. For the 40
    // x 30 key when up, it spans (5,1) to (35,24).
    Canvas->RoundRect(X + b + d, Y + d + 1, X + w + d - b, Y + h + d - b - 1, r, r);

    // A key without a label is just the cap.
    if (FLabel.isEmpty())
        return;
    int marginX = 0, marginY = 0;
    auto measure = [&] {
        marginX = (w - LabelWidth(Canvas)) / 2;
        // Centres the label horizontally in the whole key and vertically in the height above the
        // bottom bevel, using the text height of the whole label.
        marginY = (h - b - Canvas->TextHeight(FLabel)) / 2;
    };
    if (FAutoFont) {
        // The size grows from 8 one point at a time. It stops once the label would leave at most b
        // + 5 at each side or at most 1 above and below, or once the size reaches MaxAutoFontSize.
        // The size before the stopping one is kept, so a label that already stops at 8 gets 7.
        int size = 8;
        Canvas->Font()->SetSize(size);
        for (;;) {
            measure();
            if (marginX <= b + 5 || marginY <= 1 || size >= MaxAutoFontSize)
                break;
            Canvas->Font()->SetSize(++size);
        }
        Canvas->Font()->SetSize(size - 1);
    }
    // Measured again for the final font size.
    measure();
    Canvas->Brush()->SetStyle(bsClear);
    // Text and symbols both move with the face when the key is down.
    int x = X + marginX + d;
    const int y = Y + marginY + d;
    walkLabel(FLabel, FDrawAsSymbol, [&](const TSymbolKey *symbol, const QString &character) {
        if (symbol) {
            drawSymbol(Canvas, *symbol, x, y);
            x += symbolAdvance(Canvas, *symbol);
        } else {
            Canvas->TextOut(x, y, character);
            x += Canvas->TextWidth(character);
        }
    });
}

void TKeyButton::Paint()
{
    TCanvas *canvas = Canvas();
    // PaintTo draws in the canvas's font, so the control's font is copied onto the canvas first.
    canvas->Font()->Assign(Font());
    PaintTo(canvas, 0, 0);
}

// ---------------------------------------------------------------------------------------------
std::unique_ptr<TBitmap> RenderKeyBitmap(const QString &KeyName, const QString &FontName, int FontSize, bool AutoFont)
{
    auto bitmap = std::make_unique<TBitmap>();
    TCanvas *canvas = bitmap->Canvas();
    canvas->Font()->SetName(FontName);
    canvas->Font()->SetSize(FontSize);
    // A temporary key with no owner, destroyed at return, used only for its label layout and
    // painting.
    TKeyButton key;
    key.SetKeyName(KeyName);
    key.SetAutoFont(AutoFont);
    // Measured in the requested font, before any AutoFont change: a 30-pixel label and a 10-pixel
    // "m" give a 42-pixel key.
    const int width = key.LabelWidth(canvas) + 2 + canvas->TextWidth(QStringLiteral("m"));
    const int height = int(std::lround(1.4 * canvas->TextHeight(QStringLiteral("j"))));
    // Bounds must be set before PaintTo, which takes its size from Width and Height.
    key.SetBounds(0, 0, width, height);
    bitmap->SetSize(width, height);
    // With AutoFont on, PaintTo changes the font size of this bitmap's canvas.
    key.PaintTo(canvas, 0, 0);
    return bitmap;
}

QString ShortCutKeyName(TShortCut ShortCut)
{
    // The low byte is the key code; the modifier flags lie above it and are tested further down.
    const int key = ShortCut & 0xFF;
    QString name;
    switch (key) {
    case VK_BACK: name = QStringLiteral("Rück"); break;
    case VK_TAB: name = QStringLiteral("Tab"); break;
    case VK_RETURN: name = QStringLiteral("Enter"); break;
    case VK_ESCAPE: name = QStringLiteral("Esc"); break;
    case VK_SPACE: name = QStringLiteral("Leertaste"); break;
    case VK_PRIOR: name = QStringLiteral("Bild auf"); break;
    case VK_NEXT: name = QStringLiteral("Bild ab"); break;
    case VK_END: name = QStringLiteral("Ende"); break;
    case VK_HOME: name = QStringLiteral("Pos1"); break;
    case VK_LEFT: name = QStringLiteral("Links"); break;
    case VK_UP: name = QStringLiteral("Oben"); break;
    case VK_RIGHT: name = QStringLiteral("Rechts"); break;
    case VK_DOWN: name = QStringLiteral("Unten"); break;
    case VK_INSERT: name = QStringLiteral("Einfg"); break;
    case VK_DELETE: name = QStringLiteral("Entf"); break;
    case VK_SHIFT: name = QStringLiteral("UMSCHALT"); break;
    case VK_CONTROL: name = QStringLiteral("STRG"); break;
    case VK_MENU: name = QStringLiteral("ALT"); break;
    case VK_CAPITAL: name = QStringLiteral("Caps"); break;
    case VK_PAUSE: name = QStringLiteral("Pause"); break;
    case VK_SNAPSHOT: name = QStringLiteral("Druck"); break;
    case VK_NUMLOCK: name = QStringLiteral("Num"); break;
    case VK_SCROLL: name = QStringLiteral("Rollen"); break;
    case VK_MULTIPLY: name = QStringLiteral("Num *"); break;
    case VK_ADD: name = QStringLiteral("Num +"); break;
    case VK_SEPARATOR: name = QStringLiteral("Num Enter"); break;
    case VK_SUBTRACT: name = QStringLiteral("Num -"); break;
    case VK_DECIMAL: name = QStringLiteral("Num ,"); break;
    case VK_DIVIDE: name = QStringLiteral("Num /"); break;
    // The punctuation keys by what they carry on a German keyboard.
    case VK_OEM_1: name = QStringLiteral("Ü"); break;
    case VK_OEM_PLUS: name = QStringLiteral("+"); break;
    case VK_OEM_COMMA: name = QStringLiteral(","); break;
    case VK_OEM_MINUS: name = QStringLiteral("-"); break;
    case VK_OEM_PERIOD: name = QStringLiteral("."); break;
    case VK_OEM_2: name = QStringLiteral("#"); break;
    case VK_OEM_3: name = QStringLiteral("Ö"); break;
    case VK_OEM_4: name = QStringLiteral("ß"); break;
    case VK_OEM_5: name = QStringLiteral("^"); break;
    case VK_OEM_6: name = QStringLiteral("´"); break;
    case VK_OEM_7: name = QStringLiteral("Ä"); break;
    case VK_OEM_102: name = QStringLiteral("<"); break;
    default:
        // Digits and letters name themselves, VK_F1 to VK_F1 + 23 give F1 to F24, and the number
        // pad digits give "Num 0" to "Num 9". Any other code leaves name empty.
        if ((key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z'))
            name = QChar(key);
        else if (key >= VK_F1 && key <= VK_F1 + 23)
            name = u'F' + QString::number(key - VK_F1 + 1);
        else if (key >= VK_NUMPAD0 && key <= VK_NUMPAD0 + 9)
            name = QStringLiteral("Num %1").arg(key - VK_NUMPAD0);
    }
    // An unknown key gives an empty result even when modifiers are set.
    if (name.isEmpty())
        return QString();
    QString text;
    // Modifiers always come in the order Umsch, Strg, Alt: Ctrl+Shift+C gives "Umsch+Strg+C".
    if (ShortCut & scShift)
        text += QStringLiteral("Umsch+");
    if (ShortCut & scCtrl)
        text += QStringLiteral("Strg+");
    if (ShortCut & scAlt)
        text += QStringLiteral("Alt+");
    text += name;
    // A modifier key held with itself (as its own key press reports it) names the key once.
    text.replace(QStringLiteral("Umsch+UMSCHALT"), QStringLiteral("Umsch"));
    text.replace(QStringLiteral("Alt+ALT"), QStringLiteral("Alt"));
    text.replace(QStringLiteral("Strg+STRG"), QStringLiteral("Strg"));
    return text;
}
