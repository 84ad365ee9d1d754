// HTML texts: the conversion of a tutorial's HTML (fields, key caps, defaults, body, style
// sheet), the answers to includes and pictures, painting with transparency and automatic
// height, pictures and style sheets from the project folder, and the browsing viewer's history.
#include "text/KivHtml.h"
#include "text/TopHtmlViewer.h"

#include "vcl/FormTestSupport.h"
#include "common/FileNameHooks.h"
#include "common/StartState.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// One conversion: input text, alignment code, bold, italic and underline flags, style sheet,
// expected HTML, and the expected field names in id order.
struct TConversionCase
{
    const char *Text;
    int Alignment;
    bool Bold, Italic, Underline;
    const char *StyleSheet;
    const char *Html;
    QStringList Fields;
};

// The wrapper that ConvertHtmlText puts around a text without its own body tag, with CRLF on both
// sides; the last check of the conversion test compares against it.
QString Body(const QString &Inner)
{
    return QStringLiteral("<body>\r\n") + Inner + QStringLiteral("\r\n</body>");
}

// The unique_ptr deletes the form at the end of the test, and with it the controls it owns.
std::unique_ptr<TForm> MakeForm(int Width, int Height, TColor Color)
{
    return std::unique_ptr<TForm>(kivtest::makeShownForm(Width, Height, Color));
}

QByteArray PngFile(int Width, int Height, QColor Color)
{
    QImage image(Width, Height, QImage::Format_RGB32);
    image.fill(Color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The player's file hooks over a project folder, with a count of the names fetched.
class ProjectFolderScope
{
public:
    // Points ProjectFolder at a fresh temporary folder, with a trailing slash, and installs a hook
    // that counts each name it is asked for and returns it unchanged. The destructor removes the
    // hook and restores the old folder, so no later test sees them.
    ProjectFolderScope()
    {
        FOldFolder = kiv::ProjectFolder;
        kiv::ProjectFolder = FDir.path() + QLatin1Char('/');
        kiv::InstallFileNameHooks([this](const QString &Name) {
            ++Fetched;
            return Name;
        });
    }
    ~ProjectFolderScope()
    {
        kiv::RemoveFileNameHooks();
        kiv::ProjectFolder = FOldFolder;
    }
    QString Path(const QString &Name) const { return FDir.filePath(Name); }
    // A failed open or short write is reported as a fatal failure, which returns from this helper
    // only; the test that called it goes on.
    void Write(const QString &Name, const QByteArray &Data) const { QFile f(Path(Name)); ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write(Data) == Data.size()); }
    int Fetched = 0;

private:
    QTemporaryDir FDir;
    QString FOldFolder;
};

} // namespace

TEST(HtmlConversion, BuildsTheDocumentFromTheTutorialText)
{
    // Fields are numbered in order of appearance (id=0, 1, ...), with leading commas and blanks
    // and the name's surrounding blanks dropped. KEY, in any case and with a quoted or bare
    // symbol, becomes a picture tag "KEY?symbol". Unknown braces and an unclosed field stay as
    // written, and CRLF turns into a blank. Alignment 1 gives align=right and 2 align=center,
    // opened after u, i and b tags, with no closing tags, and a style sheet goes in front of the
    // body.
    const QList<TConversionCase> cases = {
        {"Hallo", 0, false, false, false, "", "<body>\r\nHallo\r\n</body>", {}},
        {"<BODY>x</BODY>", 0, false, false, false, "", "<BODY>x</BODY>", {}},
        {"Wert: {=Seite.Titel}!", 0, false, false, false, "", "<body>\r\nWert: <!--#VAR id=0 -->!\r\n</body>",
         {"Seite.Titel"}},
        {"{ , =  A }{=B}", 0, false, false, false, "", "<body>\r\n<!--#VAR id=0 --><!--#VAR id=1 -->\r\n</body>",
         {"A", "B"}},
        // Inside a tag's quoted value a brace is CSS, not a field.
        {"<span style=\"x{=a}\">{=b}</span>", 0, false, false, false, "",
         "<body>\r\n<span style=\"x{=a}\"><!--#VAR id=0 --></span>\r\n</body>", {"b"}},
        {"Taste {KEY SYMBOL=Strg+C} oder {key,symbol=\"Enter\"}", 0, false, false, false, "",
         "<body>\r\nTaste <img border=0 src=\"KEY?Strg+C\"> oder <img border=0 src=\"KEY?Enter\">\r\n</body>", {}},
        {"{andere} {=offen", 0, false, false, false, "", "<body>\r\n{andere} {=offen\r\n</body>", {}},
        {"a\r\nb {=c}", 0, false, false, false, "", "<body>\r\na b <!--#VAR id=0 -->\r\n</body>", {"c"}},
        {"x", 1, true, true, true, "", "<body>\r\n<u><i><b><p align=right>x\r\n</body>", {}},
        {"x", 2, false, false, false, "p { color: red }",
         "<style type=\"text/css\">p { color: red }</style>\r\n<body>\r\n<p align=center>x\r\n</body>", {}},
    };
    for (const TConversionCase &c : cases) {
        const THtmlConversion result =
            ConvertHtmlText(QString::fromUtf8(c.Text), c.Alignment, c.Bold, c.Italic, c.Underline,
                            QString::fromUtf8(c.StyleSheet));
        EXPECT_EQ(result.Html, QString::fromUtf8(c.Html)) << c.Text;
        EXPECT_EQ(result.FieldNames, c.Fields) << c.Text;
    }
    EXPECT_EQ(Body(QStringLiteral("x")), ConvertHtmlText(QStringLiteral("x"), 0, false, false, false, {}).Html);
}

TEST(HtmlViewer, AnswersIncludesAndNoticesChangedValues)
{
    // The text is loaded before any substitution routine is set, so field 0 ("Wert") can only be
    // answered with its name.
    TTopHtmlViewer viewer;
    QString value = QStringLiteral("eins");
    viewer.LoadText(QStringLiteral("<p>{=Wert}</p>"));
    // Without a routine a field shows its name after "??".
    EXPECT_EQ(viewer.IncludeAnswer(QStringLiteral("var"), QStringLiteral("id=0")), QStringLiteral("??Wert"));
    TComponent owner;
    TComponent *seenOwner = nullptr;
    // The routine gets the owner given with it and the field's name; any other name gets an empty
    // value.
    viewer.SetSubstitution(
        [&](TComponent *Owner, TTopHtmlViewer *, const QString &Name) {
            seenOwner = Owner;
            return Name == QLatin1String("Wert") ? value : QString();
        },
        &owner);
    EXPECT_EQ(viewer.IncludeAnswer(QStringLiteral("VAR"), QStringLiteral("id=0")), QStringLiteral("eins"));
    EXPECT_EQ(seenOwner, &owner);
    for (const char *attributes : {"", "id=x", "id=5", "id=-1"})
        EXPECT_EQ(viewer.IncludeAnswer(QStringLiteral("Var"), QString::fromUtf8(attributes)), QStringLiteral("??"))
            << attributes;
    // Includes other than VAR, in any case, get an empty answer.
    EXPECT_EQ(viewer.IncludeAnswer(QStringLiteral("Other"), QStringLiteral("id=0")), QString());
    // ValuesChanged is false while the routine still gives the values last answered, and true once
    // one of them differs.
    EXPECT_FALSE(viewer.ValuesChanged());
    value = QStringLiteral("zwei");
    EXPECT_TRUE(viewer.ValuesChanged());

    // Every complete "<!--#NAME attributes -->" is replaced by the callback's answer; the
    // attribute lookup finds "id" when asked for "ID", and the unclosed "<!--#x" stays as text.
    EXPECT_EQ(ExpandHtmlIncludes(QStringLiteral("a<!--#VAR id=0 -->b<!--#x"),
                                 [](const QString &Name, const QString &Attributes) {
                                     return Name + u'/' + IncludeAttribute(Attributes, QStringLiteral("ID"));
                                 }),
              QStringLiteral("aVAR/0b<!--#x"));
}

TEST(HtmlViewer, KeyCapsArePicturesAndMissingFilesLeaveNone)
{
    TTopHtmlViewer viewer;
    QImage key;
    // A key cap is answered with image data that QImage can load, larger than 10 by 10 pixels.
    ASSERT_TRUE(key.loadFromData(viewer.ResourceAnswer(QStringLiteral("key?Enter"))));
    EXPECT_GT(key.width(), 10);
    EXPECT_GT(key.height(), 10);
    // A missing file and a remote address both get no data.
    EXPECT_TRUE(viewer.ResourceAnswer(QStringLiteral("gibt-es-nicht.png")).isEmpty());
    EXPECT_TRUE(viewer.ResourceAnswer(QStringLiteral("http://example.invalid/a.png")).isEmpty());
}

TEST(HtmlViewer, TransparentOverThePageAndTakesTheDocumentHeight)
{
    auto form = MakeForm(200, 200, clRed);
    auto *viewer = new TTopHtmlViewer(form.get());
    viewer->SetParent(form.get());
    viewer->SetBounds(10, 10, 150, 40);
    viewer->LoadText(QStringLiteral("<div style=\"height:60px\"></div>"));
    form->Update();
    // Pixel (50, 30) lies inside the viewer, which spans 10..160 by 10..50; by default its page is
    // white and covers the form's red.
    EXPECT_EQ(QRgbToColor(form->Host()->Buffer().pixel(50, 30)), clWhite);

    viewer->SetTransparentMode(true);
    form->Update();
    EXPECT_EQ(QRgbToColor(form->Host()->Buffer().pixel(50, 30)), clRed);

    int autoSized = 0;
    viewer->OnAutoSized = [&](TObject *) { ++autoSized; };
    viewer->SetAutoSize(true);
    form->Update();
    // The 60-pixel div makes the document 61 pixels high, and auto size takes the viewer to that
    // height with one OnAutoSized call.
    EXPECT_EQ(viewer->Height(), 61);
    EXPECT_EQ(viewer->DocumentHeight(), 61);
    EXPECT_EQ(autoSized, 1);
}

TEST(HtmlText, TextHeightFollowsTheLinesAndAlignmentMovesTheText)
{
    auto form = MakeForm(300, 200, clWhite);
    auto *html = new TKivHtml(form.get());
    html->SetParent(form.get());
    html->SetBounds(0, 0, 200, 20);
    html->SetAutoSize(true);
    html->SetText(QStringLiteral("<p style=\"margin:0\">Eine Zeile</p>"));
    form->Update();
    // One line of text with no paragraph margins gives the height of a single line.
    const int oneLine = html->Height();
    // Arial 10 at 96 dpi: about 16 pixels a line, whatever the font's exact metrics.
    EXPECT_GE(oneLine, 12);
    EXPECT_LE(oneLine, 22);
    html->SetText(QStringLiteral("<p style=\"margin:0\">eins<br>zwei<br>drei</p>"));
    form->Update();
    // Three lines take about three times one line, counted without the one extra pixel; with
    // oneLine = 17 the height should be close to 49.
    EXPECT_NEAR(html->Height() - 1, 3 * (oneLine - 1), 3);

    // Right alignment ends the text near the right edge: dark pixels only there.
    auto *right = new TTopHtmlViewer(form.get());
    right->SetParent(form.get());
    right->SetBounds(0, 100, 200, 30);
    // 1 is right alignment, as in the conversion cases, where 1 gives align=right.
    right->SetAlignment(1);
    right->LoadText(QStringLiteral("Rechts"));
    form->Update();
    const QImage &buffer = form->Host()->Buffer();
    // Looks for a dark pixel in the viewer's rows 100..129 between x0 and x1.
    auto darkIn = [&](int x0, int x1) {
        for (int y = 100; y < 130; ++y)
            for (int x = x0; x < x1; ++x)
                if (qGray(buffer.pixel(x, y)) < 128)
                    return true;
        return false;
    };
    EXPECT_FALSE(darkIn(0, 100));
    EXPECT_TRUE(darkIn(150, 200));
}

TEST(HtmlText, ShowsPicturesAndStyleSheetsOfTheProjectFolder)
{
    ProjectFolderScope project;
    project.Write(QStringLiteral("bild.png"), PngFile(20, 10, Qt::blue));
    project.Write(QStringLiteral("stil.css"), "body { background-color: #00FF00; }");
    auto form = MakeForm(200, 100, clWhite);
    auto *html = new TKivHtml(form.get());
    html->SetParent(form.get());
    html->SetBounds(0, 0, 200, 100);
    html->SetText(QStringLiteral("<html><head><link rel=\"stylesheet\" href=\"stil.css\"></head>"
                                 "<body><img src=\"bild.png\"></body></html>"));
    form->Update();
    const QImage &buffer = form->Host()->Buffer();
    // bild.png, 20 by 10, sits at the top left, so (5, 5) is blue, while (100, 5) lies beside it
    // and shows stil.css's #00FF00 background.
    EXPECT_EQ(QRgbToColor(buffer.pixel(5, 5)), clBlue);
    EXPECT_EQ(QRgbToColor(buffer.pixel(100, 5)), clLime);

    // The viewer's own style sheet comes in front of the text.
    auto *viewer = new TTopHtmlViewer(form.get());
    viewer->SetParent(form.get());
    viewer->SetBounds(0, 50, 100, 50);
    THtmlStyles styles;
    styles.Add(QStringLiteral("body { background-color: #0000FF; }"));
    viewer->SetStyles(&styles);
    viewer->LoadText(QStringLiteral("x"));
    form->Update();
    // Pixel (90, 90) lies inside the viewer at 0..100 by 50..100, where its own blue sheet sets
    // the background.
    EXPECT_EQ(QRgbToColor(form->Host()->Buffer().pixel(90, 90)), clBlue);
}

TEST(HtmlBrowser, KeepsItsHistoryAndLoadsAnAnchorOnce)
{
    ProjectFolderScope project;
    // Four small pages whose titles name them, and a page long enough to scroll, with an anchor at
    // the top and a heading near the bottom.
    for (const char *name : {"a", "b", "c", "d"})
        project.Write(QString::fromLatin1(name) + QStringLiteral(".htm"),
                      QByteArray("<html><head><title>Seite ") + name + "</title></head><body>" + name + "</body></html>");
    QByteArray tall = "<body><a name=\"oben\"></a>";
    for (int i = 0; i < 40; ++i)
        tall += "<p>Zeile</p>";
    tall += "<h2 id=\"unten\">Unten</h2></body>";
    project.Write(QStringLiteral("lang.htm"), tall);

    TKivHtmlViewer fresh;
    TKivHtmlViewer_Nav_Params nav;
    nav.SetNav(thnForward);
    // A viewer with no history cannot go forward, and Navigate is its only listed action.
    EXPECT_FALSE(fresh.ExecuteAction(0, &nav, true));
    TStringList list;
    fresh.GetActionNames(&list);
    EXPECT_EQ(list.Text().trimmed(), QStringLiteral("Navigate"));
    EXPECT_TRUE(fresh.ExecuteAction(1, &nav, false));

    TKivHtmlViewer viewer;
    int urlChanges = 0;
    viewer.OnURLChanged() = [&](TObject *) { ++urlChanges; };
    // SetURL only records the address, kept relative to the project folder; Navigate with an empty
    // URL then loads it.
    viewer.SetURL(project.Path(QStringLiteral("a.htm")));
    EXPECT_EQ(viewer.URL(), QStringLiteral("a.htm")); // kept relative to the project
    EXPECT_FALSE(viewer.IsLoaded());
    viewer.Navigate(QString(), true);
    EXPECT_EQ(viewer.Title(), QStringLiteral("Seite a"));
    bool handled = false;
    // A clicked link is handled by the viewer and opens b.htm.
    viewer.Viewer()->OnHotSpotClick(QStringLiteral("b.htm"), handled); // a click on a link
    EXPECT_TRUE(handled);
    viewer.Navigate(QStringLiteral("c.htm"), true);
    // The history lists the newest page first.
    EXPECT_EQ(viewer.History(), (QStringList{"c.htm", "b.htm", "a.htm"}));
    nav.SetNav(thnBackward);
    // Two steps back reach a.htm; a third one fails there.
    EXPECT_TRUE(viewer.ExecuteAction(0, &nav, false));
    EXPECT_TRUE(viewer.ExecuteAction(0, &nav, false));
    EXPECT_FALSE(viewer.ExecuteAction(0, &nav, true));
    EXPECT_EQ(viewer.Title(), QStringLiteral("Seite a"));
    nav.SetNav(thnForward);
    EXPECT_TRUE(viewer.ExecuteAction(0, &nav, true));
    viewer.Navigate(QStringLiteral("d.htm"), true);
    // Navigating after stepping back drops the pages that followed a.htm, so b.htm and c.htm are
    // gone.
    EXPECT_EQ(viewer.History(), (QStringList{"d.htm", "a.htm"}));
    EXPECT_FALSE(viewer.ExecuteAction(0, &nav, true));
    EXPECT_EQ(urlChanges, 6);

    viewer.SetBounds(0, 0, 300, 100);
    const int before = project.Fetched;
    // Going to an anchor fetches the file once and scrolls down to the heading.
    viewer.Navigate(QStringLiteral("lang.htm#unten"), true);
    EXPECT_EQ(project.Fetched, before + 1);
    EXPECT_GT(viewer.Viewer()->ScrollY(), 200);
    // An anchor in the page already shown fetches nothing and scrolls back to the top; the history
    // keeps the file name without the anchor.
    viewer.Navigate(QStringLiteral("lang.htm#oben"), true);
    EXPECT_EQ(project.Fetched, before + 1);
    EXPECT_EQ(viewer.Viewer()->ScrollY(), 0);
    EXPECT_EQ(viewer.History().first(), QStringLiteral("lang.htm"));
}
