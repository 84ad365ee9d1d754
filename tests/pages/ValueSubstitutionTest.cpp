// Values in texts, seen from a label on a page of a small project tree: every expression form,
// the unresolved form, and texts whose braces are broken.
#include "PageTestSupport.h"

#include "objects/ValueSubstitution.h"
#include "vcl/StdCtrls.h"

#include <gtest/gtest.h>

namespace {

// Builds the tree Projekt, Kapitel, Einleitung and gives the leaf page two labels. Expressions can
// then reach the label itself, its owner page, a sibling component by name and the page's
// ancestors. The page's caption differs from its node name, so the cases can tell them apart:
// PAGECAPTION and PAGE.KivName give Einleitung, while OWNER.Caption gives Seitentitel.
struct Project : TTreeBuilder
{
    TKivPage *Page;
    TLabel *Label;
    Project()
    {
        Add(0, "Projekt");
        Add(1, "Kapitel");
        Page = Add(2, "Einleitung");
        Page->SetCaption(QStringLiteral("Seitentitel"));
        Label = new TLabel(Page);
        Label->SetName(QStringLiteral("Label1"));
        Label->SetParent(Page);
        Label->SetCaption(QStringLiteral("Hallo"));
        Label->Font()->SetName(QStringLiteral("Arial"));
        // A second label named Button1 lets expressions reach a sibling component of the page by
        // its name.
        auto *button = new TLabel(Page);
        button->SetName(QStringLiteral("Button1"));
        button->SetParent(Page);
        button->SetCaption(QStringLiteral("Weiter"));
        // The default source answers only the name Kurs, matched in any letter case, with
        // Tabellen. Every other name gets an empty string, and the cases expect that to come out
        // as empty text rather than as the ?-marked unresolved form.
        SetProjectDefaultSource([](const QString &name) {
            return name.compare(QLatin1StringView("Kurs"), Qt::CaseInsensitive) == 0 ? QStringLiteral("Tabellen")
                                                                                     : QString();
        });
    }
    // The default source is set through a free function and outlives this object unless it is
    // cleared here.
    ~Project() { SetProjectDefaultSource({}); }
};

} // namespace

TEST(ValueSubstitution, ExpressionsAndBrokenBraces)
{
    Project project;
    // An unresolved expression becomes ? followed by the expression trimmed and upper-cased, so
    // Nix.Caption gives ?NIX.CAPTION. PAGECAPTIONn walks n levels up from the page: 1 reaches
    // Kapitel, 2 reaches Projekt, and 3 passes the root.
    const struct
    {
        const char *text, *expected;
    } cases[] = {
        {"{=PAGECAPTION}", "Einleitung"},
        {"{=pagecaption1}", "Kapitel"},
        {"{=PAGECAPTION2}", "Projekt"},
        {"{=PAGECAPTION3}", "?PAGECAPTION3"}, // above the root
        {"{=PAGECAPTIONx}", "Einleitung"},    // no number counts as 0
        {"{=Caption}", "Hallo"},
        {"{= self.caption }", "Hallo"},
        {"{=OWNER.Caption}", "Seitentitel"},
        {"{=PAGE.KivName}", "Einleitung"},
        {"{=Button1.Caption}", "Weiter"},  // a component of the page
        {"{=Font.Name}", "Arial"},         // through an object-valued property
        {"{=OWNER.Button1.Caption}", "Weiter"},
        {"{=Nix.Caption}", "?NIX.CAPTION"},
        {"{=Nix}", "?NIX"},
        {"{=PROJECTDEFAULT.Kurs}", "Tabellen"},
        {"{=PROJECTPROPERTY.kurs}", "Tabellen"},
        {"{=PROJECTDEFAULT.Fehlt}", ""},
        {"Kurs {=PROJECTDEFAULT.Kurs}, Seite {=PAGECAPTION}.", "Kurs Tabellen, Seite Einleitung."},
        {"{=Caption}{=Caption}", "HalloHallo"}, // adjacent expressions are both replaced
        {"a } b {", "a } b {"},
        {"{=}x", "x"},
        {"{=Caption", "{=Caption"},          // unterminated
        {"x{=", "x{="},
        {"{=A{=Caption}}", "{=AHallo}"},     // nested: the outer one is text
        {"{={={=}", "{={="},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SubstituteText(project.Label, QString::fromUtf8(c.text)), QString::fromUtf8(c.expected)) << c.text;
}

TEST(ValueSubstitution, ResolverWithUserDataAndMissingComponent)
{
    Project project;
    int calls = 0;
    // A resolver takes the place of the built-in lookup. It gets the expression with its inner
    // spaces kept (" b " stays " b ") and counts its calls through the user-data pointer.
    const TValueResolver resolver = [](void *data, TComponent *component, const QString &expression) {
        ++*static_cast<int *>(data);
        return component->Name() + u':' + expression;
    };
    EXPECT_EQ(SubstituteText(project.Label, QStringLiteral("<{=a}|{= b }>"), resolver, &calls),
              QStringLiteral("<Label1:a|Label1: b >"));
    EXPECT_EQ(calls, 2);
    // With no component the built-in lookup finds nothing, and the result is the trimmed,
    // upper-cased expression behind a ?.
    EXPECT_EQ(ResolveValue(nullptr, QStringLiteral(" caption ")), QStringLiteral("?CAPTION"));
    EXPECT_EQ(SubstituteText(nullptr, QStringLiteral("[{=Caption}]")), QStringLiteral("[?CAPTION]"));
    // A control on no page has no page caption.
    TLabel loose;
    // This label has no page as owner or parent, so every page-relative expression stays
    // unresolved.
    loose.SetCaption(QStringLiteral("frei"));
    EXPECT_EQ(ResolveValue(&loose, QStringLiteral("PAGECAPTION")), QStringLiteral("?PAGECAPTION"));
    EXPECT_EQ(ResolveValue(&loose, QStringLiteral("PAGE.Caption")), QStringLiteral("?PAGE.CAPTION"));
}

TEST(ValueSubstitution, ClassFromComponentText)
{
    // The class must be registered before its name in component text can be mapped to its
    // meta-object.
    RegisterClasses<TLabel>();
    EXPECT_EQ(ClassFromComponentText(QStringLiteral("object Label1: TLabel\r\n  Left = 1\r\nend")),
              &TLabel::staticMetaObject);
    // The keyword matches in any letter case, and a comma is accepted between the name and the
    // class.
    EXPECT_EQ(ClassFromComponentText(QStringLiteral("OBJECT Label1,TLabel\nend")), &TLabel::staticMetaObject);
    EXPECT_EQ(ClassFromComponentText(QStringLiteral("object Label1: TUnbekannt\nend")), nullptr);
    // Only the object keyword is recognised, and text that ends before the class name yields no
    // class.
    EXPECT_EQ(ClassFromComponentText(QStringLiteral("inherited Label1: TLabel\nend")), nullptr);
    EXPECT_EQ(ClassFromComponentText(QStringLiteral("object Label1:")), nullptr);
}
