// The persistent formatted text: which texts count as HTML, the blank that stands for an empty
// text, inline styles of HTML read from old streams, copying, and the owner's change callback.
#include "text/FormatText.h"

#include "projectfiles/KivStream.h"
#include "vcl/ByteInput.h"
#include "vcl/ObjectText.h"

#include <gtest/gtest.h>

namespace {

// Gives the stream a FormatText property to address, as in "FormatText.Text = ...". The holder
// makes and owns its text object, and the setter copies through Assign, so the holder always keeps
// its own object.
class TFormatTextHolder : public TComponent
{
    Q_OBJECT
    Q_PROPERTY(TFormatText *FormatText READ FormatText WRITE SetFormatText)
public:
    explicit TFormatTextHolder(TComponent *AOwner = nullptr) : TComponent(AOwner), FFormatText(new TFormatText(this)) {}
    TFormatText *FormatText() const { return FFormatText; }
    void SetFormatText(TFormatText *Value) { FFormatText->Assign(Value); }

private:
    TFormatText *FFormatText;
};

// The holder read from a component block of that stream version (300: no version header).
std::unique_ptr<TComponent> readHolder(const QString &text, int version)
{
    // Only versions above 300 get a version header in front of the binary object text; 300 stands
    // for streams without one.
    QByteArray stream;
    if (version > 300) {
        TKivWriter w;
        WriteVersionHeader(w, QString(), version);
        stream = w.Data();
    }
    stream += ObjectTextToBinary(text);
    // The block is the stream prefixed by its size as a 32-bit integer, read from position 0; the
    // caller owns the component that comes back.
    QByteArray bytes;
    ByteOutput::Int32(bytes, qint32(stream.size()));
    bytes += stream;
    qsizetype pos = 0;
    return std::unique_ptr<TComponent>(ReadComponentBlock(bytes, pos));
}

} // namespace

TEST(FormatText, HtmlRuleAndEmptyText)
{
    // Expected IsHtml and stored text per input; the empty text is stored as a single blank.
    struct Case
    {
        const char *text;
        bool html;
        const char *stored;
    } cases[] = {
        {"", false, " "},
        {"Klicken Sie auf *OK*.", false, "Klicken Sie auf *OK*."},
        {"Wert a < b", false, "Wert a < b"},
        {"<b>fett</b> und a < b", false, "<b>fett</b> und a < b"},
        {"Ein <b>fetter</b> Text", true, "Ein <b>fetter</b> Text"},
        {"a<b", true, "a<b"},
    };
    for (const Case &c : cases) {
        TFormatText text;
        int changes = 0;
        text.OnChange = [&] { ++changes; };
        text.SetText(QString::fromUtf8(c.text));
        EXPECT_EQ(text.IsHtml(), c.html) << c.text;
        EXPECT_EQ(text.Text(), QString::fromUtf8(c.stored)) << c.text;
        // SetText fires OnChange exactly once, the empty text included.
        EXPECT_EQ(changes, 1) << c.text;
    }
}

TEST(FormatText, InlineStylesOfOldStreamsAreSwitchedOff)
{
    // Any spacing between "style" and "=" is accepted, and both double and single quotes are
    // rewritten.
    EXPECT_EQ(kiv::DisableInlineStyles(QStringLiteral("<p style=\"a\">x</p><i style  ='b'>")),
              QStringLiteral("<p style_=\"a\">x</p><i style_='b'>"));
    // The first "style" that is no attribute ends the rewriting.
    EXPECT_EQ(kiv::DisableInlineStyles(QStringLiteral("<p style=1>styled <b style=2>")),
              QStringLiteral("<p style_=1>styled <b style=2>"));
    // The match is case-sensitive: upper-case STYLE stays untouched.
    EXPECT_EQ(kiv::DisableInlineStyles(QStringLiteral("<p STYLE=1>")), QStringLiteral("<p STYLE=1>"));

    RegisterClasses<TFormatTextHolder>();
    const QString source = QStringLiteral("object H: TFormatTextHolder\n"
                                          "  FormatText.Text = '<p style=\"color:red\">Achtung</p>'\n"
                                          "end\n");
    // Version 303 rewrites the style attribute while reading, version 304 keeps it.
    auto old = readHolder(source, 303);
    ASSERT_TRUE(old);
    EXPECT_EQ(static_cast<TFormatTextHolder *>(old.get())->FormatText()->Text(),
              QStringLiteral("<p style_=\"color:red\">Achtung</p>"));
    auto current = readHolder(source, 304);
    ASSERT_TRUE(current);
    EXPECT_EQ(static_cast<TFormatTextHolder *>(current.get())->FormatText()->Text(),
              QStringLiteral("<p style=\"color:red\">Achtung</p>"));

    // Outside reading, the text stays as written whatever the owner's origin.
    TFormatTextHolder holder;
    holder.FormatText()->SetText(QStringLiteral("<p style=1>"));
    EXPECT_EQ(holder.FormatText()->Text(), QStringLiteral("<p style=1>"));
}

// The isHtml value read from the stream stays in force after reading; Assign then copies NoAudio,
// Text, AudioText and the HTML flag and reports this as one change.
TEST(FormatText, StoredHtmlFlagWinsAndAssignCopiesAll)
{
    RegisterClasses<TFormatTextHolder>();
    auto read = readHolder(QStringLiteral("object H: TFormatTextHolder\n"
                                          "  FormatText.NoAudio = True\n"
                                          "  FormatText.Text = 'Pfeil <b>'\n"
                                          "  FormatText.AudioText = 'Pfeil'\n"
                                          "  FormatText.isHtml = False\n"
                                          "end\n"),
                           304);
    ASSERT_TRUE(read);
    TFormatText *source = static_cast<TFormatTextHolder *>(read.get())->FormatText();
    EXPECT_FALSE(source->IsHtml());

    TFormatText copy;
    int changes = 0;
    copy.OnChange = [&] { ++changes; };
    copy.Assign(source);
    EXPECT_TRUE(copy.NoAudio());
    EXPECT_EQ(copy.Text(), QStringLiteral("Pfeil <b>"));
    EXPECT_EQ(copy.AudioText(), QStringLiteral("Pfeil"));
    EXPECT_FALSE(copy.IsHtml());
    EXPECT_EQ(changes, 1);
    // Assigning anything other than a format text, here a font, throws.
    EXPECT_THROW(copy.Assign(new TFont(&copy)), Exception);
}

#include "FormatTextTest.moc"
