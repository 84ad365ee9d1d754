#pragma once
// Component libraries (".tpl" files) and the set of loaded libraries: opening, the current
// library shown in the library tree, and finding the library item a control is linked to.
//
// Library file: "TPF0", a string value (free text), an integer value (the library format
// version), the library as root component ("TPF0" + TKivLibrary), then a list value of items:
// per item, from format version 3001 on, a string value with its folder name, then components
// ("TPF0" each) up to a null byte, the last of which is the item; a null byte ends the list.
#include "objects/KivLibItems.h"
#include "vcl/ComCtrls.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

class TStringList;

// The library format version from which items carry folder names.
inline constexpr int LibFormatWithFolders = 3001;

class TKivLibrary : public TComponent
{
    Q_OBJECT
    Q_PROPERTY(QString Title READ Title WRITE SetTitle)
    Q_PROPERTY(QString Description READ Description WRITE SetDescription)
    Q_PROPERTY(TStrings *CustomColors READ CustomColors WRITE SetCustomColors)
    Q_PROPERTY(TStrings *HTMLStyles READ HTMLStyles WRITE SetHTMLStyles)
public:
    explicit TKivLibrary(TComponent *AOwner = nullptr);
    ~TKivLibrary() override;

    QString Title() const { return FTitle; }
    void SetTitle(const QString &Value) { FTitle = Value; }
    QString Description() const { return FDescription; }
    void SetDescription(const QString &Value) { FDescription = Value; }
    // One list for all libraries of the program: writing it on any library replaces it.
    TStrings *CustomColors() const;
    void SetCustomColors(TStrings *Value);
    // The style sheet for HTML texts (lines of CSS).
    TStrings *HTMLStyles() const;
    void SetHTMLStyles(TStrings *Value);

    struct TItemEntry
    {
        TKivLibItem *Item = nullptr;
        QString Folder; // empty = none
    };
    // The items in library order with their folder names; the library owns the items.
    const QList<TItemEntry> &Items() const { return FItems; }
    QList<TItemEntry> &ItemList() { return FItems; }
    int FormatVersion() const { return FFormatVersion; }
    // 1 for the project's own library, 0 for the further ones.
    int OwnFlag() const { return FOwnFlag; }
    void SetOwnFlag(int Value) { FOwnFlag = Value; }
    QString FileName() const { return FFileName; }
    void SetFileName(const QString &Value) { FFileName = Value; }
    // The local file it was read from, as the file system names it (links and "." resolved):
    // two spellings of one file name the same library.
    QString LocalFile() const { return FLocalFile; }
    void SetLocalFile(const QString &Value) { FLocalFile = Value; }
    // The folder and category nodes of the library tree that were expanded (by text, "!"
    // appended for nodes that carry data).
    QStringList &ExpandedNodes() { return FExpandedNodes; }

    // Parses a whole library file (raises an exception of the framework family when the file
    // is broken; the items read so far stay).
    void LoadFromBytes(const QByteArray &Data);

protected:
    void Notification(TComponent *AComponent, TOperation Operation) override;

private:
    QString FTitle;
    QString FDescription;
    TStringList *FHTMLStyles;
    QList<TItemEntry> FItems;
    int FFormatVersion = 0;
    int FOwnFlag = 0;
    QString FFileName;
    QString FLocalFile;
    QStringList FExpandedNodes;
};

// A library file as stored, for tools that convert libraries without creating the components.
struct TKivLibraryFile
{
    QString FreeText;
    int FormatVersion = LibFormatWithFolders;
    QByteArray Library; // "TPF0" and the TKivLibrary
    struct TItem
    {
        QString Folder;               // written from format version 3001 on; empty = none
        QList<QByteArray> Components; // "TPF0" and a component each; the last one is the item
    };
    QList<TItem> Items;
};
// Raises an exception of the framework family when the file is broken.
TKivLibraryFile ReadLibraryFile(const QByteArray &Data);
QByteArray WriteLibraryFile(const TKivLibraryFile &File);

class TKivLibraries : public TComponent
{
    Q_OBJECT
public:
    // LibTree: the model of the invisible library tree (not owned; may be null). The newest set
    // of libraries is the one tutorial objects look their items up in.
    explicit TKivLibraries(TComponent *AOwner = nullptr, TTreeNodes *LibTree = nullptr);
    ~TKivLibraries() override;

    // The set that tutorial objects use, or null.
    static TKivLibraries *Instance();

    TTreeNodes *LibTree() const { return FLibTree; }
    // The category nodes in their fixed order ("Projektseiten" ... "HTMLStyles").
    TTreeNode *CategoryNode(int Index) const;
    static const QStringList &CategoryNames();

    int Count() const { return int(FLibraries.size()); }
    TKivLibrary *Libraries(int Index) const { return FLibraries.at(Index); }
    TKivLibrary *CurrentLibrary() const { return FCurrent; }

    // The library of that file name when it is open already; else a newly loaded one (an empty
    // one for an empty name), or null when the file is missing or unreadable (the reading error
    // was shown).
    TKivLibrary *OpenLibrary(const QString &FileName, bool OwnLibrary);
    void SetCurrentLibrary(TKivLibrary *Library);
    void ClearLibraries();
    // The first item over all libraries in opening order whose LibObjClassName is ClassName,
    // whose Category matches (tlcAll = any), and whose KivName is the part of LibName before "#"
    // or, when no item has that name, whose ID is the number after it.
    TKivLibItem *FindLibraryItem(const QString &ClassName, const QString &LibName, TLibCategory Category = tlcAll) const;
    TStrings *CurrentHtmlStyles() const;

protected:
    void Notification(TComponent *AComponent, TOperation Operation) override;

private:
    void createCategoryNodes();
    void takeItemsFromTree();
    void showItemsInTree();

    QPointer<TTreeNodes> FLibTree;
    QList<TTreeNode *> FCategoryNodes;
    QList<TKivLibrary *> FLibraries;
    TKivLibrary *FCurrent = nullptr;
};
