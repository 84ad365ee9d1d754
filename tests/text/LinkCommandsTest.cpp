// Link commands: addresses built from the argument, files opened or reported missing, program
// files of a web course only after the learner agreed, controls shown, pages and the click on a
// label's link that carries its command out.
#include "text/KivLabel.h"
#include "text/LinkCommands.h"

#include "common/StartState.h"
#include "objects/KivActions.h"
#include "vcl/Dialogs.h"
#include "vcl/Forms.h"

#include "../vcl/FormTestSupport.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Before each test the fixture swaps the desktop opener for a recorder, so no address reaches the
// system. After each test it resets every global hook the tests set (opener, page navigator, page
// resolver and URL mode), so none carries over into the next test.
class LinkCommands : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The replacement only appends the address and reports success, so each test checks what
        // would have opened by comparing this list.
        SetDesktopOpener([this](const QUrl &Url) {
            opened << Url;
            return true;
        });
    }
    void TearDown() override
    {
        ResetDesktopOpener();
        SetLinkPageNavigator({});
        SetActionPageResolver({});
        kiv::UrlMode = false;
    }
    // Addresses handed to the desktop opener, in call order; tests clear it between steps that
    // check it separately.
    QList<QUrl> opened;
    // Dialogs shown during the test; the tests read them back with Boxes(), empty them with
    // Clear() and set the reply a confirmation gets with Answer().
    TDialogRecorder boxes;
};

} // namespace

TEST_F(LinkCommands, AddressesOpenWithTheSystemHandler)
{
    // The cases show that the command word is matched without regard to case and that spaces in
    // the argument are dropped. A scheme already in the argument is not doubled, and a host that
    // merely begins with "http" still gets the scheme put in front. Unknown commands return false.
    struct Case
    {
        const char *link;
        bool answer;
        const char *address; // null: nothing opened
    } cases[] = {
        {"HTTP:www.example.com", true, "http://www.example.com"},
        {"https: //www.example.com/kurs ", true, "https://www.example.com/kurs"},
        {"HTTP:http://www.example.com/a", true, "http://www.example.com/a"},
        {"HTTP:httpbin.example", true, "http://httpbin.example"},
        {"MAILTO:anna@example.com", true, "mailto:anna@example.com"},
        {"mailto:MAILTO:anna@example.com", true, "mailto:anna@example.com"},
        {"Kein Befehl", false, nullptr},
        {"FORMAT:C", false, nullptr},
        {"GOTOPAGE:Start", false, nullptr}, // no pages
    };
    for (const Case &c : cases) {
        opened.clear();
        // With no control passed, GOTOPAGE has no page to act on and returns false like an unknown
        // command.
        EXPECT_EQ(ExecuteLinkCommand(nullptr, QString::fromUtf8(c.link)), c.answer) << c.link;
        if (c.address)
            EXPECT_EQ(opened, QList<QUrl>{QUrl(QString::fromUtf8(c.address))}) << c.link;
        else
            EXPECT_TRUE(opened.isEmpty()) << c.link;
    }
    // No case shows a dialog, not even the unknown commands.
    EXPECT_TRUE(boxes.Boxes().isEmpty());
}

TEST_F(LinkCommands, FilesOpenWhenTheyExistAndProgramsOfWebCoursesAfterAQuestion)
{
    // The files are created empty, since OPENFILE only needs them to exist.
    QTemporaryDir dir;
    const QString manual = dir.filePath(QStringLiteral("Handbuch.pdf"));
    const QString setup = dir.filePath(QStringLiteral("setup.sh"));
    for (const QString &name : {manual, setup}) {
        QFile file(name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    TKivLabel label;
    label.SetName(QStringLiteral("Hinweis"));

    EXPECT_TRUE(ExecuteLinkCommand(&label, QStringLiteral("OPENFILE:") + manual));
    EXPECT_TRUE(ExecuteLinkCommand(&label, QStringLiteral("OPENFILE:") + setup)); // a local course
    EXPECT_EQ(opened, (QList<QUrl>{QUrl::fromLocalFile(manual), QUrl::fromLocalFile(setup)}));
    EXPECT_TRUE(boxes.Boxes().isEmpty());

    opened.clear();
    // A missing file still makes the call return true, but nothing opens and exactly one message
    // box names the file.
    EXPECT_TRUE(ExecuteLinkCommand(&label, QStringLiteral("OPENFILE:fehlt.pdf")));
    EXPECT_TRUE(opened.isEmpty());
    ASSERT_EQ(boxes.Boxes().size(), 1);
    EXPECT_TRUE(boxes.Boxes().at(0).Text.endsWith(QStringLiteral("Datei \"fehlt.pdf nicht gefunden!")));

    // With kiv::UrlMode set, the document still opens directly. The program file waits for a
    // confirmation box: after No nothing opens, after Yes it opens. So two boxes are shown and two
    // addresses recorded.
    kiv::UrlMode = true;
    boxes.Clear();
    EXPECT_TRUE(ExecuteLinkCommand(&label, QStringLiteral("OPENFILE:") + manual));
    // The reply is set before the call whose box it answers.
    boxes.Answer(mrNo);
    EXPECT_TRUE(ExecuteLinkCommand(&label, QStringLiteral("OPENFILE:") + setup));
    boxes.Answer(mrYes);
    EXPECT_TRUE(ExecuteLinkCommand(&label, QStringLiteral("OPENFILE:") + setup));
    EXPECT_EQ(opened, (QList<QUrl>{QUrl::fromLocalFile(manual), QUrl::fromLocalFile(setup)}));
    ASSERT_EQ(boxes.Boxes().size(), 2);
    // The first recorded box belongs to the refused attempt and names the program file.
    EXPECT_EQ(boxes.Boxes().at(0).Type, mtConfirmation);
    EXPECT_TRUE(boxes.Boxes().at(0).Text.contains(QStringLiteral("setup.sh")));

    // The extension check ignores case, as "Start.EXE" counts as a program.
    EXPECT_TRUE(kiv::IsProgramFile(QStringLiteral("Start.EXE")));
    EXPECT_FALSE(kiv::IsProgramFile(QStringLiteral("Bild.png")));
}

TEST_F(LinkCommands, ShowAndGotoPageActOnTheControlsPage)
{
    std::unique_ptr<TForm> page(kivtest::makeShownForm(300, 200));
    // Every control resolves to this form as its page, so SHOW looks for the named control there.
    SetActionPageResolver([&](TComponent *) -> TComponent * { return page.get(); });
    auto *hidden = new TKivLabel(page.get());
    hidden->SetName(QStringLiteral("Tipp"));
    hidden->SetParent(page.get());
    hidden->SetVisible(false);
    auto *link = new TKivLabel(page.get());
    link->SetParent(page.get());
    // SHOW names "tipp" while the control is "Tipp", and the test expects the control found
    // anyway.
    link->SetText(QStringLiteral("&(SHOW:tipp)Tipp zeigen& oder &(GOTOPAGE:Übersicht)zurück&"));
    QStringList visited;
    // Records which control asked for which page, so the test sees that GOTOPAGE passes the label
    // itself and the page name through.
    SetLinkPageNavigator([&](TControl *Control, const QString &Name) {
        visited << Control->Name() + u'>' + Name;
        return true;
    });
    // The name is set after the text, and the navigator reads it at click time.
    link->SetName(QStringLiteral("Verweis"));
    // Painting lays the label out, which fills Links() with the rectangles the clicks below aim
    // at.
    kivtest::painted(page.get());
    ASSERT_EQ(link->Links().size(), 2);

    // A label without a handler of its own carries its links' commands out.
    QWindow *w = kivtest::windowOf(page.get());
    const TRect show = link->Links().at(0).Rect, go = link->Links().at(1).Rect;
    QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(show.Left + 2, show.Top + 2));
    EXPECT_TRUE(hidden->Visible());
    QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(go.Left + 2, go.Top + 2));
    EXPECT_EQ(visited, QStringList{QStringLiteral("Verweis>Übersicht")});

    // A handler of its own takes the link instead.
    QStringList handled;
    // Once OnHyperlink is set, the label hands it the link text and runs no command, so visited
    // keeps its single entry.
    link->OnHyperlink() = [&](TObject *, const QString &Link) { handled << Link; };
    QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(go.Left + 2, go.Top + 2));
    EXPECT_EQ(handled, QStringList{QStringLiteral("GOTOPAGE:Übersicht")});
    EXPECT_EQ(visited.size(), 1);
}
