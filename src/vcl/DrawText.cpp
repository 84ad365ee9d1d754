// TCanvas::DrawText: the framework's formatted text output (alignment, word wrap, single line,
// tab expansion, accelerator prefixes, ellipsis and rectangle calculation).
#include "Graphics.h"

#include <QFontMetrics>

namespace {

// One output line as a span [start, start + length) of the prefix-stripped text; shown and width
// are filled in later from that span, after any ellipsis.
struct Line
{
    int start = 0;
    int length = 0;
    QString shown; // text as drawn (after ellipsis)
    int width = 0;
};

// Measures strings for DrawText so that wrapping, ellipsis and alignment all use the same widths,
// with tabs expanded only when DT_EXPANDTABS is set.
class Layout
{
public:
    Layout(const QFontMetrics &fm, unsigned format) : fm(fm), format(format)
    {
        // Tab stops default to 8 average characters; with DT_TABSTOP, bits 8 to 15 of format give
        // the count instead, e.g. 4 there and an average width of 7 gives tabWidth 28. max(1, ...)
        // keeps the divisions by tabWidth from dividing by zero.
        int chars = 8;
        if ((format & DT_TABSTOP) && ((format >> 8) & 0xFF))
            chars = int((format >> 8) & 0xFF);
        tabWidth = std::max(1, chars * fm.averageCharWidth());
    }

    int width(const QString &s) const
    {
        if (!(format & DT_EXPANDTABS) || !s.contains(QLatin1Char('\t')))
            return fm.horizontalAdvance(s);
        int pos = 0;
        const QStringList parts = s.split(QLatin1Char('\t'));
        for (int i = 0; i < parts.size(); ++i) {
            pos += fm.horizontalAdvance(parts.at(i));
            // Each tab moves pos to the next multiple of tabWidth, always forward: pos 70 with
            // tabWidth 64 gives 128, and pos exactly 64 also gives 128.
            if (i + 1 < parts.size())
                pos = (pos / tabWidth + 1) * tabWidth;
        }
        return pos;
    }

    const QFontMetrics &fm;
    unsigned format;
    // The constructor always overwrites this value.
    int tabWidth = 64;
};

// Removes accelerator prefixes: "&&" gives "&", "&x" gives an underlined x.
QString stripPrefixes(const QString &text, QList<int> *underlined)
{
    // Example: "&Datei && Mehr" gives "Datei & Mehr" with underlined {0}; a lone "&" at the very
    // end is dropped.
    QString out;
    out.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('&') && i + 1 < text.size()) {
            ++i;
            // The index is taken before the append, so it points at the character appended next in
            // out, the same text the line spans refer to.
            if (text.at(i) != QLatin1Char('&') && underlined)
                underlined->append(int(out.size()));
            out.append(text.at(i));
            continue;
        }
        if (c == QLatin1Char('&'))
            continue;
        out.append(c);
    }
    return out;
}

// Breaks one paragraph [start, end) of text into lines no wider than maxWidth, at blanks.
void wrapParagraph(const QString &text, int start, int end, int maxWidth, const Layout &layout, bool breakWords,
                   QList<Line> &lines)
{
    // Each pass emits one line starting at lineStart. An empty paragraph still yields one empty
    // line so that a blank line keeps its height.
    int lineStart = start;
    while (true) {
        if (lineStart >= end) {
            if (lineStart == start)
                lines.append(Line{start, 0, QString(), 0});
            return;
        }
        // Take as many words as fit.
        int pos = lineStart;
        int lastFit = -1; // end of the last word that fits
        while (pos < end) {
            int wordEnd = pos;
            while (wordEnd < end && text.at(wordEnd) != QLatin1Char(' ') && text.at(wordEnd) != QLatin1Char('\t'))
                ++wordEnd;
            // The width is measured from lineStart to the end of this word, so it includes the
            // earlier words and the blanks between them.
            const int w = layout.width(text.mid(lineStart, wordEnd - lineStart));
            if (w > maxWidth && lastFit >= 0)
                break;
            // Only the first word on a line gets here. The cut starts at lineStart + 1, so at
            // least one character is taken even if it alone is too wide, and each pass advances.
            if (w > maxWidth && breakWords) {
                // A word wider than the line: cut it where it stops fitting.
                int cut = lineStart + 1;
                while (cut < wordEnd && layout.width(text.mid(lineStart, cut + 1 - lineStart)) <= maxWidth)
                    ++cut;
                lastFit = cut;
                break;
            }
            // Without breakWords, an overwide first word is kept whole and ends the line at 355.
            lastFit = wordEnd;
            pos = wordEnd;
            while (pos < end && (text.at(pos) == QLatin1Char(' ') || text.at(pos) == QLatin1Char('\t')))
                ++pos;
            if (w > maxWidth)
                break;
        }
        if (lastFit < 0)
            lastFit = end;
        lines.append(Line{lineStart, lastFit - lineStart, QString(), 0});
        // Blanks at a break are dropped.
        int next = lastFit;
        // Only spaces are skipped at a break; a tab right after the break starts the next line.
        while (next < end && text.at(next) == QLatin1Char(' '))
            ++next;
        // When only blanks remain, no trailing empty line is added.
        if (next >= end)
            return;
        lineStart = next;
    }
}

} // namespace

int TCanvas::DrawText(const QString &source, TRect &r, unsigned format)
{
    const QFontMetrics fm(FFont->Handle());
    Layout layout(fm, format);
    const int lineHeight = fm.ascent() + fm.descent() + ((format & DT_EXTERNALLEADING) ? fm.leading() : 0);

    QList<int> underlined;
    // Underline positions index into the stripped text, the same text all Line spans refer to.
    QString text = (format & DT_NOPREFIX) ? source : stripPrefixes(source, &underlined);
    // DT_HIDEPREFIX still removes the "&" characters but draws no underlines.
    if (format & DT_HIDEPREFIX)
        underlined.clear();

    QList<Line> lines;
    if (!text.isEmpty()) {
        // Line breaks become blanks and one unwrapped line is produced, even with DT_WORDBREAK
        // set.
        if (format & DT_SINGLELINE) {
            for (QChar &c : text) {
                if (c == QLatin1Char('\r') || c == QLatin1Char('\n'))
                    c = QLatin1Char(' ');
            }
            lines.append(Line{0, int(text.size()), QString(), 0});
        } else {
            int paraStart = 0;
            const int n = int(text.size());
            // Runs up to n inclusive so the last paragraph is emitted at atEnd. Empty text yields
            // no lines and a height of zero.
            for (int i = 0; i <= n; ++i) {
                const bool atEnd = i == n;
                if (!atEnd && text.at(i) != QLatin1Char('\r') && text.at(i) != QLatin1Char('\n'))
                    continue;
                // Wrapping uses the rectangle's width, and words are cut only with DT_EDITCONTROL.
                if (format & DT_WORDBREAK)
                    wrapParagraph(text, paraStart, i, r.Width(), layout, format & DT_EDITCONTROL, lines);
                else
                    lines.append(Line{paraStart, i - paraStart, QString(), 0});
                if (atEnd)
                    break;
                // CR LF counts as a single break, while a lone CR or LF each count as one, so
                // "a\n\nb" gives three lines.
                if (text.at(i) == QLatin1Char('\r') && i + 1 < n && text.at(i + 1) == QLatin1Char('\n'))
                    ++i;
                paraStart = i + 1;
                if (paraStart == n)
                    break; // a final line break starts no further line
            }
        }
    }

    const bool elide = format & (DT_END_ELLIPSIS | DT_PATH_ELLIPSIS | DT_WORD_ELLIPSIS);
    int maxWidth = 0;
    for (Line &line : lines) {
        line.shown = text.mid(line.start, line.length);
        line.width = layout.width(line.shown);
        // Only lines wider than r are elided. DT_PATH_ELLIPSIS cuts in the middle, the other two
        // flags cut at the end; elidedText measures without tab expansion.
        if (elide && line.width > r.Width()) {
            const Qt::TextElideMode mode = (format & DT_PATH_ELLIPSIS) ? Qt::ElideMiddle : Qt::ElideRight;
            line.shown = fm.elidedText(line.shown, mode, r.Width());
            line.width = layout.width(line.shown);
        }
        maxWidth = std::max(maxWidth, line.width);
    }
    const int textHeight = int(lines.size()) * lineHeight;

    // Nothing is painted: r keeps Left and Top and is sized to the widest line and the total
    // height, e.g. 3 lines of 16 pixels give Bottom = Top + 48.
    if (format & DT_CALCRECT) {
        r.Right = r.Left + maxWidth;
        r.Bottom = r.Top + textHeight;
        return textHeight;
    }

    int y = r.Top;
    // Vertical placement applies only to single-line text; wrapped text always starts at r.Top.
    // Example: a height of 41 and a lineHeight of 15 give y = Top + 13.
    if (format & DT_SINGLELINE) {
        if (format & DT_VCENTER)
            y = r.Top + (r.Height() - lineHeight) / 2;
        else if (format & DT_BOTTOM)
            y = r.Bottom - lineHeight;
    }
    const int firstY = y;

    // When Prepare yields no painter, nothing is drawn but the height is still returned, so layout
    // callers keep working.
    Changing();
    QPainter *p = Prepare(NeedFont);
    if (!p)
        return textHeight;
    p->save();
    if (!(format & DT_NOCLIP))
        p->setClipRect(r.ToQRect(), Qt::IntersectClip);
    p->setCompositionMode(QPainter::CompositionMode_SourceOver);
    const QColor textColor = ColorToQColor(FFont->Color());
    // With a solid brush, only each line's own width is filled, not the whole rectangle.
    const bool opaque = FBrush->Style() == bsSolid;
    for (const Line &line : lines) {
        int x = r.Left;
        if (format & DT_CENTER)
            x = r.Left + (r.Width() - line.width) / 2;
        else if (format & DT_RIGHT)
            x = r.Right - line.width;
        if (opaque && line.width > 0)
            p->fillRect(QRect(x, y, line.width, lineHeight), ColorToQColor(FBrush->Color()));
        p->setPen(textColor);
        const int baseline = y + fm.ascent();
        if ((format & DT_EXPANDTABS) && line.shown.contains(QLatin1Char('\t'))) {
            int pos = 0;
            const QStringList parts = line.shown.split(QLatin1Char('\t'));
            for (int i = 0; i < parts.size(); ++i) {
                p->drawText(x + pos, baseline, parts.at(i));
                pos += fm.horizontalAdvance(parts.at(i));
                if (i + 1 < parts.size())
                    pos = (pos / layout.tabWidth + 1) * layout.tabWidth;
            }
        } else {
            p->drawText(x, baseline, line.shown);
        }
        for (int u : underlined) {
            // Skips lines whose shown text was elided, since the offsets no longer map onto what
            // is drawn.
            if (u < line.start || u >= line.start + line.length || line.shown != text.mid(line.start, line.length))
                continue;
            const int offset = u - line.start;
            const int ux = x + layout.width(line.shown.left(offset));
            const int uw = fm.horizontalAdvance(line.shown.at(offset));
            // A one-pixel bar one pixel below the baseline, as wide as the marked character.
            p->fillRect(QRect(ux, baseline + 1, uw, 1), textColor);
        }
        y += lineHeight;
    }
    p->restore();
    FPenSerial = 0;
    if (FTarget)
        FTarget->FAppliedBy = nullptr; // restore() brought back the painter's earlier state
    // With DT_NOCLIP the text may spill past r, so the reported area reaches the widest line and
    // the full text height from firstY.
    Drawn((format & DT_NOCLIP) ? QRect(r.Left, firstY, std::max(r.Width(), maxWidth), textHeight) : r.ToQRect());
    Changed();
    // Returns the offset of the line's bottom from r.Top, e.g. y = Top + 13 with lineHeight 15
    // gives 28.
    if (format & DT_SINGLELINE && (format & (DT_VCENTER | DT_BOTTOM)))
        return firstY - r.Top + lineHeight;
    return textHeight;
}
