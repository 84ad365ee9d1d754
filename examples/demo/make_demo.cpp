// Writes the demo tutorial: Demo.tpj, its page tree Demo.tup and the module Modul.tup, into the
// folder given as the only argument. Until the authoring kit can build projects from text, the
// demo is described here with the test-side project writer.
#include "support/ProjectFiles.h"

#include <QFile>
#include <cstdio>

using namespace kivtest;

namespace {

Comp label(const QByteArray &name, int left, int top, const QByteArray &caption, int height = -16, bool bold = false)
{
    Comp c = comp("TLabel", name).set("Left", left).set("Top", top).set("Caption", caption);
    c.set("Font.Height", height).set("Font.Name", QByteArray("Arial"));
    if (bold)
        c.set("Font.Style", SetOf{{"fsBold"}});
    return c.set("Transparent", true);
}

Comp pause(const QByteArray &name, int seconds)
{
    return comp("TKivPause", name).set("Seconds", seconds);
}

Comp cursorAt(const QByteArray &name, int left, int top, int type)
{
    return comp("TKivCursor", name).set("Left", left).set("Top", top).set("CursorType", type);
}

Comp box(const QByteArray &name, int left, int top, int width, int height, const QByteArray &color)
{
    return shape(name, left, top, width, height, color);
}

Comp tupPage(const QByteArray &name, const QByteArray &kivName)
{
    return page(name, kivName, 800, 600).set("Color", Ident{"clWhite"}).set("AutoNext", Ident{"anEnabled"});
}

bool write(const QString &fileName, const QByteArray &bytes)
{
    QFile file(fileName + ".tmp");
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        return false;
    file.close();
    QFile::remove(fileName);
    return file.rename(fileName);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_demo FOLDER\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);

    Node root = projectRoot("Demo-Tutorial");

    // 1: the simulated cursor glides to a button of the taught program, clicks, and a note
    //    follows after a pause.
    Comp welcome = tupPage("Willkommen", "Willkommen");
    welcome.add(box("Titelband", 0, 0, 800, 70, "clNavy"))
        .add(label("Titel", 30, 18, "Willkommen zur Demo", -28, true).set("Font.Color", Ident{"clWhite"}))
        .add(label("Text", 40, 110, "Der Mauszeiger zeigt, wo geklickt wird."))
        .add(box("Fenster", 120, 200, 520, 300, "clSilver"))
        .add(box("Knopf", 480, 440, 130, 36, "clTeal"))
        .add(label("KnopfText", 520, 448, "OK").set("Font.Color", Ident{"clWhite"}))
        .add(cursorAt("Zeiger1", 300, 300, 0))
        .add(cursorAt("Zeiger2", 540, 452, 1))
        .add(pause("Pause1", 2))
        .add(label("Hinweis", 40, 530, "Gut gemacht! Gleich geht es weiter ...", -18, true).set("Font.Color", Ident{"clMaroon"}))
        .add(pause("Pause2", 3));
    root.add(node(welcome));

    // 2: a page frame plays the pages of a module file.
    Comp module = tupPage("ModulSeite", "Modul");
    module.add(label("Titel", 30, 20, "Seiten aus einem Modul", -24, true))
        .add(label("Text", 30, 60, "Der Rahmen unten zeigt die Seiten der Datei Modul.tup nacheinander."))
        .add(comp("TKivPageFrame", "Rahmen")
                 .bounds(40, 100, 500, 300)
                 .set("FileName", QByteArray("Modul.tup"))
                 .set("AutoNext", Ident{"anEnabled"}))
        .add(pause("Warten", 9));
    root.add(node(module));

    // 3: a window page opens over the last page.
    Comp last = tupPage("Ende", "Ende");
    last.add(label("Titel", 30, 20, "Fenster", -24, true))
        .add(label("Text", 30, 60, "Als Nächstes öffnet sich ein Fenster über dieser Seite."))
        .add(pause("Kurz", 2));
    root.add(node(last));
    Comp window = page("Hinweisfenster", "Hinweis", 360, 180, "TKivWindow");
    window.set("Color", Ident{"clInfoBk"})
        .add(label("Text", 20, 30, "Ein Fenster auf der Seite.", -18, true))
        .add(label("Text2", 20, 80, "Das Tutorial ist zu Ende."));
    root.add(node(window));

    // The module: two small pages that follow each other.
    Node moduleRoot = projectRoot("Modul");
    Comp m1 = page("M1", "Modul 1", 500, 300).set("AutoNext", Ident{"anEnabled"});
    m1.add(box("Feld", 20, 20, 200, 120, "clYellow")).add(label("T", 30, 60, "Modulseite 1")).add(pause("P", 3));
    Comp m2 = page("M2", "Modul 2", 500, 300);
    m2.add(box("Feld", 260, 140, 200, 120, "clAqua")).add(label("T", 270, 180, "Modulseite 2"));
    moduleRoot.add(node(m1)).add(node(m2));

    const bool ok = write(folder + "/Demo.tpj", "[Libraries]\r\n") &&
                    write(folder + "/Demo.tup", treeFile({root})) &&
                    write(folder + "/Modul.tup", treeFile({moduleRoot}));
    if (!ok) {
        std::fprintf(stderr, "make_demo: cannot write into %s\n", argv[1]);
        return 1;
    }
    return 0;
}
