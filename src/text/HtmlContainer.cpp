/*
 * Implements litehtml's document container on top of Qt. Load parses HTML into a document under a
 * context whose master style sheet carries the default text colour, then renders it at the view
 * width. Draw hands the document a QPainter disguised as litehtml's device handle, and the
 * document calls back into draw_text, draw_background, draw_borders and draw_list_marker with it.
 * Fonts are heap TFontEntry objects passed to litehtml as integer handles and freed through
 * delete_font, which is why the document must go before the container. Pictures and style sheets
 * come through OnResource, with pictures cached until the next Load or Clear; a clip stack filled
 * by set_clip and del_clip during drawing is re-applied by each drawing callback.
 */
#include "text/HtmlContainer.h"

#include "vcl/WinFonts.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

// What a litehtml font handle points to: the Qt font plus its ascent, kept so that draw_text can
// turn litehtml's top-of-box y into Qt's baseline y without measuring again.
struct THtmlContainer::TFontEntry
{
    QFont Font;
    int Ascent = 0;
};

namespace {

// Reverses the cast Draw applies: the device handle litehtml passes back to the drawing callbacks
// is the QPainter given to Draw.
QPainter *PainterOf(litehtml::uint_ptr hdc)
{
    return reinterpret_cast<QPainter *>(hdc);
}

QColor ToQColor(const litehtml::web_color &c)
{
    return QColor(c.red, c.green, c.blue, c.alpha);
}

QRect ToQRect(const litehtml::position &p)
{
    return QRect(p.x, p.y, p.width, p.height);
}

// The first family of a CSS font list, without quotes.
QString FirstFamily(const char *faceName)
{
    // A null face name counts as an empty list, so the result is empty and create_font falls back
    // to the default family.
    QString list = QString::fromUtf8(faceName ? faceName : "");
    QString first = list.section(u',', 0, 0).trimmed();
    // Only a leading quote is checked, then one character is cut from each end; e.g. '"Times New
    // Roman", serif' gives "Times New Roman" without quotes, while a lone quote character stays
    // because it is shorter than two.
    if (first.size() >= 2 && (first.front() == u'"' || first.front() == u'\''))
        first = first.mid(1, first.size() - 2);
    return first;
}

} // namespace

THtmlContainer::THtmlContainer() = default;

THtmlContainer::~THtmlContainer()
{
    // The document frees its fonts through this container: it must go first.
    FDocument.reset();
}

// Empty names and non-positive sizes fall back to Arial and 13 pixels; the UTF-8 copy is kept in a
// member because get_default_font_name returns a pointer into it.
void THtmlContainer::SetDefaults(const QString &FontName, int PixelSize, QColor TextColor)
{
    FFontName = FontName.isEmpty() ? QStringLiteral("Arial") : FontName;
    FFontNameUtf8 = FFontName.toUtf8();
    FFontSize = PixelSize > 0 ? PixelSize : 13;
    FTextColor = TextColor;
}

void THtmlContainer::Load(const QString &Html, int Width)
{
    // The context is rebuilt only when the text colour differs from the one its master sheet was
    // made for, since the colour is baked into that sheet; QColor::name gives "#RRGGBB", e.g.
    // "#000000" for black.
    const QString colorName = FTextColor.name();
    if (!FContext || FMasterFor != colorName) {
        // The default colour belongs on the root so that the document's own rules win over it.
        FContext = std::make_unique<litehtml::context>();
        const QByteArray master = QByteArray(HtmlMasterStyleSheet()) + "\nhtml { color: " + colorName.toLatin1() + "; }\n";
        FContext->load_master_stylesheet(master.constData());
        FMasterFor = colorName;
    }
    // Pictures, title and declared base belong to one document, so they are emptied before the new
    // document is created and reports its own.
    FDocument.reset();
    FPictures.clear();
    FTitle.clear();
    FDeclaredBase.clear();
    // Widths below 1 are raised to 1, e.g. 0 becomes 1. A document that fails to parse leaves
    // FDocument null, and the other methods then treat the container as empty.
    FViewWidth = qMax(1, Width);
    const QByteArray utf8 = Html.toUtf8();
    FDocument = litehtml::document::createFromUTF8(utf8.constData(), this, FContext.get());
    if (FDocument)
        FDocument->render(FViewWidth);
}

// Keeps the parsed document and only recomputes its layout, with the same width floor as Load.
void THtmlContainer::Layout(int Width)
{
    FViewWidth = qMax(1, Width);
    if (FDocument)
        FDocument->render(FViewWidth);
}

// The same reset Load does, without parsing anything new; the context and defaults stay.
void THtmlContainer::Clear()
{
    FDocument.reset();
    FPictures.clear();
    FTitle.clear();
    FDeclaredBase.clear();
}

int THtmlContainer::DocumentWidth() const
{
    return FDocument ? FDocument->width() : 0;
}

int THtmlContainer::DocumentHeight() const
{
    return FDocument ? FDocument->height() : 0;
}

// Does nothing without a document or painter. The clip stack is emptied first so that set_clip
// calls from an earlier draw cannot narrow this one.
void THtmlContainer::Draw(QPainter *Painter, int X, int Y, const QRect &Clip)
{
    if (!FDocument || !Painter)
        return;
    FPaintClip = Clip;
    FClips.clear();
    // The document compares its boxes, moved by (X, Y), with the clip: both in painter terms.
    const litehtml::position clip(Clip.x(), Clip.y(), Clip.width(), Clip.height());
    // The painter's state is saved so that the clip and render hint set here do not reach the
    // caller; Clip is intersected with any clip the caller already set.
    Painter->save();
    Painter->setClipRect(Clip, Qt::IntersectClip);
    Painter->setRenderHint(QPainter::Antialiasing, false);
    // The painter travels as litehtml's integer device handle and comes back through PainterOf in
    // each drawing callback.
    FDocument->draw(reinterpret_cast<litehtml::uint_ptr>(Painter), X, Y, &clip);
    Painter->restore();
}

// ---------------------------------------------------------------------------------------------
// Mouse

bool THtmlContainer::MouseMove(int X, int Y)
{
    // X and Y serve as both client and document position. The document reports the boxes to redraw
    // through this vector; they are dropped here and only the changed flag reaches the caller.
    litehtml::position::vector boxes;
    return FDocument && FDocument->on_mouse_over(X, Y, X, Y, boxes);
}

bool THtmlContainer::MouseDown(int X, int Y)
{
    litehtml::position::vector boxes;
    return FDocument && FDocument->on_lbutton_down(X, Y, X, Y, boxes);
}

bool THtmlContainer::MouseUp(int X, int Y)
{
    if (!FDocument)
        return false;
    // A link left from an earlier click is dropped, so only a link reported during this mouse-up
    // is acted on.
    FClickedAnchor.reset();
    litehtml::position::vector boxes;
    const bool changed = FDocument->on_lbutton_up(X, Y, X, Y, boxes);
    // The document is done with the click: only now may its link replace or free it.
    if (const std::optional<QString> href = std::exchange(FClickedAnchor, std::nullopt)) {
        const auto handler = OnAnchorClick; // the handler may free this container
        if (handler)
            handler(*href);
    }
    // Only the local flag is read after the handler, so nothing of the container is touched once
    // it may be gone.
    return changed;
}

void THtmlContainer::MouseLeave()
{
    litehtml::position::vector boxes;
    if (FDocument)
        FDocument->on_mouse_leave(boxes);
}

QString THtmlContainer::HoveredLink() const
{
    if (!FDocument)
        return QString();
    // Walks from the element under the mouse up through its ancestors, so text inside
    // <a><b>...</b></a> still finds the link; an a without href is passed over in favour of an
    // enclosing one.
    for (auto el = std::const_pointer_cast<litehtml::element>(FDocument->get_over_element()); el; el = el->parent()) {
        const char *tag = el->get_tagName();
        if (tag && litehtml::t_strcasecmp(tag, "a") == 0)
            if (const char *href = el->get_attr("href"))
                return QString::fromUtf8(href);
    }
    return QString();
}

int THtmlContainer::AnchorTop(const QString &Name) const
{
    if (!FDocument || Name.isEmpty())
        return -1;
    // Names come from links; keep them out of the selector syntax.
    for (const QChar c : Name)
        if (!(c.isLetterOrNumber() || c == u'_' || c == u'-'))
            return -1;
    const QByteArray name = Name.toUtf8();
    // An element with that id is preferred; e.g. Name "top" tries [id=top] and only then
    // a[name=top]. The check above keeps the name a plain word inside the selector.
    litehtml::element::ptr el = FDocument->root()->select_one(litehtml::tstring("[id=") + name.constData() + "]");
    if (!el)
        el = FDocument->root()->select_one(litehtml::tstring("a[name=") + name.constData() + "]");
    // -1 stands both for no document and for no element carrying the name.
    return el ? el->get_placement().y : -1;
}

// ---------------------------------------------------------------------------------------------
// Fonts and text

litehtml::uint_ptr THtmlContainer::create_font(const litehtml::tchar_t *faceName, int size, int weight,
                                               litehtml::font_style italic, unsigned int decoration,
                                               litehtml::font_metrics *fm)
{
    // An empty or null face list falls back to the family set by SetDefaults.
    QString family = FirstFamily(faceName);
    if (family.isEmpty())
        family = FFontName;
    auto *entry = new TFontEntry;
    // The size is passed negative and at least 1 in magnitude, e.g. 16 becomes -16 and 0 becomes
    // -1; weights of 600 and above count as bold, so 700 is bold and 500 is not.
    entry->Font = kiv::CreateWindowsFont(family, -qMax(1, size), weight >= 600, italic == litehtml::fontStyleItalic,
                                         decoration & litehtml::font_decoration_underline,
                                         decoration & litehtml::font_decoration_linethrough);
    // Overline is set on the Qt font afterwards because CreateWindowsFont is only given underline
    // and strike-out flags.
    entry->Font.setOverline(decoration & litehtml::font_decoration_overline);
    const QFontMetrics metrics(entry->Font);
    // litehtml gets the same ascent and descent Qt draws with, and a height that is their sum
    // without extra leading, e.g. 12 + 3 gives 15.
    entry->Ascent = metrics.ascent();
    if (fm) {
        fm->ascent = metrics.ascent();
        fm->descent = metrics.descent();
        fm->height = metrics.ascent() + metrics.descent();
        fm->x_height = metrics.xHeight();
        // Spaces are drawn whenever any decoration is set, so underlines and strike-outs run
        // across the gaps between words.
        fm->draw_spaces = (decoration != litehtml::font_decoration_none);
    }
    // The entry now belongs to the document until it hands the handle back to delete_font.
    return reinterpret_cast<litehtml::uint_ptr>(entry);
}

void THtmlContainer::delete_font(litehtml::uint_ptr hFont)
{
    // The document calls this for each font it releases, including while it is being destroyed, so
    // the container must still exist then.
    delete reinterpret_cast<TFontEntry *>(hFont);
}

int THtmlContainer::text_width(const litehtml::tchar_t *text, litehtml::uint_ptr hFont)
{
    auto *entry = reinterpret_cast<TFontEntry *>(hFont);
    // A null font or text measures 0 wide.
    if (!entry || !text)
        return 0;
    // Measured with the same QFont that draw_text paints with, so layout widths and painted text
    // agree.
    return QFontMetrics(entry->Font).horizontalAdvance(QString::fromUtf8(text));
}

void THtmlContainer::draw_text(litehtml::uint_ptr hdc, const litehtml::tchar_t *text, litehtml::uint_ptr hFont,
                               litehtml::web_color color, const litehtml::position &pos)
{
    auto *entry = reinterpret_cast<TFontEntry *>(hFont);
    QPainter *p = PainterOf(hdc);
    if (!entry || !p || !text)
        return;
    p->save();
    // Every drawing callback re-applies the clip stack inside its own save and restore, since
    // set_clip only records rectangles.
    ApplyClip(p);
    p->setFont(entry->Font);
    p->setPen(ToQColor(color));
    // litehtml gives the top of the text box while drawText takes the baseline, so the stored
    // ascent is added; e.g. pos.y 40 with ascent 12 draws on y 52.
    p->drawText(pos.x, pos.y + entry->Ascent, QString::fromUtf8(text));
    p->restore();
}

int THtmlContainer::pt_to_px(int pt) const
{
    // Fixed 96 dpi: 12 pt gives 12 * 96 / 72 = 16 px; integer division truncates, so 10 pt gives
    // 13 px.
    return pt * 96 / 72;
}

int THtmlContainer::get_default_font_size() const
{
    return FFontSize;
}

const litehtml::tchar_t *THtmlContainer::get_default_font_name() const
{
    return FFontNameUtf8.constData();
}

void THtmlContainer::transform_text(litehtml::tstring &text, litehtml::text_transform tt)
{
    QString s = QString::fromUtf8(text.c_str());
    switch (tt) {
    case litehtml::text_transform_uppercase:
        s = s.toUpper();
        break;
    case litehtml::text_transform_lowercase:
        s = s.toLower();
        break;
    case litehtml::text_transform_capitalize:
        // Capitalize upper-cases only the first character of the text run litehtml passes in, not
        // the first of every word.
        if (!s.isEmpty())
            s[0] = s[0].toUpper();
        break;
    default:
        // Other transforms return early and leave the text untouched, skipping the conversion back
        // to UTF-8.
        return;
    }
    text = s.toUtf8().toStdString();
}

// ---------------------------------------------------------------------------------------------
// Pictures and style sheets

QImage THtmlContainer::Picture(const QString &Source)
{
    // Failures are cached too: a source that could not be loaded is stored as a null image and not
    // asked for again until the next Load or Clear.
    auto it = FPictures.find(Source);
    if (it != FPictures.end())
        return *it;
    QImage image;
    // Without OnResource or with an empty source, the null image is what gets cached.
    if (OnResource && !Source.isEmpty()) {
        const QByteArray data = OnResource(Source);
        // Decoded pictures are converted to a 32-bit format, premultiplied when they have alpha;
        // empty data or a failed decode leaves a null image.
        if (!data.isEmpty() && image.loadFromData(data))
            image = image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                                   : QImage::Format_RGB32);
        else
            image = QImage();
    }
    FPictures.insert(Source, image);
    return image;
}

void THtmlContainer::load_image(const litehtml::tchar_t *src, const litehtml::tchar_t *, bool)
{
    // Loads eagerly so that get_image_size and the drawing callbacks find the picture in the
    // cache; the base URL and redraw flag are not used.
    Picture(QString::fromUtf8(src ? src : ""));
}

void THtmlContainer::get_image_size(const litehtml::tchar_t *src, const litehtml::tchar_t *, litehtml::size &sz)
{
    // A picture that could not be had reports a size of 0 by 0.
    const QImage image = Picture(QString::fromUtf8(src ? src : ""));
    sz.width = image.width();
    sz.height = image.height();
}

void THtmlContainer::import_css(litehtml::tstring &text, const litehtml::tstring &url, litehtml::tstring &)
{
    if (!OnResource)
        return;
    // Without OnResource the imported text stays as it was; otherwise the bytes become the style
    // sheet text and the base is left as litehtml gave it.
    text = OnResource(QString::fromUtf8(url.c_str())).toStdString();
}

void THtmlContainer::link(const std::shared_ptr<litehtml::document> &doc, const litehtml::element::ptr &el)
{
    const char *rel = el->get_attr("rel");
    const char *href = el->get_attr("href");
    // Only link elements with rel="stylesheet" in any case and an href are loaded; other links are
    // ignored.
    if (!rel || !href || litehtml::t_strcasecmp(rel, "stylesheet") != 0 || !OnResource)
        return;
    const QByteArray css = OnResource(QString::fromUtf8(href));
    // An empty answer adds nothing; the media attribute is passed on so the sheet only applies
    // where it matches.
    if (!css.isEmpty())
        doc->add_stylesheet(css.constData(), nullptr, el->get_attr("media"));
}

// ---------------------------------------------------------------------------------------------
// Boxes

void THtmlContainer::draw_background(litehtml::uint_ptr hdc, const litehtml::background_paint &bg)
{
    QPainter *p = PainterOf(hdc);
    if (!p)
        return;
    p->save();
    ApplyClip(p);
    // Limited to the box litehtml clips the background to, on top of the clip stack.
    p->setClipRect(ToQRect(bg.clip_box), Qt::IntersectClip);
    // A fully transparent colour paints nothing.
    if (bg.color.alpha > 0) {
        const litehtml::border_radiuses &r = bg.border_radius;
        if (r.top_left_x > 0 || r.top_right_x > 0 || r.bottom_left_x > 0 || r.bottom_right_x > 0) {
            // Antialiasing is on only for the rounded fill and off again afterwards, so straight
            // edges stay sharp.
            p->setRenderHint(QPainter::Antialiasing, true);
            QPainterPath path;
            path.addRoundedRect(QRectF(ToQRect(bg.border_box)), r.top_left_x, r.top_left_y);
            p->fillPath(path, ToQColor(bg.color));
            p->setRenderHint(QPainter::Antialiasing, false);
        } else {
            p->fillRect(ToQRect(bg.border_box), ToQColor(bg.color));
        }
    }
    if (!bg.image.empty()) {
        const QImage image = Picture(QString::fromUtf8(bg.image.c_str()));
        if (!image.isNull()) {
            // A background size of 0 means the picture's own size; scaling is skipped when the
            // sizes already match.
            const int w = bg.image_size.width > 0 ? bg.image_size.width : image.width();
            const int h = bg.image_size.height > 0 ? bg.image_size.height : image.height();
            const QImage scaled = (w == image.width() && h == image.height())
                                      ? image
                                      : image.scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            // The document hands the picture's place in page coordinates already.
            const int x0 = bg.position_x;
            const int y0 = bg.position_y;
            const QRect area = ToQRect(bg.clip_box);
            switch (bg.repeat) {
            case litehtml::background_repeat_no_repeat:
                p->drawImage(x0, y0, scaled);
                break;
            case litehtml::background_repeat_repeat_x:
                // The first tile starts left of the area and in step with x0; e.g. x0 30, area
                // left 0, w 20 gives 30 - (30 / 20 + 1) * 20 = -10, then tiles at 10, 30 and so on
                // up to the area's right edge.
                for (int x = x0 - ((x0 - area.left()) / w + 1) * w; x < area.right() + 1; x += w)
                    p->drawImage(x, y0, scaled);
                break;
            case litehtml::background_repeat_repeat_y:
                // The same stepping as for repeat-x, applied to rows; e.g. y0 25, area top 0, h 10
                // starts at 25 - 3 * 10 = -5.
                for (int y = y0 - ((y0 - area.top()) / h + 1) * h; y < area.bottom() + 1; y += h)
                    p->drawImage(x0, y, scaled);
                break;
            default:
                // Any other repeat tiles the whole area, with the offset keeping the tile pattern
                // in step with the picture's position.
                p->drawTiledPixmap(area, QPixmap::fromImage(scaled), QPoint((area.left() - x0) % w, (area.top() - y0) % h));
                break;
            }
        }
    }
    p->restore();
}

void THtmlContainer::draw_borders(litehtml::uint_ptr hdc, const litehtml::borders &borders,
                                  const litehtml::position &draw_pos, bool)
{
    QPainter *p = PainterOf(hdc);
    if (!p)
        return;
    p->save();
    ApplyClip(p);
    const QRect box = ToQRect(draw_pos);
    // Each side is a solid band of its width along the box edge; inset and groove are darkened,
    // and other visible styles come out solid.
    auto side = [p](const litehtml::border &b, const QRect &r) {
        if (b.width <= 0 || b.style == litehtml::border_style_none || b.style == litehtml::border_style_hidden)
            return;
        QColor color = ToQColor(b.color);
        if (b.style == litehtml::border_style_inset || b.style == litehtml::border_style_groove)
            color = color.darker(150);
        p->fillRect(r, color);
    };
    side(borders.top, QRect(box.left(), box.top(), box.width(), borders.top.width));
    // QRect::bottom is top + height - 1, so bottom() + 1 - width starts the band flush with the
    // lower edge; e.g. top 0, height 50, width 2 fills rows 48 and 49.
    side(borders.bottom, QRect(box.left(), box.bottom() + 1 - borders.bottom.width, box.width(), borders.bottom.width));
    side(borders.left, QRect(box.left(), box.top(), borders.left.width, box.height()));
    side(borders.right, QRect(box.right() + 1 - borders.right.width, box.top(), borders.right.width, box.height()));
    p->restore();
}

void THtmlContainer::draw_list_marker(litehtml::uint_ptr hdc, const litehtml::list_marker &marker)
{
    QPainter *p = PainterOf(hdc);
    if (!p)
        return;
    p->save();
    ApplyClip(p);
    const QRect r = ToQRect(marker.pos);
    // A marker picture replaces the drawn shape, at its own size from the marker's corner; a
    // picture that cannot be had draws nothing.
    if (!marker.image.empty()) {
        const QImage image = Picture(QString::fromUtf8(marker.image.c_str()));
        if (!image.isNull())
            p->drawImage(r.topLeft(), image);
        p->restore();
        return;
    }
    const QColor color = ToQColor(marker.color);
    switch (marker.marker_type) {
    case litehtml::list_style_type_circle:
        p->setRenderHint(QPainter::Antialiasing, true);
        p->setPen(color);
        p->setBrush(Qt::NoBrush);
        // The circle is inset by half a pixel so the one-pixel pen stays inside the marker box.
        p->drawEllipse(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5));
        break;
    case litehtml::list_style_type_disc:
        p->setRenderHint(QPainter::Antialiasing, true);
        p->setPen(Qt::NoPen);
        p->setBrush(color);
        p->drawEllipse(QRectF(r));
        break;
    case litehtml::list_style_type_square:
        p->fillRect(r, color);
        break;
    default:
        break; // numbered markers are drawn as text by the document
    }
    p->restore();
}

void THtmlContainer::set_clip(const litehtml::position &pos, const litehtml::border_radiuses &, bool valid_x,
                              bool valid_y)
{
    QRect r = ToQRect(pos);
    // An axis litehtml marks as not clipped gets a very wide span, so intersecting with it only
    // limits the other axis; corner radii are not used.
    if (!valid_x) {
        r.setLeft(-100000);
        r.setRight(100000);
    }
    if (!valid_y) {
        r.setTop(-100000);
        r.setBottom(100000);
    }
    // Clips nest: each set_clip pushes a rectangle and each del_clip pops the last; a del_clip on
    // an empty stack is ignored.
    FClips.append(r);
}

void THtmlContainer::del_clip()
{
    if (!FClips.isEmpty())
        FClips.removeLast();
}

void THtmlContainer::ApplyClip(QPainter *Painter) const
{
    // Intersecting the rectangles in turn leaves only the region inside every open clip.
    for (const QRect &r : FClips)
        Painter->setClipRect(r, Qt::IntersectClip);
}

// ---------------------------------------------------------------------------------------------
// The document's surroundings

void THtmlContainer::set_caption(const litehtml::tchar_t *caption)
{
    // Null counts as empty; the trimmed title is what Title returns.
    FTitle = QString::fromUtf8(caption ? caption : "").trimmed();
}

void THtmlContainer::set_base_url(const litehtml::tchar_t *base_url)
{
    // The base is only reported through DeclaredBase; nothing in this container resolves sources
    // against it.
    FDeclaredBase = QString::fromUtf8(base_url ? base_url : "").trimmed();
}

void THtmlContainer::on_anchor_click(const litehtml::tchar_t *url, const litehtml::element::ptr &)
{
    // Kept until the document returns from the mouse-up (see MouseUp).
    FClickedAnchor = QString::fromUtf8(url ? url : "");
}

// Cursor requests are dropped; HoveredLink is how the link under the mouse can be found.
void THtmlContainer::set_cursor(const litehtml::tchar_t *) {}

void THtmlContainer::get_client_rect(litehtml::position &client) const
{
    // The client area is the width from Load or Layout and the height from SetViewHeight.
    client = litehtml::position(0, 0, FViewWidth, FViewHeight);
}

std::shared_ptr<litehtml::element> THtmlContainer::create_element(const litehtml::tchar_t *,
                                                                  const litehtml::string_map &,
                                                                  const std::shared_ptr<litehtml::document> &)
{
    // Returning null makes litehtml create its own element for every tag.
    return nullptr;
}

void THtmlContainer::get_media_features(litehtml::media_features &media) const
{
    // Media queries see the view size as width and height, while device size, colour depth and
    // resolution are fixed values independent of the real screen.
    media.type = litehtml::media_type_screen;
    media.width = FViewWidth;
    media.height = FViewHeight;
    media.device_width = 1024;
    media.device_height = 768;
    media.color = 8;
    media.monochrome = 0;
    media.color_index = 256;
    media.resolution = 96;
}

void THtmlContainer::get_language(litehtml::tstring &language, litehtml::tstring &culture) const
{
    // Always German, so :lang rules match "de" whatever the document says.
    language = "de";
    culture = "de-DE";
}
