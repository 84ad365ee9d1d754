#pragma once
// Whole tutorial projects written by tests, byte by byte and independently of the program's
// own writer: a project file (INI), a page tree (".tup": per node its caption, a component
// block and its children) whose component streams come from small descriptions of components.
#include "support/StreamBytes.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QString>
#include <variant>

namespace kivtest {

// A property value as the stream writes it.
struct Ident {
    QByteArray Name; // an enumeration value or a named constant (clRed)
};
struct SetOf {
    QList<QByteArray> Elements;
};
// A page's ControlList: the components named, in step order.
struct ControlListOf {
    QList<QByteArray> Controls;
};
// A string list ("Lines.Strings", "KivObject.Scripter.Script.Strings"): its lines.
struct StringsOf {
    QList<QByteArray> Lines;
};
// Bytes of a binary property ("Picture.Data", "StyleDrawer.Data").
struct Binary {
    QByteArray Data;
};
using PropValue = std::variant<qint32, QByteArray, Ident, bool, SetOf, ControlListOf, Binary, StringsOf>;

// A component with its properties (dotted names reach sub-objects: "KivObject.VisibleMode",
// "Brush.Color") and its child components.
struct Comp {
    QByteArray Class;
    QByteArray Name;
    QList<QPair<QByteArray, PropValue>> Props;
    QList<Comp> Children;

    Comp &set(const QByteArray &name, PropValue value)
    {
        Props.append({name, std::move(value)});
        return *this;
    }
    Comp &bounds(int left, int top, int width, int height)
    {
        return set("Left", left).set("Top", top).set("Width", width).set("Height", height);
    }
    Comp &add(Comp child)
    {
        Children.append(std::move(child));
        return *this;
    }
};

inline Comp comp(const QByteArray &cls, const QByteArray &name)
{
    return Comp{cls, name, {}, {}};
}

inline void writeComponent(Bytes &b, const Comp &c)
{
    b.component(c.Class, c.Name);
    for (const auto &[name, value] : c.Props) {
        b.prop(name);
        if (const auto *i = std::get_if<qint32>(&value))
            b.valInt(*i);
        else if (const auto *s = std::get_if<QByteArray>(&value))
            s->size() < 256 ? b.valStr(*s) : b.valLStr(*s);
        else if (const auto *id = std::get_if<Ident>(&value))
            b.valIdent(id->Name);
        else if (const auto *binary = std::get_if<Binary>(&value))
            b.valBinary(binary->Data);
        else if (const auto *flag = std::get_if<bool>(&value))
            b.valBool(*flag);
        else if (const auto *set = std::get_if<SetOf>(&value)) {
            b.byte(11); // vaSet: element names, then an empty name
            for (const QByteArray &e : set->Elements)
                b.shortStr(e);
            b.byte(0);
        } else if (const auto *strings = std::get_if<StringsOf>(&value)) {
            b.valList();
            for (const QByteArray &line : strings->Lines)
                line.size() < 256 ? b.valStr(line) : b.valLStr(line);
            b.end();
        } else if (const auto *list = std::get_if<ControlListOf>(&value)) {
            b.byte(14); // vaCollection: per item a list of properties
            for (const QByteArray &control : list->Controls)
                b.valList().prop("C").valIdent(control).end();
            b.end();
        }
    }
    b.end();
    for (const Comp &child : c.Children)
        writeComponent(b, child);
    b.end();
}

// "TPF0" and the component.
inline QByteArray componentStream(const Comp &c)
{
    Bytes b;
    b.signature();
    writeComponent(b, c);
    return b;
}

// The "Data" of a list of objects of mixed classes (a style drawer): for each item its class name
// with a 32-bit length, then a stream whose root, an unnamed TCarrier, carries the item's
// properties as "Carried.<name>". Each Comp gives the item's class and properties.
inline QByteArray persistentListData(const QList<Comp> &items)
{
    Bytes b;
    for (const Comp &item : items) {
        b.i32(qint32(item.Class.size())).raw(item.Class);
        Comp carrier = comp("TCarrier", "");
        for (const auto &[name, value] : item.Props)
            carrier.set("Carried." + name, value);
        b.raw(componentStream(carrier));
    }
    return b;
}

// A node of a page tree: its caption, its component (none when Class is empty) and children.
struct Node {
    QByteArray Caption;
    Comp Component;
    QList<Node> Children;

    Node &add(Node child)
    {
        Children.append(std::move(child));
        return *this;
    }
};

inline Node node(const Comp &c, const QByteArray &caption = QByteArray())
{
    QByteArray text = caption;
    if (text.isEmpty())
        for (const auto &[name, value] : c.Props)
            if (name == "KivName")
                text = std::get<QByteArray>(value);
    return Node{text, c, {}};
}

inline void writeNodes(Bytes &b, const QList<Node> &nodes)
{
    b.i32(qint32(nodes.size()));
    for (const Node &n : nodes) {
        b.i32(qint32(n.Caption.size())).raw(n.Caption);
        if (n.Component.Class.isEmpty())
            b.i32(0);
        else
            b.block(Bytes().versionHeader().raw(componentStream(n.Component)));
        writeNodes(b, n.Children);
    }
}

// A tree file with the given top-level nodes.
inline QByteArray treeFile(const QList<Node> &top)
{
    Bytes b;
    writeNodes(b, top);
    return b;
}

// The project root of a tree: a TKivProject whose children nodes are the pages.
inline Node projectRoot(const QByteArray &title = "Testprojekt")
{
    return node(comp("TKivProject", "Project").set("Title", title), "Projekt");
}

// A tutorial page of a tree (TKivTupPage unless cls says otherwise).
inline Comp page(const QByteArray &name, const QByteArray &kivName, int width = 400, int height = 300,
                 const QByteArray &cls = "TKivTupPage")
{
    return comp(cls, name).set("KivName", kivName).set("Width", width).set("Height", height);
}

inline Comp shape(const QByteArray &name, int left, int top, int width, int height, const QByteArray &color)
{
    return comp("TShape", name).bounds(left, top, width, height).set("Brush.Color", Ident{color}).set("Pen.Style", Ident{"psClear"});
}

// Writes Name.tpj (with the given INI text) and Name.tup into folder; returns the .tpj path.
inline QString writeProject(const QString &folder, const QString &name, const Node &root,
                            const QByteArray &projectIni = "[Project]\r\n")
{
    QDir().mkpath(folder);
    const QString base = folder + u'/' + name;
    QFile tpj(base + ".tpj");
    QFile tup(base + ".tup");
    if (!tpj.open(QIODevice::WriteOnly | QIODevice::Truncate) || !tup.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return {};
    tpj.write(projectIni);
    tup.write(treeFile({root}));
    return base + ".tpj";
}

} // namespace kivtest
