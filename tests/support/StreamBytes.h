#pragma once
// Component streams and the files built from them (component blocks, tree files, library
// files), written byte by byte in tests, independently of the program's own writer.
#include <QByteArray>
#include <QList>
#include <QtEndian>

namespace kivtest {

// Little-endian bytes of component streams and the files built from them, written by hand.
class Bytes
{
public:
    Bytes() = default;
    Bytes(const QByteArray &b) : FBytes(b) {}
    operator QByteArray() const { return FBytes; }
    const QByteArray &data() const { return FBytes; }

    Bytes &raw(const QByteArray &b)
    {
        FBytes += b;
        return *this;
    }
    Bytes &byte(int b)
    {
        FBytes += char(b);
        return *this;
    }
    Bytes &i32(qint32 v)
    {
        char buf[4];
        qToLittleEndian<qint32>(v, buf);
        FBytes += QByteArray(buf, 4);
        return *this;
    }
    // Length byte and Latin-1 characters (names of classes, components and properties).
    Bytes &shortStr(const QByteArray &s) { return byte(int(s.size())).raw(s); }

    // Values.
    Bytes &valInt(qint32 v)
    {
        if (v >= -128 && v <= 127)
            return byte(2).byte(v & 0xFF);
        if (v >= -32768 && v <= 32767)
            return byte(3).byte(v & 0xFF).byte((v >> 8) & 0xFF);
        return byte(4).i32(v);
    }
    Bytes &valStr(const QByteArray &s) { return byte(6).shortStr(s); }
    Bytes &valLStr(const QByteArray &s) { return byte(12).i32(qint32(s.size())).raw(s); }
    Bytes &valIdent(const QByteArray &s) { return byte(7).shortStr(s); }
    Bytes &valBool(bool v) { return byte(v ? 9 : 8); }
    Bytes &valBinary(const QByteArray &b) { return byte(10).i32(qint32(b.size())).raw(b); }
    Bytes &valList() { return byte(1); }
    Bytes &end() { return byte(0); }

    // Components: signature, header, then properties (prop + value) ended by end(), then
    // children ended by end().
    Bytes &signature() { return raw("TPF0"); }
    Bytes &component(const QByteArray &cls, const QByteArray &name) { return shortStr(cls).shortStr(name); }
    Bytes &prop(const QByteArray &name) { return shortStr(name); }

    // "KIV3", empty free text, version.
    Bytes &versionHeader(int version = 304) { return raw("KIV3").valStr("").valInt(version); }
    // A component block: 32-bit size, then the bytes.
    Bytes &block(const QByteArray &content) { return i32(qint32(content.size())).raw(content); }

private:
    QByteArray FBytes;
};

// A "Source" payload of a library item: the 32-bit count N, then N bytes that form a component
// block (32-bit size, "KIV3" header, stream); no stream gives N = 0.
inline QByteArray itemSource(const QByteArray &stream)
{
    if (stream.isEmpty())
        return Bytes().i32(0);
    Bytes block;
    block.block(Bytes().versionHeader().raw(stream));
    return Bytes().i32(qint32(block.data().size())).raw(block.data());
}

struct LibItemDef
{
    QByteArray ClassName;      // TKivLibControl ...
    QByteArray Name;           // component name
    QByteArray KivName;
    qint32 ID = 0;
    QByteArray ObjClassName;   // LibObjClassName
    QByteArray Category;       // value name, empty = not written
    QByteArray Folder;         // written from format 3001 on
    QByteArray ProtectedProps; // empty = not written
    QByteArray SourceStream;   // component stream of the item, empty = none
    QList<QByteArray> Before;  // whole streams ("TPF0" ...) read before the item in its list
};

// A library file: signature, free text, format version, the TKivLibrary root, the item list.
inline QByteArray libraryFile(int version, const QList<LibItemDef> &items, const QByteArray &title = "Bibliothek")
{
    Bytes b;
    b.signature().valStr("KivMaker Bibliothek").valInt(version);
    b.signature().component("TKivLibrary", "Library");
    if (!title.isEmpty())
        b.prop("Title").valStr(title);
    b.end().end();
    b.valList();
    for (const LibItemDef &item : items) {
        if (version >= 3001)
            b.valStr(item.Folder);
        for (const QByteArray &before : item.Before)
            b.raw(before);
        b.signature().component(item.ClassName, item.Name);
        b.prop("ID").valInt(item.ID);
        b.prop("LibObjClassName").valStr(item.ObjClassName);
        if (!item.Category.isEmpty())
            b.prop("Category").valIdent(item.Category);
        b.prop("KivName").valStr(item.KivName);
        if (!item.ProtectedProps.isEmpty())
            b.prop("ProtectedProps").valStr(item.ProtectedProps);
        b.prop("Source").valBinary(itemSource(item.SourceStream));
        b.end().end();
        b.end();
    }
    b.end();
    return b;
}

} // namespace kivtest
