/*
 * Turns component library files into TKivLibrary objects, reads and writes the same files as raw
 * byte blocks for conversion tools, and keeps the set of open libraries in TKivLibraries. The file
 * layout is walked in one place, walkLibraryFile. LoadFromBytes gives it callbacks that create
 * components, while ReadLibraryFile gives it callbacks that only cut out each component's bytes.
 * TKivLibraries registers itself as the program-wide instance and installs a finder that
 * FindLibraryItem answers. Only the current library's items sit in the tree: SetCurrentLibrary
 * moves them back into that library's item list before showing the next library's items.
 */
#include "objects/KivLibraries.h"

#include "projectfiles/KivStream.h"
#include "common/ComponentTools.h"
#include "projectfiles/KivLoader.h"
#include "common/StartState.h"
#include "vcl/ComCtrls.h"
#include "vcl/Dialogs.h"
#include "vcl/Filer.h"

#include <QFile>
#include <QFileInfo>
#include <memory>

namespace {

// The single custom colour list behind every TKivLibrary. It is a function-local static, so it
// exists on first use whatever the order of static initialization.
TStringList &sharedCustomColors()
{
    static TStringList list;
    return list;
}

// The most recently constructed TKivLibraries. A destructor clears it only while it still points
// at that object, and the installed finder reads it again on every call.
TKivLibraries *&currentInstance()
{
    static TKivLibraries *instance = nullptr;
    return instance;
}

// The category node an item of that category goes under; -1 for none.
int categoryIndex(TLibCategory Category)
{
    // The indexes follow the order of CategoryNames; the last two category nodes ("Farben",
    // "HTMLStyles") never receive items.
    switch (Category) {
    case tlcPage:
        return 0;
    case tlcTupPage:
        return 1;
    case tlcWindow:
        return 2;
    case tlcControl:
        return 3;
    // tlcAll has no node. The resulting -1 makes CategoryNode return null, so showItemsInTree
    // leaves such items out of the tree.
    case tlcAll:
        break;
    }
    return -1;
}

// Reads the components of one item (each "TPF0" + component, up to the null byte that ends them,
// which the caller reads) into the library and returns the last one, which is the item. A name
// already taken in the library is replaced by the class name without "T" and the next free
// number (counted on over the whole file, so that many equal names cost no more than a pass
// over the library each).
TComponent *readLibraryItems(TKivReader &Reader, TKivLibrary *Library, int &NextNumber)
{
    TComponent *last = nullptr;
    // EndOfList only looks at the null byte and does not consume it; walkLibraryFile reads it
    // afterwards.
    while (!Reader.EndOfList()) {
        // The unique_ptr frees the component if anything throws before the library has taken it
        // in.
        std::unique_ptr<TComponent> component(Reader.ReadRootComponent(nullptr));
        // Unnamed components go in as they are. For example, a second "Button1" of class
        // TKivButton becomes "KivButton1" when NextNumber is 1 and that name is free. If
        // "KivButton1" is taken, it becomes "KivButton2" and NextNumber ends at 3.
        if (!component->Name().isEmpty() && Library->FindComponent(component->Name())) {
            const QString base = component->ClassName().mid(1);
            QString name;
            do
                name = base + QString::number(NextNumber++);
            while (Library->FindComponent(name));
            component->SetName(name);
        }
        Library->InsertComponent(component.get());
        last = component.release();
    }
    // Null when the item holds no components, that is, when the null byte follows at once.
    return last;
}

QString expandedKey(const TTreeNode *Node)
{
    // Item nodes carry data and get "!" appended, so an item named like a folder or category is
    // not expanded in its place.
    return Node->Data() ? Node->Text() + QLatin1Char('!') : Node->Text();
}

} // namespace

// ---------------------------------------------------------------------------------------------
// TKivLibrary

TKivLibrary::TKivLibrary(TComponent *AOwner) : TComponent(AOwner), FHTMLStyles(new TStringList(this)) {}

TKivLibrary::~TKivLibrary() = default;

TStrings *TKivLibrary::CustomColors() const
{
    return &sharedCustomColors();
}

void TKivLibrary::SetCustomColors(TStrings *Value)
{
    sharedCustomColors().Assign(Value);
}

TStrings *TKivLibrary::HTMLStyles() const
{
    return FHTMLStyles;
}

void TKivLibrary::SetHTMLStyles(TStrings *Value)
{
    FHTMLStyles->Assign(Value);
}

void TKivLibrary::Notification(TComponent *AComponent, TOperation Operation)
{
    // Drops the entry of any item being removed, so FItems never keeps a pointer to a freed item.
    TComponent::Notification(AComponent, Operation);
    if (Operation == opRemove) {
        FItems.removeIf([AComponent](const TItemEntry &e) { return e.Item == AComponent; });
    }
}

namespace {

// Walks a library file with Reader: ReadRoot(version) reads the root component ("TPF0" and the
// library), ReadItem(folder) the components of one item up to, not including, the null byte
// that ends them.
template <typename ReadRoot, typename ReadItem>
void walkLibraryFile(TReader &Reader, ReadRoot OnRoot, ReadItem OnItem)
{
    Reader.ReadSignature();
    // The free text is skipped here; ReadLibraryFile reads it separately before rewinding.
    Reader.ReadString(); // free text
    const int version = Reader.ReadInteger();
    // OnRoot must consume the root component so that the reader stands at the item list.
    OnRoot(version);
    Reader.ReadListBegin();
    while (!Reader.EndOfList()) {
        // Files older than LibFormatWithFolders carry no folder string, so their items get an
        // empty folder.
        const QString folder = version >= LibFormatWithFolders ? Reader.ReadString() : QString();
        OnItem(folder);
        // Consumes the null byte that ends the item's components, which OnItem must leave unread.
        Reader.ReadListEnd();
    }
    Reader.ReadListEnd();
}

// The next component of the reader ("TPF0" and the component) as bytes, skipped.
QByteArray takeComponent(TReader &Reader, const QByteArray &Data)
{
    // The position is taken before the signature, so the slice includes "TPF0".
    const qsizetype start = Reader.Position();
    Reader.ReadSignature();
    // SkipComponent parses the component without creating it; the bytes it passed over are copied
    // out unchanged.
    Reader.SkipComponent(true);
    return Data.mid(start, Reader.Position() - start);
}

} // namespace

void TKivLibrary::LoadFromBytes(const QByteArray &Data)
{
    FItems.clear();
    TKivReader reader(Data);
    // One counter for the whole file, so replacement numbers keep rising from item to item instead
    // of restarting.
    int nextNumber = 1;
    walkLibraryFile(
        reader,
        [&](int Version) {
            FFormatVersion = Version;
            // Reads the library's own properties (title, colours, styles) into this object.
            reader.ReadRootComponent(this);
        },
        [&](const QString &Folder) {
            // When the last component is no TKivLibItem, no entry is made; the components already
            // read stay in the library.
            if (auto *item = qobject_cast<TKivLibItem *>(readLibraryItems(reader, this, nextNumber)))
                FItems.append(TItemEntry{item, Folder});
        });
}

TKivLibraryFile ReadLibraryFile(const QByteArray &Data)
{
    TKivLibraryFile file;
    TReader reader(Data);
    reader.ReadSignature();
    file.FreeText = reader.ReadString();
    // Rewinds because walkLibraryFile reads the signature and the free text again itself.
    reader.SetPosition(0);
    walkLibraryFile(
        reader,
        [&](int Version) {
            file.FormatVersion = Version;
            // The reader stands just after the version integer, so the library bytes start with
            // "TPF0".
            file.Library = takeComponent(reader, Data);
        },
        [&](const QString &Folder) {
            TKivLibraryFile::TItem item{Folder, {}};
            while (!reader.EndOfList())
                item.Components.append(takeComponent(reader, Data));
            file.Items.append(item);
        });
    return file;
}

QByteArray WriteLibraryFile(const TKivLibraryFile &File)
{
    TWriter writer;
    writer.WriteSignature();
    writer.WriteString(File.FreeText);
    writer.WriteInteger(File.FormatVersion);
    // Appended raw; the bytes must already start with "TPF0".
    writer.Data().append(File.Library);
    writer.WriteListBegin();
    for (const TKivLibraryFile::TItem &item : File.Items) {
        // Folders are written only for versions that read them back, so saving below 3001 drops
        // them.
        if (File.FormatVersion >= LibFormatWithFolders)
            writer.WriteString(item.Folder);
        for (const QByteArray &component : item.Components)
            writer.Data().append(component);
        writer.WriteListEnd();
    }
    writer.WriteListEnd();
    // Moves the buffer out of the writer instead of copying it.
    return std::move(writer.Data());
}

// ---------------------------------------------------------------------------------------------
// TKivLibraries

TKivLibraries::TKivLibraries(TComponent *AOwner, TTreeNodes *LibTree) : TComponent(AOwner), FLibTree(LibTree)
{
    // The newest set replaces any earlier one as the instance tutorial objects use.
    currentInstance() = this;
    // The lambda looks the instance up at call time rather than capturing this, so it keeps
    // working for whichever set is current.
    SetLibraryItemFinder([](const QString &ClassName, const QString &LibName) -> TKivLibComponent * {
        TKivLibraries *libraries = currentInstance();
        return libraries ? qobject_cast<TKivLibComponent *>(libraries->FindLibraryItem(ClassName, LibName)) : nullptr;
    });
    createCategoryNodes();
}

TKivLibraries::~TKivLibraries()
{
    Destroying();
    // Takes the items back out of the tree before deleting the libraries, so no tree node is left
    // pointing at a freed item.
    ClearLibraries();
    // FLibTree is a QPointer and is null once the tree model is gone, so no deleted model is
    // touched.
    if (FLibTree) {
        for (TTreeNode *node : std::as_const(FCategoryNodes))
            FLibTree->Delete(node);
    }
    // Only the registered set unregisters itself; a newer set keeps both the instance and the
    // finder.
    if (currentInstance() == this) {
        currentInstance() = nullptr;
        SetLibraryItemFinder(nullptr);
    }
}

TKivLibraries *TKivLibraries::Instance()
{
    return currentInstance();
}

const QStringList &TKivLibraries::CategoryNames()
{
    // Indexes 0 to 3 match categoryIndex; the names also become the texts of the top-level nodes.
    static const QStringList names = {
        QStringLiteral("Projektseiten"), QStringLiteral("Tutorialseiten"), QStringLiteral("Fenster"),
        QStringLiteral("Komponenten"),   QStringLiteral("Farben"),         QStringLiteral("HTMLStyles")};
    return names;
}

void TKivLibraries::createCategoryNodes()
{
    if (!FLibTree)
        return;
    // A null parent makes each category a top-level node.
    for (const QString &name : CategoryNames())
        FCategoryNodes.append(FLibTree->AddChild(nullptr, name));
}

TTreeNode *TKivLibraries::CategoryNode(int Index) const
{
    // Out-of-range indexes, including the -1 from categoryIndex, give null.
    return Index >= 0 && Index < FCategoryNodes.size() ? FCategoryNodes.at(Index) : nullptr;
}

void TKivLibraries::Notification(TComponent *AComponent, TOperation Operation)
{
    TComponent::Notification(AComponent, Operation);
    if (Operation == opRemove) {
        // Compared as components: a library being destroyed is no longer one.
        FLibraries.removeIf([AComponent](const TComponent *Library) { return Library == AComponent; });
        // Keeps SetCurrentLibrary and takeItemsFromTree from writing into a freed library.
        if (AComponent == FCurrent)
            FCurrent = nullptr;
    }
}

TKivLibrary *TKivLibraries::OpenLibrary(const QString &FileName, bool OwnLibrary)
{
    // First match by the name as given. Empty names never match, so each call with an empty name
    // creates a new empty library.
    for (TKivLibrary *lib : std::as_const(FLibraries)) {
        if (!FileName.isEmpty() && lib->FileName() == FileName)
            return lib;
    }
    // The unique_ptr frees the library on every early return.
    auto library = std::make_unique<TKivLibrary>(nullptr);
    library->SetOwnFlag(OwnLibrary ? 1 : 0);
    if (!FileName.isEmpty()) {
        const QString local = kiv::FileLoader ? kiv::FileLoader->Resolve(FileName) : FileName;
        // canonicalFilePath is empty for a file that does not exist. The canonical match is then
        // skipped, and the existence check below returns null.
        const QString canonical = QFileInfo(local).canonicalFilePath();
        for (TKivLibrary *lib : std::as_const(FLibraries)) {
            // Second match: another spelling of the same local file returns the open library.
            if (!canonical.isEmpty() && lib->LocalFile() == canonical)
                return lib;
        }
        QFile file(local);
        // Missing or unopenable files give null without any message.
        if (!file.exists() || !file.open(QIODevice::ReadOnly))
            return nullptr;
        const QByteArray data = file.readAll();
        try {
            library->LoadFromBytes(data);
        } catch (const Exception &e) {
            // A broken file is reported and the partly read library is discarded.
            ShowException(e);
            return nullptr;
        }
        // The name as given serves the first match on later calls, the canonical path the second.
        library->SetFileName(FileName);
        library->SetLocalFile(canonical);
    }
    TKivLibrary *lib = library.release();
    FLibraries.append(lib);
    // Lets Notification drop the library from the list when it is deleted elsewhere.
    lib->FreeNotification(this);
    return lib;
}

void TKivLibraries::takeItemsFromTree()
{
    if (!FLibTree || !FCurrent)
        return;
    // Rebuilt from scratch on every call, so the list reflects only the tree as it stands now.
    QStringList &expanded = FCurrent->ExpandedNodes();
    expanded.clear();
    QList<TKivLibrary::TItemEntry> items;
    // Walking backwards with prepend leaves both lists in tree order.
    for (int i = FLibTree->Count() - 1; i >= 0; --i) {
        TTreeNode *node = FLibTree->Item(i);
        if (node->Expanded())
            expanded.prepend(expandedKey(node));
        auto *item = qobject_cast<TKivLibItem *>(node->Data());
        if (!item)
            continue;
        // A renaming done in the tree is written back as the item's KivName.
        item->SetKivName(node->Text());
        item->AttachNode(nullptr);
        // The link is cut in both directions before the nodes are deleted below.
        node->SetData(nullptr);
        // Level 2 means an item inside a folder inside a category. For example, an item under
        // "Fenster" then "Dialoge" gets the folder "Dialoge"; items directly under a category get
        // none.
        const QString folder = node->Level() == 2 && node->Parent() ? node->Parent()->Text() : QString();
        items.prepend(TKivLibrary::TItemEntry{item, folder});
    }
    // Items that had no place in the tree keep theirs in the list.
    for (const TKivLibrary::TItemEntry &e : FCurrent->Items()) {
        const bool inTree = std::any_of(items.cbegin(), items.cend(),
                                        [&e](const TKivLibrary::TItemEntry &t) { return t.Item == e.Item; });
        if (!inTree)
            items.append(e);
    }
    // Items the tree held come first in tree order, followed by the kept ones in their old order.
    FCurrent->ItemList() = items;
    // Deletes item and folder nodes; the category nodes themselves stay.
    for (TTreeNode *category : std::as_const(FCategoryNodes))
        category->DeleteChildren();
}

void TKivLibraries::showItemsInTree()
{
    if (!FLibTree || !FCurrent)
        return;
    for (const TKivLibrary::TItemEntry &e : FCurrent->Items()) {
        // The category decides the branch; items without a category node are skipped, but they
        // stay in the list.
        TTreeNode *parent = CategoryNode(categoryIndex(e.Item->Category()));
        if (!parent)
            continue;
        if (!e.Folder.isEmpty()) {
            TTreeNode *folder = nullptr;
            // Folders are children without data, matched ignoring case. The first item of a folder
            // creates its node and later items reuse it.
            for (TTreeNode *child = parent->getFirstChild(); child; child = child->getNextSibling()) {
                if (!child->Data() && child->Text().compare(e.Folder, Qt::CaseInsensitive) == 0) {
                    folder = child;
                    break;
                }
            }
            parent = folder ? folder : FLibTree->AddChild(parent, e.Folder);
        }
        TTreeNode *node = FLibTree->AddChildObject(parent, e.Item->KivName(), e.Item);
        e.Item->AttachNode(node);
    }
    // Expansion is restored only after all nodes exist, matched by the same keys that
    // takeItemsFromTree stored.
    const QStringList &expanded = FCurrent->ExpandedNodes();
    if (expanded.isEmpty())
        return;
    for (int i = 0; i < FLibTree->Count(); ++i) {
        TTreeNode *node = FLibTree->Item(i);
        if (expanded.contains(expandedKey(node)))
            node->Expand(false);
    }
}

void TKivLibraries::SetCurrentLibrary(TKivLibrary *Library)
{
    // Returning early avoids moving the same items out of the tree and straight back.
    if (Library == FCurrent)
        return;
    if (FLibTree)
        FLibTree->BeginUpdate();
    // Must run before FCurrent changes, because it writes the tree's items into FCurrent.
    takeItemsFromTree();
    FCurrent = Library;
    showItemsInTree();
    if (FLibTree)
        FLibTree->EndUpdate();
}

void TKivLibraries::ClearLibraries()
{
    takeItemsFromTree();
    FCurrent = nullptr;
    // FLibraries is already empty while the libraries are deleted.
    const QList<TKivLibrary *> libraries = std::move(FLibraries);
    FLibraries.clear();
    for (TKivLibrary *lib : libraries) {
        // Removing the notification first means deleting the library does not call back into
        // Notification.
        lib->RemoveFreeNotification(this);
        delete lib;
    }
}

TKivLibItem *TKivLibraries::FindLibraryItem(const QString &ClassName, const QString &LibName, TLibCategory Category) const
{
    // "Title#12" gives the name "Title" and the number 12. "Title#x" gives -1, which skips the ID
    // search. A name without "#" is used whole.
    const qsizetype hash = LibName.indexOf(QLatin1Char('#'));
    const QString namePart = hash >= 0 ? LibName.left(hash) : LibName;
    int number = -1;
    if (hash >= 0) {
        bool ok = false;
        number = LibName.mid(hash + 1).trimmed().toInt(&ok);
        if (!ok)
            number = -1;
    }
    auto fits = [&](const TKivLibItem *item) {
        return item->LibObjClassName() == ClassName && (Category == tlcAll || item->Category() == Category);
    };
    // The name first: it tells most items apart at once, the class name hardly any.
    for (const TKivLibrary *lib : FLibraries) {
        for (const TKivLibrary::TItemEntry &e : lib->Items()) {
            if (e.Item->KivName() == namePart && fits(e.Item))
                return e.Item;
        }
        // Both searches run within one library before the next is tried, so an ID match in an
        // earlier library wins over a name match in a later one.
        if (number < 0)
            continue;
        for (const TKivLibrary::TItemEntry &e : lib->Items()) {
            if (fits(e.Item) && e.Item->ID() == number)
                return e.Item;
        }
    }
    return nullptr;
}

TStrings *TKivLibraries::CurrentHtmlStyles() const
{
    // Null while no library is current.
    return FCurrent ? FCurrent->HTMLStyles() : nullptr;
}

KIV_REGISTER_CLASSES(TKivLibrary)

#include "moc_KivLibraries.cpp"
