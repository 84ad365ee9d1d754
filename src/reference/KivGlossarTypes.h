#pragma once
// The content of a glossary: its entries with their HTML text and cross-reference links, the
// table of contents, a keyword index built on first use and a full-text search. Glossary file:
// "KIVGLOS", a 32-bit version (3 now), then the component stream of the data, possibly packed
// in the compressed container.
#include "text/TopHtmlViewer.h"

#include "vcl/Classes.h"
#include "vcl/Graphics.h"

#include <QList>

namespace KivGlossarTypes {
Q_NAMESPACE
enum TKivGlossarDataOption : unsigned { tgdoIndexWithContent = 1u << 0 };
Q_ENUM_NS(TKivGlossarDataOption)
Q_DECLARE_FLAGS(TKivGlossarDataOptions, TKivGlossarDataOption)
Q_FLAG_NS(TKivGlossarDataOptions)
// Options of the glossary browser.
enum TKivGlossarOption : unsigned { tgoDesignDefaults = 1u << 0 };
Q_ENUM_NS(TKivGlossarOption)
Q_DECLARE_FLAGS(TKivGlossarOptions, TKivGlossarOption)
Q_FLAG_NS(TKivGlossarOptions)
} // namespace KivGlossarTypes
Q_DECLARE_OPERATORS_FOR_FLAGS(KivGlossarTypes::TKivGlossarDataOptions)
Q_DECLARE_OPERATORS_FOR_FLAGS(KivGlossarTypes::TKivGlossarOptions)
using KivGlossarTypes::TKivGlossarOptions;
using enum KivGlossarTypes::TKivGlossarOption;
using KivGlossarTypes::TKivGlossarDataOption;
using KivGlossarTypes::TKivGlossarDataOptions;
using enum KivGlossarTypes::TKivGlossarDataOption;

class TKivGlossarData;

class TKivGlossarItem : public TCollectionItem
{
    Q_OBJECT
    Q_PROPERTY(int ItemID READ ItemID WRITE SetItemID)
    Q_PROPERTY(QString Title READ Title WRITE SetTitle)
    Q_PROPERTY(QString IndexStr READ IndexStr WRITE SetIndexStr)
    Q_PROPERTY(QString Html READ Html WRITE SetHtml)
    Q_PROPERTY(TStrings *Links READ Links WRITE SetLinks)
public:
    explicit TKivGlossarItem(TCollection *Collection = nullptr);

    // A new entry takes the collection's next number the first time its id is asked for, so
    // that links made to it stay valid.
    int ItemID() const;
    void SetItemID(int Value) { FItemID = Value; }
    QString Title() const { return FTitle; }
    void SetTitle(const QString &Value) { FTitle = Value; }
    QString IndexStr() const { return FIndexStr; }
    void SetIndexStr(const QString &Value) { FIndexStr = Value; }
    QString Html() const { return FHtml; }
    // While a file of version 2 or lower is read, inline style attributes are switched off.
    void SetHtml(const QString &Value);
    TStrings *Links() const { return FLinks; }
    void SetLinks(TStrings *Value) { FLinks->Assign(Value); }

    TKivGlossarData *Data() const;

private:
    mutable int FItemID = 0;
    QString FTitle;
    QString FIndexStr;
    QString FHtml;
    TStringList *FLinks;
};

class TKivGlossarCollection : public TCollection
{
    Q_OBJECT
    Q_PROPERTY(int NextItemID READ NextItemID WRITE SetNextItemID)
public:
    explicit TKivGlossarCollection(TPersistent *Owner = nullptr);
    TKivGlossarItem *Items(int Index) const { return static_cast<TKivGlossarItem *>(TCollection::Items(Index)); }
    TKivGlossarItem *Add() { return static_cast<TKivGlossarItem *>(TCollection::Add()); }
    int NextItemID() const { return FNextItemID; }
    void SetNextItemID(int Value) { FNextItemID = Value; }
    // Hands out the next id.
    int TakeItemID() { return ++FNextItemID; }

private:
    int FNextItemID = 0;
};

class TKivGlossarData : public TComponent
{
    Q_OBJECT
    Q_PROPERTY(KivGlossarTypes::TKivGlossarDataOptions Options READ Options WRITE SetOptions)
    Q_PROPERTY(THtmlStyles *Styles READ Styles WRITE SetStyles)
    Q_PROPERTY(TFont *DefaultFont READ DefaultFont WRITE SetDefaultFont)
    Q_PROPERTY(QString LinkHeaderHtml READ LinkHeaderHtml WRITE SetLinkHeaderHtml)
    Q_PROPERTY(QString LinkFooterHtml READ LinkFooterHtml WRITE SetLinkFooterHtml)
    Q_PROPERTY(QString LinkPreHtml READ LinkPreHtml WRITE SetLinkPreHtml)
    Q_PROPERTY(QString LinkPostHtml READ LinkPostHtml WRITE SetLinkPostHtml)
    Q_PROPERTY(TKivGlossarCollection *Items READ Items WRITE SetItems)
    Q_PROPERTY(TStrings *Contents READ Contents WRITE SetContents)
    Q_PROPERTY(TStrings *ExternLinks READ ExternLinks WRITE SetExternLinks)
    Q_PROPERTY(THtmlStyles *ExternStyles READ ExternStyles WRITE SetExternStyles)
    Q_CLASSINFO("default:Options", "[tgdoIndexWithContent]")
    Q_CLASSINFO("default:LinkHeaderHtml", "<p>Siehe auch:</p>")
    Q_CLASSINFO("default:LinkFooterHtml", "<br>")
    Q_CLASSINFO("default:LinkPostHtml", "<br>")
public:
    static constexpr int CurrentVersion = 3;

    explicit TKivGlossarData(TComponent *AOwner = nullptr);

    TKivGlossarDataOptions Options() const { return FOptions; }
    void SetOptions(TKivGlossarDataOptions Value);
    THtmlStyles *Styles() const { return FStyles; }
    void SetStyles(THtmlStyles *Value) { FStyles->Assign(Value); }
    TFont *DefaultFont() const { return FDefaultFont; }
    void SetDefaultFont(TFont *Value) { FDefaultFont->Assign(Value); }
    QString LinkHeaderHtml() const { return FLinkHeaderHtml; }
    void SetLinkHeaderHtml(const QString &Value) { FLinkHeaderHtml = Value; }
    QString LinkFooterHtml() const { return FLinkFooterHtml; }
    void SetLinkFooterHtml(const QString &Value) { FLinkFooterHtml = Value; }
    QString LinkPreHtml() const { return FLinkPreHtml; }
    void SetLinkPreHtml(const QString &Value) { FLinkPreHtml = Value; }
    QString LinkPostHtml() const { return FLinkPostHtml; }
    void SetLinkPostHtml(const QString &Value) { FLinkPostHtml = Value; }
    TKivGlossarCollection *Items() const { return FItems; }
    void SetItems(TKivGlossarCollection *Value);
    TStrings *Contents() const { return FContents; }
    void SetContents(TStrings *Value) { FContents->Assign(Value); }
    TStrings *ExternLinks() const { return FExternLinks; }
    void SetExternLinks(TStrings *Value) { FExternLinks->Assign(Value); }
    THtmlStyles *ExternStyles() const { return FExternStyles; }
    void SetExternStyles(THtmlStyles *Value) { FExternStyles->Assign(Value); }

    // The version of the file being read (CurrentVersion outside reading).
    int Version() const { return FVersion; }

    // Clears the entries and reads the glossary file. EFOpenError when it cannot be opened,
    // EReadError naming the file when it is damaged.
    bool LoadFromFile(const QString &FileName);
    void LoadFromData(const QByteArray &Data, const QString &FileName);

    // The lists a glossary browser shows; each line carries its entry as its object.
    // A contents line naming no entry raises EReadError.
    void FillContentList(TStrings *Target) const;
    void FillIndexList(const QString &Filter, TStrings *Target);
    void FillSearchList(const QString &Text, TStrings *Target) const;
    TKivGlossarItem *FindItem(int ID) const;
    QString ItemHtml(const TKivGlossarItem *Item) const;
    // One link definition line as an HTML anchor.
    static QString LinkHtml(const QString &Definition);

private:
    struct IndexEntry
    {
        QString Keyword;
        QList<TKivGlossarItem *> Entries; // by title
    };
    void BuildIndex();

    TKivGlossarDataOptions FOptions = tgdoIndexWithContent;
    THtmlStyles *FStyles;
    TFont *FDefaultFont;
    QString FLinkHeaderHtml = QStringLiteral("<p>Siehe auch:</p>");
    QString FLinkFooterHtml = QStringLiteral("<br>");
    QString FLinkPreHtml;
    QString FLinkPostHtml = QStringLiteral("<br>");
    TKivGlossarCollection *FItems;
    TStringList *FContents;
    TStringList *FExternLinks;
    THtmlStyles *FExternStyles;
    int FVersion = CurrentVersion;
    QString FFileName;
    QList<IndexEntry> FIndex;
    bool FIndexBuilt = false;
};
