/*
 * Draws the tutorial's mouse-cursor pictures and provides the control that shows one of them. A
 * table indexed by cursor type gives each type a name, a number and a mouse button. A list of
 * titles, split into groups by heading entries, maps types to display names in both directions.
 * drawCursor paints each type into a fixed square image, and CursorImage builds all of them once
 * and caches them. TKivCursor keeps a type, lazily turns the cached image into a picture with a
 * transparent background, pins its bounds to that picture and paints it; changing the type drops
 * the picture so the next Paint rebuilds it.
 */
#include "KivCursor.h"

#include "common/StartState.h"
#include "controls/ControlServices.h"
#include "vcl/Graphics.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QPolygon>

#include <array>

KIV_REGISTER_CLASSES(TKivCursor)

// ---------------------------------------------------------------------------------------------
// The type table.

namespace {

// The position in this table is the cursor type number that drawCursor and RestingCursorType
// switch on. The middle number is 1, 2 or 3 for the types drawn with those click badges, and also
// 1 for types 5 and 6. Only types 8, 60 and 61, the ones drawn with an "R" badge, carry mbRight.
constexpr std::array<TKivCursorTypeInfo, KivCursorTypeCount> cursorTypes{{
    {"curNormal", 0, mbLeft},       {"curClick1", 1, mbLeft},        {"curClick2", 2, mbLeft},
    {"curWait", 0, mbLeft},         {"curHelp", 0, mbLeft},          {"curText", 1, mbLeft},
    {"curMove", 1, mbLeft},         {"curClick3", 3, mbLeft},        {"curClickR", 1, mbRight},
    {"curRight", 0, mbLeft},        {"curDrag", 0, mbLeft},          {"curDragP", 0, mbLeft},
    {"curExCrossb", 0, mbLeft},     {"curExCross", 0, mbLeft},       {"curClickR1", 1, mbLeft},
    {"curClickR2", 2, mbLeft},      {"curExCross1", 1, mbLeft},      {"curExCross2", 2, mbLeft},
    {"curExCrossb1", 1, mbLeft},    {"curExCrossb2", 2, mbLeft},     {"curFields", 0, mbLeft},
    {"curFieldd", 0, mbLeft},       {"curFieldz", 0, mbLeft},        {"curFieldr", 0, mbLeft},
    {"curFieldro", 0, mbLeft},      {"curwoFormat", 0, mbLeft},      {"curwoTabpaint", 0, mbLeft},
    {"curwoTabDel", 0, mbLeft},     {"curwoPaint", 0, mbLeft},       {"curZoom0", 0, mbLeft},
    {"curZoom1", 0, mbLeft},        {"curFieldHor", 0, mbLeft},      {"curFieldVer", 0, mbLeft},
    {"curAc_Finger", 0, mbLeft},    {"curAc_Hand", 0, mbLeft},       {"curAc_Input", 0, mbLeft},
    {"curAc_Line", 0, mbLeft},      {"curAc_Rect", 0, mbLeft},       {"curAc_Text", 0, mbLeft},
    {"curColHor", 0, mbLeft},       {"curColVer", 0, mbLeft},        {"curClick0", 0, mbLeft},
    {"curOrg_Unten", 0, mbLeft},    {"curOrg_Oben", 0, mbLeft},      {"curOrg_Rechts", 0, mbLeft},
    {"curOrg_Links", 0, mbLeft},    {"curOrg_Assis", 0, mbLeft},     {"curPP_Textfield", 0, mbLeft},
    {"curOff_MoveCur", 0, mbLeft},  {"curOff_RotateCur", 0, mbLeft}, {"curOff_Rotate", 0, mbLeft},
    {"curWo_Text", 0, mbLeft},      {"curWo_Textl", 0, mbLeft},      {"curFieldDiagr", 0, mbLeft},
    {"curFieldDiagl", 0, mbLeft},   {"curAc_SizeField", 0, mbLeft},  {"curHand", 0, mbLeft},
    {"curHand1", 1, mbLeft},        {"curWo_Textc", 0, mbLeft},      {"curWo_Textr", 0, mbLeft},
    {"curExCrossr", 1, mbRight},    {"curExCrossbr", 1, mbRight},    {"curMsPrj_Arr1", 0, mbLeft},
    {"curMsPrj_Arr2", 0, mbLeft},   {"curWo_SpaceShow", 0, mbLeft},  {"curWo_SpaceHide", 0, mbLeft},
    {"curEditText", 0, mbLeft},
}};

} // namespace

// Falls back to entry 0 for any index outside the table, so callers always get a valid reference.
// Index 0 is folded into the same branch, which changes nothing because it already names entry 0.
const TKivCursorTypeInfo &CursorTypeInfo(int Index)
{
    if (Index < 1 || Index >= KivCursorTypeCount)
        Index = 0;
    return cursorTypes[std::size_t(Index)];
}

// Maps a cursor type to the type shown when no click is being demonstrated. Types 16 and 17 (small
// cross with a click badge) become 13, the plain small cross. Types 18 and 19 (big cross with a
// badge) become 12. The other listed badge types become 0, the plain arrow. Any other type,
// including unknown numbers, is returned unchanged.
int RestingCursorType(int CursorType)
{
    switch (CursorType) {
    case 16:
    case 17:
        return 13;
    case 18:
    case 19:
        return 12;
    case 1:
    case 2:
    case 7:
    case 8:
    case 14:
    case 15:
    case 41:
    case 57:
    case 60:
    case 61:
        return 0;
    default:
        return CursorType;
    }
}

// ---------------------------------------------------------------------------------------------
// Titles.

const QList<TKivCursorTitle> &CursorTitles()
{
    // Built once, on the first call, by an immediately invoked lambda. A function-local static is
    // initialised only once, even if several threads call at the same time.
    static const QList<TKivCursorTitle> titles = [] {
        // Entries whose type is the heading marker open a named group, for example "Excel". Titles
        // repeat across groups: "1x Klick" stands for types 1, 14, 16, 18 and 57-adjacent entries
        // alike, and "Spalte verschieben" for both 20 and 39.
        const std::pair<const char *, int> entries[] = {
            {"Standard", 1000},           {"Normal links", 0},           {"0x Klick, Enter", 41},
            {"1x Klick", 1},              {"2x Klick", 2},               {"3x Klick", 7},
            {"1x Rechtsklick", 8},        {"Normal rechts", 9},          {"1x Klick", 14},
            {"2x Klick", 15},             {"Texteingabe", 5},            {"Texteingabe2", 66},
            {"Wartezustand", 3},          {"Hilfe", 4},                  {"Verschieben", 6},
            {"Hand", 56},                 {"Hand 1x Klick", 57},         {"Office", 1000},
            {"Drag", 10},                 {"Drag-Plus", 11},             {"Spalte verschieben", 20},
            {"Spalte markieren", 21},     {"Zeile verschieben", 22},     {"Zeile markieren", 23},
            {"Feld markieren", 24},       {"Feld hor vergrößern", 31},   {"Feld ver vergrößern", 32},
            {"Feld diag vergrößern", 53}, {"Feld diag vergrößern", 54},  {"Spalte verschieben", 39},
            {"Zeile verschieben", 40},    {"Zoom minus", 29},            {"Zoom plus", 30},
            {"Verschieben +Cursor", 48},  {"Rotieren", 50},              {"Rotieren +Cursor", 49},
            {"Word", 1000},               {"Format übertragen", 25},     {"Zeichen hervorheben", 28},
            {"Tabelle zeichnen", 26},     {"Tabelle löschen", 27},       {"Text einfügen", 51},
            {"Text links einfügen", 52},  {"Text zentr einfügen", 58},   {"Text rechts einfügen", 59},
            {"Platz einblenden", 64},     {"Platz ausblenden", 65},      {"Excel", 1000},
            {"Kreuz klein", 13},          {"1x Klick", 16},              {"2x Klick", 17},
            {"1x Rechtsklick", 60},       {"Kreuz groß", 12},            {"1x Klick", 18},
            {"2x Klick", 19},             {"1x Rechtsklick", 61},        {"Access", 1000},
            {"Formular Text", 38},        {"Formular Eingabe", 35},      {"Formular Rahmen", 37},
            {"Formular Linie", 36},       {"Formular vergrößern", 55},   {"Schwarzer Finger", 33},
            {"Schwarze Hand", 34},        {"Powerpoint", 1000},          {"TextFeld", 47},
            {"Organigramm", 1000},        {"Assistent", 46},             {"Unten", 42},
            {"Oben", 43},                 {"Rechts", 44},                {"Links", 45},
            {"MsProject", 1000},          {"Pfeil rechts", 62},          {"Pfeil rechts", 63},
        };
        QList<TKivCursorTitle> list;
        // The titles are written as UTF-8 literals, so they are decoded with fromUtf8 to keep
        // characters such as "ö" and "ß" intact.
        for (const auto &[title, type] : entries)
            list.append({QString::fromUtf8(title), type});
        return list;
    }();
    return titles;
}

// Returns the first title listed for the type, or an empty string when the type has none. For
// example, 14 gives "1x Klick".
QString CursorTitleOf(int CursorType)
{
    for (const TKivCursorTitle &t : CursorTitles())
        if (t.CursorType == CursorType)
            return t.Title;
    return QString();
}

// Matches without regard to case and returns the first hit. Because of the repeated titles, "1x
// klick" gives 1, and "Spalte verschieben" gives 20 even though it also names 39. A title that
// names a heading, or matches nothing, gives -1.
int CursorTypeOfTitle(const QString &Title)
{
    for (const TKivCursorTitle &t : CursorTitles()) {
        if (t.Title.compare(Title, Qt::CaseInsensitive) == 0)
            return t.CursorType == KivCursorHeading ? -1 : t.CursorType;
    }
    return -1;
}

// ---------------------------------------------------------------------------------------------
// The pictures: simple shapes of our own, drawn once without anti-aliasing so that no pixel
// blends into the white background colour. Shapes with a tip have it at the top-left corner,
// where the cursor's position lies; shapes without one are centred.

namespace {

const QColor ink(0, 0, 0);
// Near-white fill sits on top of the background that ensurePicture later keys out as transparent.
const QColor fill(250, 250, 250); // near white: the pure white is the transparent colour
const QColor leftBadge(200, 30, 30);
const QColor rightBadge(30, 80, 200);

// The arrow outline has its tip at (0,0). When mirrored, each x becomes 31 - x, which moves the
// tip to the top-right corner; for example, (12,12) becomes (19,12).
QPolygon arrowShape(bool mirrored)
{
    QPolygon p({QPoint(0, 0), QPoint(0, 17), QPoint(4, 13), QPoint(7, 20), QPoint(10, 19), QPoint(7, 12),
                QPoint(12, 12)});
    if (mirrored)
        for (QPoint &pt : p)
            pt.setX(31 - pt.x());
    return p;
}

void drawArrow(QPainter &g, bool mirrored = false)
{
    g.setPen(ink);
    g.setBrush(fill);
    g.drawPolygon(arrowShape(mirrored));
}

// A round badge at the bottom right holding a short text (the click count, "R" for a click of
// the right button).
void drawBadge(QPainter &g, const QString &text, const QColor &colour)
{
    g.setPen(ink);
    g.setBrush(colour);
    // The 13-pixel circle spans 18 to 30 on both axes, so it stays inside the 32-pixel square the
    // mirroring assumes.
    g.drawEllipse(QRect(18, 18, 13, 13));
    QFont f(QStringLiteral("Liberation Sans"));
    f.setPixelSize(10);
    f.setBold(true);
    // Text is also drawn without smoothing, so the digit adds no blended pixels.
    f.setStyleStrategy(QFont::NoAntialias);
    g.setFont(f);
    g.setPen(Qt::white);
    g.drawText(QRect(18, 18, 14, 14), Qt::AlignCenter, text);
}

// cx is the column of the stem; drawTextLines and type 51 pass 8 to move the I-beam left and make
// room for other marks. The serifs leave a one-pixel gap on each side of the stem.
void drawIBeam(QPainter &g, int cx = 16)
{
    g.setPen(QPen(ink, 1));
    g.drawLine(cx, 6, cx, 25);
    g.drawLine(cx - 3, 5, cx - 1, 5);
    g.drawLine(cx + 1, 5, cx + 3, 5);
    g.drawLine(cx - 3, 26, cx - 1, 26);
    g.drawLine(cx + 1, 26, cx + 3, 26);
}

void drawCross(QPainter &g, bool big)
{
    // Big draws the filled, outlined cross used by types 12, 18, 19 and 61. Otherwise a
    // 2-pixel-wide plus sign is drawn.
    if (big) {
        // A thick white cross with a black outline (the sheet cursor).
        QPolygon p({QPoint(12, 4), QPoint(19, 4), QPoint(19, 12), QPoint(27, 12), QPoint(27, 19), QPoint(19, 19),
                    QPoint(19, 27), QPoint(12, 27), QPoint(12, 19), QPoint(4, 19), QPoint(4, 12), QPoint(12, 12)});
        g.setPen(ink);
        g.setBrush(fill);
        g.drawPolygon(p);
    } else {
        g.setPen(QPen(ink, 2));
        g.drawLine(16, 6, 16, 26);
        g.drawLine(6, 16, 26, 16);
    }
}

// A filled arrow from a to b with a head of the given size.
void drawLineArrow(QPainter &g, QPointF a, QPointF b, double head, int width, bool bothEnds = false)
{
    // A flat cap keeps the shaft from reaching past its end points.
    g.setPen(QPen(ink, width, Qt::SolidLine, Qt::FlatCap));
    QLineF line(a, b);
    QLineF shaft(line);
    // The shaft stops one head-length short of b so its thick pen does not poke through the
    // arrowhead's tip. For a from (2,16) to b (30,16) with head 6, the shaft ends at x 24.
    shaft.setLength(std::max(0.0, line.length() - head));
    // With two heads the shaft also starts one head-length in from a. In the same example it
    // starts at x 8 (6/28 of the way), so it runs from 8 to 24.
    if (bothEnds)
        shaft.setP1(line.pointAt(head / line.length()));
    g.drawLine(shaft);
    // Builds a triangle from a unit pointing from the tip back along the line, scaled to the head
    // size and turned by plus and minus 30 degrees. The tip and the two rotated end points are the
    // triangle's corners.
    auto headAt = [&](QPointF tip, QPointF from) {
        QLineF dir(tip, from);
        dir.setLength(head);
        QLineF l = dir;
        l.setAngle(dir.angle() + 30);
        QLineF r = dir;
        r.setAngle(dir.angle() - 30);
        g.setPen(ink);
        g.setBrush(ink);
        g.drawPolygon(QPolygonF({tip, l.p2(), r.p2()}));
    };
    headAt(b, a);
    if (bothEnds)
        headAt(a, b);
}

// Outlines the glass in the fill colour first, then draws a black triangle on top for the sand in
// the lower bulb.
void drawHourglass(QPainter &g)
{
    g.setPen(ink);
    g.setBrush(fill);
    g.drawPolygon(QPolygon({QPoint(8, 4), QPoint(24, 4), QPoint(24, 7), QPoint(17, 15), QPoint(24, 24),
                            QPoint(24, 27), QPoint(8, 27), QPoint(8, 24), QPoint(15, 15), QPoint(8, 7)}));
    g.setBrush(ink);
    g.drawPolygon(QPolygon({QPoint(11, 24), QPoint(21, 24), QPoint(16, 19)}));
}

// Black fills the whole hand in ink (types 33 and 34). The white hand instead gets finger lines so
// its outline still reads; type 34 draws its own light finger lines over the black hand.
void drawHand(QPainter &g, bool black)
{
    g.setPen(ink);
    g.setBrush(black ? ink : fill);
    QPainterPath p;
    p.moveTo(6, 1);
    p.lineTo(9, 1);
    p.lineTo(9, 11);
    p.lineTo(12, 10);
    p.lineTo(15, 11);
    p.lineTo(18, 12);
    p.lineTo(21, 14);
    p.lineTo(21, 22);
    p.lineTo(18, 27);
    p.lineTo(9, 27);
    p.lineTo(3, 18);
    p.lineTo(3, 15);
    p.lineTo(6, 16);
    p.closeSubpath();
    g.drawPath(p);
    if (!black) {
        g.drawLine(12, 11, 12, 16);
        g.drawLine(15, 12, 15, 16);
        g.drawLine(18, 13, 18, 16);
    }
}

void drawMagnifier(QPainter &g, bool plus)
{
    g.setPen(QPen(ink, 2));
    g.setBrush(fill);
    g.drawEllipse(QRect(3, 3, 16, 16));
    // The 4-pixel handle uses a flat cap so it ends exactly at (27,27). The minus bar is always
    // drawn, and plus adds the vertical bar.
    g.setPen(QPen(ink, 4, Qt::SolidLine, Qt::FlatCap));
    g.drawLine(17, 17, 27, 27);
    g.setPen(QPen(ink, 2));
    g.drawLine(7, 11, 15, 11);
    if (plus)
        g.drawLine(11, 7, 11, 15);
}

// The dotted rectangle is the dragged item. Plus adds a solid box with a plus sign at the lower
// right, which is what sets type 11 apart from type 10.
void drawSmallBox(QPainter &g, bool plus)
{
    g.setPen(QPen(ink, 1, Qt::DotLine));
    g.setBrush(Qt::NoBrush);
    g.drawRect(QRect(12, 20, 10, 8));
    if (plus) {
        g.setPen(ink);
        g.setBrush(fill);
        g.drawRect(QRect(22, 22, 8, 8));
        g.drawLine(24, 26, 28, 26);
        g.drawLine(26, 24, 26, 28);
    }
}

// Arrow pointer plus a small box and a thin arrow from "from" to "to". Types 42 to 46 differ only
// in the direction of that arrow.
void drawOrgBox(QPainter &g, QPointF from, QPointF to)
{
    drawArrow(g);
    g.setPen(ink);
    g.setBrush(fill);
    g.drawRect(QRect(14, 12, 12, 8));
    drawLineArrow(g, from, to, 4, 1);
}

void drawParagraph(QPainter &g, bool hidden)
{
    drawArrow(g);
    QFont f(QStringLiteral("Liberation Serif"));
    f.setPixelSize(16);
    f.setBold(true);
    f.setStyleStrategy(QFont::NoAntialias);
    g.setFont(f);
    g.setPen(ink);
    g.drawText(QRect(14, 12, 16, 18), Qt::AlignCenter, QStringLiteral("\u00B6"));
    // The hidden variant strikes the paragraph mark through with a red diagonal.
    if (hidden) {
        g.setPen(QPen(leftBadge, 2));
        g.drawLine(14, 28, 30, 12);
    }
}

void drawTextLines(QPainter &g, int align)
{
    drawIBeam(g, 8);
    g.setPen(ink);
    for (int row = 0; row < 4; ++row) {
        const int len = (row % 2) ? 10 : 14;
        // align < 0 starts each line at x 14. align 0 centres it in 14..28. align > 0 ends it at
        // 28. Rows alternate between 14 and 10 pixels long; a 10-pixel row runs from 16 to 26 when
        // centred and from 18 to 28 when right-aligned. The rows sit at y 10, 14, 18 and 22.
        const int left = align < 0 ? 14 : align == 0 ? 14 + (14 - len) / 2 : 28 - len;
        g.drawLine(left, 10 + row * 4, left + len, 10 + row * 4);
    }
}

void drawRotate(QPainter &g)
{
    g.setPen(QPen(ink, 2));
    g.setBrush(Qt::NoBrush);
    // Qt arc angles are in sixteenths of a degree. This is a 280-degree arc starting at 30
    // degrees, which leaves a gap where the arrowhead polygon sits.
    g.drawArc(QRect(8, 8, 18, 18), 30 * 16, 280 * 16);
    g.setBrush(ink);
    g.setPen(ink);
    g.drawPolygon(QPolygon({QPoint(23, 4), QPoint(28, 11), QPoint(20, 12)}));
}

// Switches on the type number, in the same order as the type table. A number with no case leaves
// only the background. Each call creates a new image; CursorImage is what caches them.
QImage drawCursor(int type)
{
    QImage image(KivCursorSize, KivCursorSize, QImage::Format_RGB32);
    // Every pixel starts as the background colour. The colour used here is the one ensurePicture
    // later finds in the bottom-left corner and turns transparent, as long as no shape covers that
    // corner.
    image.fill(CursorImageBackground);
    QPainter g(&image);
    g.setRenderHint(QPainter::Antialiasing, false);
    g.setRenderHint(QPainter::TextAntialiasing, false);
    switch (type) {
    case 0: drawArrow(g); break;
    case 1: drawArrow(g); drawBadge(g, QStringLiteral("1"), leftBadge); break;
    case 2: drawArrow(g); drawBadge(g, QStringLiteral("2"), leftBadge); break;
    case 3: drawHourglass(g); break;
    case 4: {
        drawArrow(g);
        QFont f(QStringLiteral("Liberation Sans"));
        f.setPixelSize(14);
        f.setBold(true);
        f.setStyleStrategy(QFont::NoAntialias);
        g.setFont(f);
        g.setPen(ink);
        g.drawText(QRect(14, 8, 14, 16), Qt::AlignCenter, QStringLiteral("?"));
        break;
    }
    case 5: drawIBeam(g); break;
    case 6:
        drawLineArrow(g, {16, 16}, {16, 2}, 5, 2);
        drawLineArrow(g, {16, 16}, {16, 30}, 5, 2);
        drawLineArrow(g, {16, 16}, {2, 16}, 5, 2);
        drawLineArrow(g, {16, 16}, {30, 16}, 5, 2);
        break;
    case 7: drawArrow(g); drawBadge(g, QStringLiteral("3"), leftBadge); break;
    case 8: drawArrow(g); drawBadge(g, QStringLiteral("R"), rightBadge); break;
    case 9: drawArrow(g, true); break;
    case 10: drawArrow(g); drawSmallBox(g, false); break;
    case 11: drawArrow(g); drawSmallBox(g, true); break;
    case 12: drawCross(g, true); break;
    case 13: drawCross(g, false); break;
    case 14: drawArrow(g, true); drawBadge(g, QStringLiteral("1"), leftBadge); break;
    case 15: drawArrow(g, true); drawBadge(g, QStringLiteral("2"), leftBadge); break;
    case 16: drawCross(g, false); drawBadge(g, QStringLiteral("1"), leftBadge); break;
    case 17: drawCross(g, false); drawBadge(g, QStringLiteral("2"), leftBadge); break;
    case 18: drawCross(g, true); drawBadge(g, QStringLiteral("1"), leftBadge); break;
    case 19: drawCross(g, true); drawBadge(g, QStringLiteral("2"), leftBadge); break;
    case 20: drawLineArrow(g, {16, 2}, {16, 28}, 7, 2); break;
    case 21: drawLineArrow(g, {16, 2}, {16, 28}, 9, 5); break;
    case 22: drawLineArrow(g, {2, 16}, {28, 16}, 7, 2); break;
    case 23: drawLineArrow(g, {2, 16}, {28, 16}, 9, 5); break;
    case 24: drawLineArrow(g, {28, 28}, {3, 3}, 9, 4); break;
    case 25:
        drawArrow(g);
        g.setPen(ink);
        g.setBrush(QColor(230, 180, 60));
        g.drawRect(QRect(15, 10, 12, 6));
        g.setBrush(ink);
        g.drawRect(QRect(20, 16, 3, 12));
        break;
    case 26:
        g.setPen(QPen(ink, 3, Qt::SolidLine, Qt::FlatCap));
        g.drawLine(4, 28, 24, 8);
        g.setPen(ink);
        g.drawLine(2, 30, 4, 28);
        break;
    case 27:
        g.setPen(ink);
        g.setBrush(QColor(240, 150, 160));
        g.drawPolygon(QPolygon({QPoint(4, 22), QPoint(18, 8), QPoint(26, 16), QPoint(12, 30)}));
        break;
    case 28:
        g.setPen(ink);
        g.setBrush(QColor(250, 240, 40));
        g.drawPolygon(QPolygon({QPoint(2, 30), QPoint(6, 20), QPoint(20, 6), QPoint(26, 12), QPoint(12, 26)}));
        break;
    case 29: drawMagnifier(g, false); break;
    case 30: drawMagnifier(g, true); break;
    case 31: drawLineArrow(g, {2, 16}, {30, 16}, 6, 2, true); break;
    case 32: drawLineArrow(g, {16, 2}, {16, 30}, 6, 2, true); break;
    case 33: drawHand(g, true); break;
    case 34:
        drawHand(g, true);
        g.setPen(fill);
        g.drawLine(12, 13, 12, 17);
        g.drawLine(15, 14, 15, 17);
        break;
    case 35:
        drawArrow(g);
        g.setPen(ink);
        g.setBrush(fill);
        g.drawRect(QRect(12, 18, 18, 10));
        g.drawLine(14, 20, 14, 26);
        break;
    case 36: drawArrow(g); g.setPen(QPen(ink, 2)); g.drawLine(14, 28, 30, 16); break;
    case 37: drawArrow(g); g.setPen(ink); g.setBrush(Qt::NoBrush); g.drawRect(QRect(14, 16, 16, 12)); break;
    case 38: {
        drawArrow(g);
        QFont f(QStringLiteral("Liberation Serif"));
        f.setPixelSize(16);
        f.setBold(true);
        f.setStyleStrategy(QFont::NoAntialias);
        g.setFont(f);
        g.setPen(ink);
        g.drawText(QRect(14, 12, 16, 18), Qt::AlignCenter, QStringLiteral("A"));
        break;
    }
    case 39:
        g.setPen(QPen(ink, 2));
        g.drawLine(16, 6, 16, 26);
        drawLineArrow(g, {14, 16}, {2, 16}, 5, 2);
        drawLineArrow(g, {18, 16}, {30, 16}, 5, 2);
        break;
    case 40:
        g.setPen(QPen(ink, 2));
        g.drawLine(6, 16, 26, 16);
        drawLineArrow(g, {16, 14}, {16, 2}, 5, 2);
        drawLineArrow(g, {16, 18}, {16, 30}, 5, 2);
        break;
    case 41: drawArrow(g); drawBadge(g, QStringLiteral("0"), leftBadge); break;
    case 42: drawOrgBox(g, {20, 20}, {20, 30}); break;
    case 43: drawOrgBox(g, {20, 12}, {20, 2}); break;
    case 44: drawOrgBox(g, {26, 16}, {31, 16}); break;
    case 45: drawOrgBox(g, {14, 16}, {8, 24}); break;
    case 46: drawOrgBox(g, {20, 20}, {28, 28}); break;
    case 47:
        g.setPen(ink);
        g.drawLine(16, 4, 16, 28);
        g.drawLine(4, 16, 28, 16);
        g.setBrush(Qt::NoBrush);
        g.drawRect(QRect(18, 18, 10, 8));
        break;
    case 48:
        drawArrow(g);
        drawLineArrow(g, {22, 22}, {22, 13}, 4, 1);
        drawLineArrow(g, {22, 22}, {22, 31}, 4, 1);
        drawLineArrow(g, {22, 22}, {13, 22}, 4, 1);
        drawLineArrow(g, {22, 22}, {31, 22}, 4, 1);
        break;
    case 49:
        drawArrow(g);
        g.setPen(QPen(ink, 2));
        g.setBrush(Qt::NoBrush);
        g.drawArc(QRect(15, 15, 14, 14), 30 * 16, 280 * 16);
        break;
    case 50: drawRotate(g); break;
    case 51:
        drawIBeam(g, 8);
        g.setPen(ink);
        g.setBrush(Qt::NoBrush);
        g.drawRect(QRect(13, 8, 16, 16));
        break;
    case 52: drawTextLines(g, -1); break;
    case 53: drawLineArrow(g, {4, 4}, {28, 28}, 6, 2, true); break;
    case 54: drawLineArrow(g, {28, 4}, {4, 28}, 6, 2, true); break;
    case 55:
        g.setPen(ink);
        g.setBrush(Qt::NoBrush);
        g.drawRect(QRect(2, 2, 16, 16));
        drawLineArrow(g, {14, 14}, {30, 30}, 6, 2);
        break;
    case 56: drawHand(g, false); break;
    case 57: drawHand(g, false); drawBadge(g, QStringLiteral("1"), leftBadge); break;
    case 58: drawTextLines(g, 0); break;
    case 59: drawTextLines(g, 1); break;
    case 60: drawCross(g, false); drawBadge(g, QStringLiteral("R"), rightBadge); break;
    case 61: drawCross(g, true); drawBadge(g, QStringLiteral("R"), rightBadge); break;
    case 62: drawLineArrow(g, {2, 16}, {30, 16}, 11, 6); break;
    case 63: {
        g.setPen(ink);
        g.setBrush(fill);
        g.drawPolygon(QPolygon({QPoint(2, 12), QPoint(18, 12), QPoint(18, 5), QPoint(30, 16), QPoint(18, 27),
                                QPoint(18, 20), QPoint(2, 20)}));
        break;
    }
    case 64: drawParagraph(g, false); break;
    case 65: drawParagraph(g, true); break;
    case 66:
        drawIBeam(g);
        g.setPen(ink);
        g.drawLine(19, 24, 27, 24);
        break;
    default: break;
    }
    // Ends painting before the image is returned, so the painter no longer refers to it.
    g.end();
    return image;
}

} // namespace

// Draws all the types on the first call and keeps them for the life of the program. Returned
// references therefore stay valid.
const QImage &CursorImage(int CursorType)
{
    static const QList<QImage> images = [] {
        QList<QImage> list;
        for (int i = 0; i < KivCursorTypeCount; ++i)
            list.append(drawCursor(i));
        return list;
    }();
    // A static empty image lets out-of-range types return a reference without building anything.
    // TKivCursor treats this null image as "nothing to draw".
    static const QImage none;
    if (CursorType < 0 || CursorType >= KivCursorTypeCount)
        return none;
    return images.at(CursorType);
}

// ---------------------------------------------------------------------------------------------
TKivCursor::TKivCursor(TComponent *AOwner) : TTopTransControl(AOwner)
{
    // Starts as a KivCursorSize square. While no picture exists yet, the SetBounds override passes
    // this size through unchanged.
    SetBounds(Left(), Top(), KivCursorSize, KivCursorSize);
    SetTransparent(true);
}

TKivCursor::~TKivCursor() = default;

void TKivCursor::SetCursorType(int Value)
{
    // Ignoring an unchanged type avoids throwing away the built picture and repainting for
    // nothing.
    if (Value == FCursorType)
        return;
    FCursorType = Value;
    // Clearing the picture makes the next Paint rebuild it from the new type's image through
    // ensurePicture.
    FPicture = QImage();
    Invalidate();
}

QString TKivCursor::CursorTitle() const
{
    return CursorTitleOf(FCursorType);
}

void TKivCursor::SetCursorTitle(const QString &Value)
{
    const int type = CursorTypeOfTitle(Value);
    // An unknown title, or one that names a heading, gives a negative type and leaves the current
    // type as it is.
    if (type >= 0)
        SetCursorType(type);
}

void TKivCursor::MoveTo(int X, int Y)
{
    // Does nothing until kiv::Started is set. Otherwise the move, with an empty done procedure and
    // the current type, goes to the host CursorHostOf finds, and nothing happens when there is
    // none.
    if (!kiv::Started)
        return;
    if (IKivCursorHost *host = CursorHostOf(this))
        host->MoveCursorTo(X, Y, TKivDoneProc(), FCursorType);
}

void TKivCursor::ensurePicture()
{
    // Builds the picture only once per type; SetCursorType clears it when the type changes.
    if (!FPicture.isNull())
        return;
    const QImage &image = CursorImage(FCursorType);
    if (image.isNull())
        return;
    // The transparent colour is the picture's own background.
    QImage picture = image.convertToFormat(QImage::Format_ARGB32);
    // The bottom-left pixel is taken as the transparent key, so any pixel of exactly that colour,
    // even inside a shape, becomes clear.
    const QRgb key = picture.pixel(0, picture.height() - 1);
    for (int y = 0; y < picture.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(picture.scanLine(y));
        for (int x = 0; x < picture.width(); ++x)
            if (line[x] == key)
                line[x] = 0;
    }
    // Premultiplied ARGB is the format QPainter draws fastest.
    FPicture = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // FPicture is already set at this point, so the SetBounds override forces the picture's own
    // size as well.
    if (Width() != FPicture.width() || Height() != FPicture.height())
        SetBounds(Left(), Top(), FPicture.width(), FPicture.height());
}

void TKivCursor::Paint()
{
    // Base painting comes first so the picture is drawn on top of it. A type outside the table
    // gives a null image and leaves only the base painting.
    TTopTransControl::Paint();
    ensurePicture();
    if (!FPicture.isNull())
        Canvas()->DrawImage(0, 0, FPicture);
}

void TKivCursor::SetBounds(int ALeft, int ATop, int AWidth, int AHeight)
{
    // The cursor keeps the size of its picture.
    if (!FPicture.isNull()) {
        // Any size passed in is replaced by the picture's size once a picture exists, so resizing
        // from outside never stretches or crops the cursor.
        AWidth = FPicture.width();
        AHeight = FPicture.height();
    }
    TTopTransControl::SetBounds(ALeft, ATop, AWidth, AHeight);
}

IKivCursorHost *CursorHostOf(TControl *Control)
{
    // Returns whatever EnclosingImplementer yields for IKivCursorHost, which may be null; MoveTo
    // checks for that.
    return EnclosingImplementer<IKivCursorHost>(Control);
}
