#pragma once
// One HTML document laid out by litehtml and painted with a QPainter. The container answers
// litehtml's questions (fonts, text widths, pictures, style sheets) the way the framework
// would: font names go through the Windows font table, sizes are pixels at 96 dpi, pictures
// and linked style sheets come from a resource callback that the viewer wires to the project's
// file loading. Nothing here knows about controls; TTopHtmlViewer puts it on a canvas.
#include <QColor>
#include <QHash>
#include <QImage>
#include <QRect>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include <litehtml/litehtml.h>

class QPainter;

class THtmlContainer : public litehtml::document_container
{
public:
    THtmlContainer();
    ~THtmlContainer();
    THtmlContainer(const THtmlContainer &) = delete;
    THtmlContainer &operator=(const THtmlContainer &) = delete;

    // The bytes of a picture or style sheet named in the document (already combined with the
    // document's base); empty when it cannot be had.
    std::function<QByteArray(const QString &Source)> OnResource;
    // A link was clicked (its href as written). Called once the document has finished handling
    // the click, as the last thing MouseUp does: the handler may load another document, open a
    // box or free the container's owner.
    std::function<void(const QString &Href)> OnAnchorClick;

    // Default font (a Windows name, a pixel size) and text colour of the next document.
    void SetDefaults(const QString &FontName, int PixelSize, QColor TextColor);

    // Parses Html (a new document replaces the old one) and lays it out at Width.
    void Load(const QString &Html, int Width);
    // Lays the current document out again (a new width).
    void Layout(int Width);
    // Height of the visible area (what percentages of the viewport refer to).
    void SetViewHeight(int Height) { FViewHeight = qMax(1, Height); }
    void Clear();
    bool HasDocument() const { return bool(FDocument); }
    // Size of the laid-out document (0 without one).
    int DocumentWidth() const;
    int DocumentHeight() const;
    // The document's title and the base address it declares (empty when none).
    QString Title() const { return FTitle; }
    QString DeclaredBase() const { return FDeclaredBase; }

    // Paints the document with its top-left corner at (X, Y) of Painter, limited to Clip.
    void Draw(QPainter *Painter, int X, int Y, const QRect &Clip);

    // Mouse in document coordinates; true when something under the mouse changed its look.
    bool MouseMove(int X, int Y);
    bool MouseDown(int X, int Y);
    bool MouseUp(int X, int Y);
    void MouseLeave();
    // The href of the link under the mouse after the last MouseMove (empty: none).
    QString HoveredLink() const;
    // The top of the element that carries the anchor (id or a name), or -1.
    int AnchorTop(const QString &Name) const;

    // The picture for a source, loaded through OnResource once per document.
    QImage Picture(const QString &Source);

    // litehtml::document_container
    litehtml::uint_ptr create_font(const litehtml::tchar_t *faceName, int size, int weight,
                                   litehtml::font_style italic, unsigned int decoration,
                                   litehtml::font_metrics *fm) override;
    void delete_font(litehtml::uint_ptr hFont) override;
    int text_width(const litehtml::tchar_t *text, litehtml::uint_ptr hFont) override;
    void draw_text(litehtml::uint_ptr hdc, const litehtml::tchar_t *text, litehtml::uint_ptr hFont,
                   litehtml::web_color color, const litehtml::position &pos) override;
    int pt_to_px(int pt) const override;
    int get_default_font_size() const override;
    const litehtml::tchar_t *get_default_font_name() const override;
    void draw_list_marker(litehtml::uint_ptr hdc, const litehtml::list_marker &marker) override;
    void load_image(const litehtml::tchar_t *src, const litehtml::tchar_t *baseurl, bool redraw_on_ready) override;
    void get_image_size(const litehtml::tchar_t *src, const litehtml::tchar_t *baseurl, litehtml::size &sz) override;
    void draw_background(litehtml::uint_ptr hdc, const litehtml::background_paint &bg) override;
    void draw_borders(litehtml::uint_ptr hdc, const litehtml::borders &borders, const litehtml::position &draw_pos,
                      bool root) override;
    void set_caption(const litehtml::tchar_t *caption) override;
    void set_base_url(const litehtml::tchar_t *base_url) override;
    void link(const std::shared_ptr<litehtml::document> &doc, const litehtml::element::ptr &el) override;
    void on_anchor_click(const litehtml::tchar_t *url, const litehtml::element::ptr &el) override;
    void set_cursor(const litehtml::tchar_t *cursor) override;
    void transform_text(litehtml::tstring &text, litehtml::text_transform tt) override;
    void import_css(litehtml::tstring &text, const litehtml::tstring &url, litehtml::tstring &baseurl) override;
    void set_clip(const litehtml::position &pos, const litehtml::border_radiuses &bdr_radius, bool valid_x,
                  bool valid_y) override;
    void del_clip() override;
    void get_client_rect(litehtml::position &client) const override;
    std::shared_ptr<litehtml::element> create_element(const litehtml::tchar_t *tag_name,
                                                      const litehtml::string_map &attributes,
                                                      const std::shared_ptr<litehtml::document> &doc) override;
    void get_media_features(litehtml::media_features &media) const override;
    void get_language(litehtml::tstring &language, litehtml::tstring &culture) const override;

private:
    struct TFontEntry;
    void ApplyClip(QPainter *Painter) const;

    std::unique_ptr<litehtml::context> FContext;
    std::shared_ptr<litehtml::document> FDocument;
    // The link the document reported during the mouse-up it is handling.
    std::optional<QString> FClickedAnchor;
    QString FFontName = QStringLiteral("Arial");
    QByteArray FFontNameUtf8 = "Arial";
    int FFontSize = 13;
    QColor FTextColor = Qt::black;
    QString FMasterFor; // the text colour the context's master sheet was made for
    QHash<QString, QImage> FPictures;
    QList<QRect> FClips;
    int FViewWidth = 0;
    int FViewHeight = 600;
    QString FTitle;
    QString FDeclaredBase;
    QRect FPaintClip;
};

// The master style sheet: what every element looks like before the document's own styles.
const char *HtmlMasterStyleSheet();
