// The exercise frame and its pages: which page is active, finding and adding pages, actions
// through the registered connection, and a page with frame, pages and binding lists through
// the text form and back.
#include "exercises/KivExpertFrame.h"

#include "controls/KivButton.h"
#include "controls/KivEditText.h"
#include "objects/KivActions.h"
#include "objects/KivLibItems.h"
#include "projectfiles/KivStream.h"
#include "vcl/Dialogs.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

struct FramePage
{
    // The root is declared before the frame, so it already exists when the frame's initializer
    // passes root.get() as owner; with the two members swapped the frame would get a null owner.
    // The frame and every page are made with the root as owner and are never deleted directly;
    // only the root sits in a unique_ptr.
    std::unique_ptr<TKivPanel> root{new TKivPanel()};
    TKivExpertFrame *frame = new TKivExpertFrame(root.get());

    FramePage()
    {
        root->SetName(QStringLiteral("Seite"));
        frame->SetName(QStringLiteral("Rahmen"));
        frame->SetParent(root.get());
    }
    // Adds a page under the frame whose own binding list carries typeName. FindPage later matches
    // pages by this name, ignoring case.
    TKivExpertPage *page(const QString &name, const QString &typeName, bool visible)
    {
        auto *p = new TKivExpertPage(root.get());
        p->SetName(name);
        p->OwnObjList()->SetName(typeName);
        p->SetVisible(visible);
        p->SetParent(frame);
        return p;
    }
};

// With a and b visible and c hidden, ActivePage gives b, the later of the two visible pages. Each
// way of choosing a page shown here hides the frame's other pages.
TEST(ExpertFrame, ActivePageIsTheLastVisibleChildPage)
{
    FramePage f;
    EXPECT_EQ(f.frame->ActivePage(), nullptr);
    TKivExpertPage *a = f.page(QStringLiteral("A"), QStringLiteral("Auswahl"), true);
    TKivExpertPage *b = f.page(QStringLiteral("B"), QStringLiteral("Zuordnung"), true);
    TKivExpertPage *c = f.page(QStringLiteral("C"), QStringLiteral("auswahl"), false);
    EXPECT_EQ(f.frame->ActivePage(), b) << "two visible pages: the later one";

    f.frame->SetActivePage(c);
    EXPECT_EQ(f.frame->ActivePage(), c);
    EXPECT_FALSE(a->Visible());
    EXPECT_FALSE(b->Visible());

    // Lives on the stack and is never parented to the frame, so SetActivePage finds no child to
    // show and hides all three pages.
    TKivExpertPage stranger;
    f.frame->SetActivePage(&stranger);
    EXPECT_EQ(f.frame->ActivePage(), nullptr) << "a page that is no child hides them all";
    EXPECT_FALSE(c->Visible());

    // Owned by the root but placed on page b, so ShowControl has to go up from the control to the
    // page that holds it.
    auto *field = new TKivEditText(f.root.get());
    field->SetParent(b);
    f.frame->ShowControl(field);
    EXPECT_EQ(f.frame->ActivePage(), b);

    // Show() of a page (as a script calls it), or of a control on one, shows that page alone.
    a->Show();
    EXPECT_EQ(f.frame->ActivePage(), a);
    EXPECT_FALSE(b->Visible());
    field->Show();
    EXPECT_EQ(f.frame->ActivePage(), b);
    EXPECT_FALSE(a->Visible());

    // Both a ("Auswahl") and c ("auswahl") match "AUSWAHL" when case is ignored; c is returned
    // because it comes later. No page has the type "Lücke", so that lookup gives null.
    EXPECT_EQ(f.frame->FindPage(QStringLiteral("AUSWAHL")), c) << "the later of two pages of that type";
    EXPECT_EQ(f.frame->FindPage(QStringLiteral("Zuordnung")), b);
    EXPECT_EQ(f.frame->FindPage(QStringLiteral("Lücke")), nullptr);
    EXPECT_TRUE(a->ControlStyle().testFlag(csNoDesignVisible));
}

TEST(ExpertFrame, AddPageNamesAndPlacesTheNewPage)
{
    TDialogRecorder boxes;
    // Loads the shared definitions with one type, "Auswahl", holding one item, "Frage". A page
    // added under that type gets a module with one item; the page added with an empty type gets
    // none.
    ExpertDefiner()->LoadFromText("[Auswahl]\r\nFrage=FormatText,DB\r\n");
    FramePage f;
    TKivExpertPage *first = f.frame->AddPage(QStringLiteral("Auswahl"));
    TKivExpertPage *second = f.frame->AddPage(QStringLiteral("Auswahl"));
    TKivExpertPage *unnamed = f.frame->AddPage(QString());
    // Clears the shared definitions before the checks. The count of 1 below still holds, so the
    // page keeps the module it got when it was added.
    ExpertDefiner()->Clear();

    EXPECT_EQ(first->Name(), QStringLiteral("Auswahl"));
    // The name "Auswahl" is already taken by the first page, so the second gets "Auswahl1". A page
    // added without a type falls back to "KivExpertPage1".
    EXPECT_EQ(second->Name(), QStringLiteral("Auswahl1"));
    EXPECT_EQ(unnamed->Name(), QStringLiteral("KivExpertPage1"));
    for (TKivExpertPage *p : {first, second, unnamed}) {
        EXPECT_EQ(p->Owner(), f.root.get());
        EXPECT_EQ(p->Parent(), f.frame);
        EXPECT_EQ(p->Align(), alClient);
    }
    EXPECT_EQ(first->OwnObjList()->CurrentModule()->ItemCount(), 1) << "the type comes from the shared definitions";
    EXPECT_EQ(unnamed->OwnObjList()->CurrentModule()->ItemCount(), 0);
}

// Derives from TComponent as well as the connection interface, so deleting it reaches the frame.
// It offers one action name and records each id passed to ExecuteAction.
class FakeConnection : public TComponent, public IKivExpertConnection
{
public:
    using TComponent::TComponent;
    void GetActionNames(TStrings *Names) override { Names->Add(QStringLiteral("Weiter")); }
    TPersistentClass GetActionParamsClass(int) override { return &TKivExpert_NavPage_Params::staticMetaObject; }
    bool ExecuteAction(int ActionId, TKivActionParams *, bool TestOnly) override
    {
        Executed << ActionId;
        // A test-only run reports false even though it is recorded, so a caller can tell a dry run
        // from a real one.
        return !TestOnly;
    }
    QList<int> Executed;
};

TEST(ExpertFrame, ActionsGoToTheConnectionWhileItLives)
{
    FramePage f;
    TStringList names;
    f.frame->GetActionNames(&names);
    // Without a connection, each action call does nothing: no names are added, there is no params
    // class, and ExecuteAction reports failure.
    EXPECT_EQ(names.Count(), 0);
    EXPECT_EQ(f.frame->GetActionParamsClass(0), nullptr);
    EXPECT_FALSE(f.frame->ExecuteAction(0, nullptr, false)) << "no connection: the action fails";

    auto *connection = new FakeConnection(f.root.get());
    f.frame->SetConnection(connection);
    f.frame->GetActionNames(&names);
    EXPECT_EQ(names.ToStringList(), QStringList({"Weiter"}));
    EXPECT_EQ(f.frame->GetActionParamsClass(0), &TKivExpert_NavPage_Params::staticMetaObject);
    // Id 3 goes through unchanged even though only one name was listed. The frame does not check
    // the id against the names.
    EXPECT_TRUE(f.frame->ExecuteAction(3, nullptr, false));
    EXPECT_EQ(connection->Executed, QList<int>({3}));

    // Deletes the connection directly. As the next check shows, the frame then drops it, so later
    // actions fail instead of reaching a destroyed object.
    delete connection;
    EXPECT_EQ(f.frame->Connection(), nullptr);
    EXPECT_FALSE(f.frame->ExecuteAction(3, nullptr, false));
}

// A tutorial page as the authoring tool stores it: a frame with two exercise pages, the first
// with its own copy of the exercise type and bindings, the second naming a shared type.
const char *const exercisePageText = R"(object Seite: TKivPanel
  Width = 400
  Height = 300
  object Rahmen: TKivExpertFrame
    Width = 380
    Height = 280
    DefID = 12
    ActivePage = Seite2
    object Seite1: TKivExpertPage
      Visible = False
      Align = alClient
      ObjList.Definer.DefID = 0
      ObjList.Definer.PageID = 5
      ObjList.Definer = <
        item
          Name = 'Eigenes'
          Title = 'Eigene Aufgabe'
          ItemList = <
            item
              Name = 'Frage'
              Typ = tetFormatText
              Opts = [teoDB, teoAutoShow]
            end
            item
              Name = 'Senden'
              Hint = 'Schickt die Antwort'
              Typ = tetActionButton
              Opts = [teoSend]
              EditFont.Name = 'Courier New'
            end>
        end>
      ObjList.Name = '1234567'
      ObjList.Title = 'Eigene Aufgabe'
      ObjList = <
        item
          ObjIdName = 'Frage'
          Obj = Eingabe
          Typ = tetEditText
        end
        item
          ObjIdName = 'Senden'
          Obj = Knopf
          Typ = tetActionButton
        end>
      object Eingabe: TKivEditText
      end
      object Knopf: TKivButton
      end
    end
    object Seite2: TKivExpertPage
      Align = alClient
      ObjList.Name = 'Auswahl'
      ObjList.Title = 'Titel der Seite'
      ObjList = <
        item
          ObjIdName = 'Antwort'
          Obj = Ankreuzen
          Typ = tetSelectButton
        end>
      object Ankreuzen: TKivButton
      end
    end
  end
end
)";

TEST(ExpertFrame, PageWithFrameAndBindingListsReadsAndWritesBack)
{
    TDialogRecorder boxes;
    // Defines the type "Auswahl" with an item "Antwort", plus a description section whose title
    // and description the shared page can take. The text below gives no description, so "Geteilt"
    // comes from here. Its own title comes later in the text and replaces "Geteilter Titel".
    ExpertDefiner()->LoadFromText("[Auswahl]\r\nAntwort=SelectButton,Analyse\r\n"
                                  "[Auswahl-Description]\r\n.Title=Geteilter Titel\r\n.Description=Geteilt\r\n");
    std::unique_ptr<TComponent> root(qobject_cast<TComponent *>(ComponentFromText(QString::fromLatin1(exercisePageText))));
    ASSERT_TRUE(root);
    auto *frame = qobject_cast<TKivExpertFrame *>(root->FindComponent(QStringLiteral("Rahmen")));
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->DefID(), 12);
    ASSERT_EQ(frame->Pages().size(), 2);
    TKivExpertPage *own = frame->Pages()[0];
    TKivExpertPage *shared = frame->Pages()[1];
    // Seite2 is active because of the text's ActivePage line. Seite1 is also stored with Visible =
    // False.
    EXPECT_EQ(frame->ActivePage(), shared);

    TKivExpertObjCollection *list = own->ObjList();
    // The first page's type name is its own ObjList.Name, '1234567'. Its module is the one
    // embedded in the text through ObjList.Definer, with two items and PageID 5.
    EXPECT_EQ(own->TypeName(), QStringLiteral("1234567"));
    EXPECT_EQ(list->Definer()->PageID(), 5);
    ASSERT_EQ(list->CurrentModule()->ItemCount(), 2);
    EXPECT_EQ(list->CurrentModule()->Item(0)->Opts(), TKivExpertItemOpts(teoDB | teoAutoShow));
    // Only the second item stores EditFont.Name, so only it reports an assigned edit font.
    EXPECT_TRUE(list->CurrentModule()->Item(1)->EditFontAssigned());
    ASSERT_EQ(list->Count(), 2);
    // "senden" finds the binding named 'Senden', so the lookup ignores case. Its Obj is resolved
    // from the stored name Knopf to the component read from the same text.
    EXPECT_EQ(list->FindObj(QStringLiteral("senden"))->Obj(), root->FindComponent(QStringLiteral("Knopf")));
    // The binding keeps its own Typ (tetEditText) even though the definition item is
    // tetFormatText.
    EXPECT_EQ(list->Items(0)->Typ(), tetEditText);

    // A shared name replaces the module read before it; the title read after it wins.
    TKivExpertObjCollection *sharedList = shared->ObjList();
    EXPECT_EQ(sharedList->CurrentModule()->Name(), QStringLiteral("Auswahl"));
    EXPECT_EQ(sharedList->Title(), QStringLiteral("Titel der Seite"));
    EXPECT_EQ(sharedList->Description(), QStringLiteral("Geteilt"));
    ASSERT_EQ(sharedList->Count(), 1);
    EXPECT_EQ(sharedList->Items(0)->Obj(), root->FindComponent(QStringLiteral("Ankreuzen")));

    const QString written = ComponentToText(root.get());
    // The written lines must match with their exact indentation and in the same notation as the
    // input, including the nested EditFont line of the embedded definition.
    for (const char *line : {"    ActivePage = Seite2\n", "      ObjList.Definer.PageID = 5\n",
                             "              EditFont.Name = 'Courier New'\n", "      ObjList.Name = '1234567'\n",
                             "          Obj = Eingabe\n", "      ObjList.Name = 'Auswahl'\n"})
        EXPECT_TRUE(written.contains(QString::fromLatin1(line))) << line << "\n" << written.toStdString();
    EXPECT_FALSE(written.contains(QStringLiteral("LibModuleName")));

    std::unique_ptr<TComponent> again(qobject_cast<TComponent *>(ComponentFromText(written)));
    ASSERT_TRUE(again);
    // Reading the written text and writing it again must give exactly the same text, so nothing is
    // lost or added in a second round trip.
    EXPECT_EQ(ComponentToText(again.get()), written);
    ExpertDefiner()->Clear();
    // No message box may have been shown while reading or writing. Any texts that were recorded
    // are printed if this fails.
    EXPECT_TRUE(boxes.Boxes().isEmpty()) << boxes.Texts().join(u'\n').toStdString();
}

TEST(ExpertFrame, BindingListIsStoredOnlyWithBindings)
{
    FramePage f;
    TKivExpertPage *p = f.page(QStringLiteral("Leer"), QStringLiteral("Typ"), true);
    p->OwnObjList()->CurrentModule()->SetName(QStringLiteral("Typ"));
    // A binding list with a module name but no bindings is not stored, and the written text leaves
    // out every ObjList line. One added binding is enough to store it.
    EXPECT_FALSE(p->IsObjListStored());
    EXPECT_FALSE(ComponentToText(f.root.get()).contains(QStringLiteral("ObjList")));
    p->OwnObjList()->Add()->SetObjIdName(QStringLiteral("Frage"));
    EXPECT_TRUE(p->IsObjListStored());
}

TEST(ExpertPage, LinkedExercisePageSuppliesTheBindingList)
{
    TKivLibComponent exerciseItem, panelItem;
    auto *master = new TKivExpertPage();
    master->OwnObjList()->Add()->SetObjIdName(QStringLiteral("Frage"));
    master->OwnObjList()->SetName(QStringLiteral("Vorlage"));
    exerciseItem.SetComponent(master);
    panelItem.SetComponent(new TKivPanel());

    TKivExpertPage page;
    page.OwnObjList()->Add()->SetObjIdName(QStringLiteral("Eigenes"));
    // Linking to a library item whose component is an exercise page replaces the page's list with
    // the master's list. The page's own binding "Eigenes" stays in place but is not used or
    // stored.
    page.GetKivObject()->LinkLibraryItem(&exerciseItem);
    EXPECT_EQ(page.ObjList(), master->OwnObjList());
    EXPECT_EQ(page.TypeName(), QStringLiteral("Vorlage"));
    EXPECT_FALSE(page.IsObjListStored()) << "the library supplies it";

    // The panel is no exercise page, so the page goes back to its own list, and that list is
    // stored again because it holds a binding.
    page.GetKivObject()->LinkLibraryItem(&panelItem);
    EXPECT_EQ(page.ObjList(), page.OwnObjList()) << "a library control that is no exercise page";
    EXPECT_TRUE(page.IsObjListStored());
    // Clears the link so the page holds no link to the library items when the locals are
    // destroyed.
    page.GetKivObject()->LinkLibraryItem(nullptr);
}

} // namespace
