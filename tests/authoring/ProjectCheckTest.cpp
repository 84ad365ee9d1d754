// kivtool check's loading: every problem the player would show, with the node it belongs to,
// from libraries, trees, copies of pages, library links and the module files of frames.
#include "StreamClasses.h"

#include "authoring/ProjectBuild.h"
#include "authoring/ProjectCheck.h"
#include "objects/KivObjects.h"
#include "objects/KivProjectTree.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kiv;

// A frame that names a module file.
class TChkFrame : public TComponent, public IKivModuleFrame
{
    Q_OBJECT
    Q_PROPERTY(QString FileName MEMBER FFileName)
public:
    using TComponent::TComponent;
    // Filled from the streamed FileName property and returned by ModuleFileName; in
    // EveryProblemWithItsNode a frame naming 'Nirgends.tpm' is reported as "Nirgends.tup".
    QString FFileName;
    QString ModuleFileName() const override { return FFileName; }
    // Does nothing, so a module tree handed to the frame is dropped; the check only needs the file
    // name.
    void SetModuleTree(TTreeNodes *) override {}
};

// A control with a tutorial object, so it can be linked to a library item.
class TChkControl : public TComponent, public IKivObjectHolder
{
    Q_OBJECT
    Q_PROPERTY(TKivObject *KivObject READ GetKivObject)
    Q_PROPERTY(QString Caption MEMBER FCaption)
public:
    // Each control makes its own tutorial object with itself as holder, so a page text can stream
    // KivObject.LibCompName into it.
    explicit TChkControl(TComponent *AOwner = nullptr) : TComponent(AOwner), FKivObject(TKivObject::CreateFor(this)) {}
    TKivObject *GetKivObject() const override { return FKivObject; }
    // Passes Value to Assign on the object made in the constructor; the pointer held never
    // changes.
    void SetKivObject(TKivObject *Value) override { FKivObject->Assign(Value); }
    QString FCaption;

private:
    // Made in the constructor and never replaced by SetKivObject.
    TKivObject *FKivObject;
};

namespace {

// Each test gets a fresh temporary folder: writeProject lays out a source project under src and
// builds it into out, then check runs the check on out/P.tpj.
class Check : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Registration must come before any build or check, so the class names in the page texts
        // resolve.
        RegisterStreamTestClasses();
        RegisterClasses<TChkFrame, TChkControl>();
        // Text naming TKivProject or TKivPage can then be read even when those classes are not
        // registered; an existing registration under either name is kept.
        for (const char *name : {"TKivProject", "TKivPage"}) {
            if (!GetClass(QString::fromLatin1(name)))
                RegisterClassAlias(&TTestThing::staticMetaObject, QString::fromLatin1(name));
        }
    }
    void write(const QString &rel, const QByteArray &data)
    {
        // Parent folders are made first, since paths such as p/Seite.txt are nested.
        QDir().mkpath(QFileInfo(dir.filePath(rel)).path());
        // A failed write ends only this helper, not the test that called it.
        ASSERT_TRUE(kivtest::writeAll(dir.filePath(rel), data));
    }
    // Writes one library link (Lib1=Extra.tpl), a tree with the project, the given page and an
    // empty node, a module tree whose one page is the given module, both library indexes and the
    // item Knopf, then builds src into out; the build must succeed.
    void writeProject(const QByteArray &seite, const QByteArray &modul)
    {
        write(QStringLiteral("src/P.tpj"), "[Libraries]\r\nLib1=Extra.tpl\r\n");
        // Two spaces indent a child; '-' marks a node with no file, here 'Leer'.
        write(QStringLiteral("src/P.tree"), "'Projekt' p/Projekt.txt\n  'Seite' p/Seite.txt\n  'Leer' -\n");
        write(QStringLiteral("src/p/Projekt.txt"), "object Project: TKivProject\nend\n");
        write(QStringLiteral("src/p/Seite.txt"), seite);
        write(QStringLiteral("src/Modul.tree"), "'Modulseite' p/Modul.txt\n");
        write(QStringLiteral("src/p/Modul.txt"), modul);
        write(QStringLiteral("src/P.library"), "library p/Library.txt\n");
        write(QStringLiteral("src/p/Library.txt"), "object Library: TKivLibrary\nend\n");
        write(QStringLiteral("src/Extra.library"), "library p/Library.txt\nitem '' p/Knopf.txt\n");
        // The item with ID 5 and KivName Knopf is what 'Knopf#5' in a page links to; 'Fehlt#9' in
        // the other test matches no item.
        write(QStringLiteral("src/p/Knopf.txt"), "object Knopf: TKivLibControl\n  ID = 5\n  KivName = 'Knopf'\n"
                                                 "  object LibPage: TKivPage\n    object K: TChkControl\n    end\n  end\nend\n");
        TSourceMessages messages;
        ASSERT_TRUE(BuildProject(dir.filePath(QStringLiteral("src")), dir.filePath(QStringLiteral("out")), false, messages));
    }
    QStringList check()
    {
        TSourceMessages messages;
        // The check runs on the built files in out, not on the sources.
        const bool ok = CheckProject(dir.filePath(QStringLiteral("out/P.tpj")), messages);
        QStringList lines;
        for (const TSourceMessage &m : messages)
            lines << MessageLine(m);
        // The result must agree with the messages: true exactly when none were reported.
        EXPECT_EQ(ok, lines.isEmpty());
        return lines;
    }

    QTemporaryDir dir;
};

} // namespace

// The page holds a frame pointing to the module, a control linked to Knopf#5 and an expert frame
// with one edit item; the module page's frame points back to P.tup, so none of this yields a
// message.
TEST_F(Check, AProjectThatLoadsCleanlyReportsNothing)
{
    writeProject("object Seite: TTestThing\n"
                 "  object Rahmen: TChkFrame\n    FileName = 'Modul.tpm'\n  end\n"
                 "  object Verknuepft: TChkControl\n    KivObject.LibCompName = 'Knopf#5'\n  end\n"
                 "  object Aufgaben: TKivExpertFrame\n    ActivePage = Auswahl\n"
                 "    object Auswahl: TKivExpertPage\n      ObjList.Name = 'Auswahl'\n"
                 "      ObjList = <\n        item\n          ObjIdName = 'Frage'\n          Obj = Frage\n"
                 "          Typ = tetEditText\n        end>\n"
                 "      object Frage: TKivEditText\n      end\n    end\n  end\n"
                 "end\n",
                 "object Modulseite: TTestThing\n  object Zurueck: TChkFrame\n    FileName = 'P.tup'\n  end\nend\n");
    EXPECT_EQ(check(), QStringList());
}

TEST_F(Check, EveryProblemWithItsNode)
{
    // Four problems: an unknown property on Seite and a link to an absent item in the project
    // tree, then in the module an unregistered class and a frame naming an absent file.
    writeProject("object Seite: TTestThing\n"
                 "  Unbekannt = 3\n"
                 "  object Rahmen: TChkFrame\n    FileName = 'Modul.tpm'\n  end\n"
                 "  object Verloren: TChkControl\n    KivObject.LibCompName = 'Fehlt#9'\n  end\n"
                 "end\n",
                 "object Modulseite: TTestThing\n  object Weiter: TChkFrame\n    FileName = 'Nirgends.tpm'\n  end\n"
                 "  object X: TGibtEsNicht\n  end\nend\n");
    const QStringList lines = check();
    ASSERT_EQ(lines.size(), 4) << lines.join(u'\n').toStdString();
    // Each line starts with the built file and the node path; only prefix and key word are checked
    // where the exact error text comes from the reader.
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("P.tup: Projekt/Seite: Fehler in Komponente \"Seite\":")) && lines[0].contains(QStringLiteral("Unbekannt")))
        << lines[0].toStdString();
    EXPECT_EQ(lines[1], QStringLiteral("P.tup: Projekt/Seite: Fehler in Komponente \"Verloren\": Vorlage \"Fehlt\" nicht gefunden!"));
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("Modul.tup: Modulseite: ")) && lines[2].contains(QStringLiteral("TGibtEsNicht")))
        << lines[2].toStdString();
    EXPECT_EQ(lines[3], QStringLiteral("Modul.tup: Modulseite: Die Moduldatei \"Nirgends.tup\" gibt es nicht"));

    // A missing library stops the loading, as in the player; a broken tree names its file.
    QFile::remove(dir.filePath(QStringLiteral("out/Extra.tpl")));
    EXPECT_EQ(check(), QStringList{QStringLiteral("P.tpj: Die Bibliothek \"Extra.tpl\" (Lib1) lässt sich nicht öffnen; der Player bricht hier ab")});
    // Rewriting P.tpj without libraries lets loading go on past that point, so the cut tree file
    // below is reached.
    write(QStringLiteral("out/P.tpj"), "[Libraries]\r\n");
    write(QStringLiteral("out/P.tup"), QByteArray("\x01\x00\x00\x00\x07\x00\x00\x00Projekt", 15));
    // Three messages: one for P.tup itself, one for the missing project component and one for the
    // missing start page.
    const QStringList broken = check();
    ASSERT_EQ(broken.size(), 3) << broken.join(u'\n').toStdString();
    EXPECT_TRUE(broken[0].startsWith(QStringLiteral("P.tup: ")));
    EXPECT_TRUE(broken[1].contains(QStringLiteral("Projektkomponente")));
    EXPECT_TRUE(broken[2].contains(QStringLiteral("keine Startseite")));
}

// Runs without the fixture, on the demo in the binary folder; skipped when TKivProject is absent
// or resolves to a class of another name, as after Check's SetUp registered an alias in this
// process.
TEST(CheckDemo, TheDemoLoadsWithoutAnyProblem)
{
    // In this executable the check's tests may register a stand-in under that name.
    const TPersistentClass root = GetClass(QStringLiteral("TKivProject"));
    if (!root || ClassNameOf(root) != QLatin1String("TKivProject"))
        GTEST_SKIP() << "the project root class is not part of the player yet";
    TSourceMessages messages;
    EXPECT_TRUE(CheckProject(QStringLiteral(KIV_BINARY_DIR "/examples/demo/Demo.tpj"), messages));
    // Each message becomes its own failure, so every one is shown.
    for (const TSourceMessage &m : messages)
        ADD_FAILURE() << MessageLine(m).toStdString();
}

#include "ProjectCheckTest.moc"
