/*
 * Reads a glossary file and answers the browser's lists from it. A file may be packed in a
 * container starting with "TUCL"; after unpacking, bytes 7 to 10 give the version and the rest is
 * read as a component stream into the data's properties and entries. The file's version stays in
 * FVersion only while reading, so entries can adapt old HTML as it arrives. Entries get ids lazily
 * from the collection's counter. The keyword index is built on the first index request and rebuilt
 * after options, entries or the file change.
 */
#include "reference/KivGlossarTypes.h"

#include "common/TTools.h"
#include "text/FormatText.h"
#include "projectfiles/KivLoader.h"
#include "projectfiles/KivStream.h"
#include "vcl/ByteInput.h"
#include "vcl/SysUtils.h"

#include <QBuffer>
#include <QFile>

#include <algorithm>

using namespace kiv;

KIV_REGISTER_CLASSES(TKivGlossarItem, TKivGlossarCollection, TKivGlossarData)

namespace {

constexpr qsizetype GlossaryHeaderSize = 11; // "KIVGLOS" and the 32-bit version

bool titleLess(const TKivGlossarItem *a, const TKivGlossarItem *b)
{
    // Keeps the entries of each index keyword sorted by title, ignoring case.
    return a->Title().compare(b->Title(), Qt::CaseInsensitive) < 0;
}

} // namespace

// ---- TKivGlossarItem ----

TKivGlossarItem::TKivGlossarItem(TCollection *Collection) : TCollectionItem(Collection), FLinks(new TStringList(this)) {}

int TKivGlossarItem::ItemID() const
{
    // The id is mutable so this const getter can assign it; an entry outside a
    // TKivGlossarCollection keeps 0.
    if (FItemID == 0)
        if (auto *items = qobject_cast<TKivGlossarCollection *>(Collection()))
            FItemID = items->TakeItemID();
    return FItemID;
}

TKivGlossarData *TKivGlossarItem::Data() const
{
    // Null when the entry has no collection or its owner is not glossary data.
    return Collection() ? qobject_cast<TKivGlossarData *>(Collection()->GetOwner()) : nullptr;
}

void TKivGlossarItem::SetHtml(const QString &Value)
{
    // The reader sets the HTML while FVersion holds the file's version; afterwards it is
    // CurrentVersion (3), so later assignments are kept unchanged.
    const TKivGlossarData *data = Data();
    // Older files carry inline styles that the display's own style sheet replaces.
    FHtml = data && data->Version() <= 2 ? DisableStyleAttributes(Value) : Value;
}

// ---- TKivGlossarCollection ----

TKivGlossarCollection::TKivGlossarCollection(TPersistent *Owner) : TCollection(&TKivGlossarItem::staticMetaObject, Owner) {}

// ---- TKivGlossarData ----

TKivGlossarData::TKivGlossarData(TComponent *AOwner)
    : TComponent(AOwner), FStyles(new THtmlStyles(this)), FDefaultFont(new TFont(this)),
      FItems(new TKivGlossarCollection(this)), FContents(new TStringList(this)),
      FExternLinks(new TStringList(this)), FExternStyles(new THtmlStyles(this))
{
    // Defaults before any file; a file can set its own.
    FDefaultFont->SetName(QStringLiteral("Times New Roman"));
    FDefaultFont->SetSize(12);
}

void TKivGlossarData::SetOptions(TKivGlossarDataOptions Value)
{
    FOptions = Value;
    // Dropping the index makes the next FillIndexList build it again.
    FIndexBuilt = false;
}

void TKivGlossarData::SetItems(TKivGlossarCollection *Value)
{
    FItems->Assign(Value);
    FIndexBuilt = false;
}

bool TKivGlossarData::LoadFromFile(const QString &FileName)
{
    QFile file(FileName);
    // Failure raises an exception, so true is returned only after a successful read.
    if (!file.open(QIODevice::ReadOnly))
        throw EFOpenError(QStringLiteral("Glossar %1 kann nicht geöffnet werden").arg(FilePart(FileName)));
    LoadFromData(file.readAll(), FileName);
    return true;
}

void TKivGlossarData::LoadFromData(const QByteArray &Data, const QString &FileName)
{
    // Old state is dropped before reading, so a failed read leaves no old entries behind.
    FIndexBuilt = false;
    FIndex.clear();
    FItems->Clear();
    FFileName = FileName;
    const auto damaged = [&FileName](const QString &reason) {
        return EReadError(QStringLiteral("Glossar %1 ist beschädigt: %2").arg(FilePart(FileName), reason));
    };
    QByteArray content = Data;
    if (Data.startsWith("TUCL")) {
        QBuffer packed(&content);
        packed.open(QIODevice::ReadOnly);
        QByteArray plain;
        if (!UnpackedContent(packed, plain))
            throw damaged(QStringLiteral("nicht zu entpacken"));
        content = plain;
    }
    // Eleven bytes: seven for the magic and four for the version read below.
    if (content.size() < GlossaryHeaderSize)
        throw damaged(QStringLiteral("zu kurz"));
    // The magic is not required; the version decides how old entries are read.
    TByteInput header(content.mid(7, 4));
    FVersion = header.ReadInt32();
    try {
        TKivReader reader(content.mid(GlossaryHeaderSize));
        ReadVersionHeader(reader);
        reader.ReadRootComponent(this);
    } catch (const Exception &e) {
        // A partial read is thrown away entirely, and the version is restored before the error
        // names the file.
        FVersion = CurrentVersion;
        FItems->Clear();
        throw damaged(e.Message());
    }
    FVersion = CurrentVersion;
}

void TKivGlossarData::FillContentList(TStrings *Target) const
{
    Target->Clear();
    for (int i = 0; i < FContents->Count(); ++i) {
        const QString line = FContents->Strings(i);
        bool ok = false;
        // The line's first item is the entry's position in the collection and its second the
        // level: level 2 indents the title by four spaces, and a level of 70 is cut to 50, so 100
        // spaces.
        const int position = ItemAt(line, 0).toInt(&ok);
        if (!ok || position < 0 || position >= FItems->Count())
            throw EReadError(QStringLiteral("Glossar %1: Inhaltszeile %2 verweist auf keinen Eintrag")
                                 .arg(FilePart(FFileName))
                                 .arg(i + 1));
        // The level only indents; a silly one from a damaged file must not cost memory.
        const int level = std::clamp(ItemAt(line, 1).toInt(), 0, 50);
        TKivGlossarItem *item = FItems->Items(position);
        Target->AddObject(QString(2 * level, QLatin1Char(' ')) + item->Title(), item);
    }
}

void TKivGlossarData::BuildIndex()
{
    FIndex.clear();
    // Keywords are looked up ignoring case, so the first spelling met names the keyword.
    const auto addKeyword = [this](const QString &keyword, TKivGlossarItem *item) {
        auto it = std::find_if(FIndex.begin(), FIndex.end(), [&keyword](const IndexEntry &entry) {
            return entry.Keyword.compare(keyword, Qt::CaseInsensitive) == 0;
        });
        if (it == FIndex.end()) {
            FIndex.append({keyword, {}});
            it = FIndex.end() - 1;
        }
        // An entry listed twice under one keyword (its title is also one of its keywords)
        // shows once.
        if (it->Entries.contains(item))
            return;
        // Inserting after equal titles keeps the list sorted by title, with equal titles in the
        // order met.
        it->Entries.insert(std::upper_bound(it->Entries.begin(), it->Entries.end(), item, titleLess), item);
    };
    for (int i = 0; i < FItems->Count(); ++i) {
        TKivGlossarItem *item = FItems->Items(i);
        TStringList keywords;
        // Each entry's keywords are its index string read as comma text, plus its title when
        // tgdoIndexWithContent is set.
        keywords.SetCommaText(item->IndexStr());
        if (FOptions.testFlag(tgdoIndexWithContent))
            keywords.Add(item->Title());
        for (int k = 0; k < keywords.Count(); ++k)
            if (!keywords.Strings(k).isEmpty())
                addKeyword(keywords.Strings(k), item);
    }
    // Stable, so ties keep the order in which their keywords were met.
    std::stable_sort(FIndex.begin(), FIndex.end(), [](const IndexEntry &a, const IndexEntry &b) {
        return a.Keyword.compare(b.Keyword, Qt::CaseInsensitive) < 0;
    });
    FIndexBuilt = true;
}

void TKivGlossarData::FillIndexList(const QString &Filter, TStrings *Target)
{
    if (!FIndexBuilt)
        BuildIndex();
    // The filter is trimmed and matches anywhere in a keyword, ignoring case; an empty filter
    // lists every keyword.
    const QString filter = Filter.trimmed();
    Target->Clear();
    for (const IndexEntry &entry : std::as_const(FIndex)) {
        if (!filter.isEmpty() && !entry.Keyword.contains(filter, Qt::CaseInsensitive))
            continue;
        // The keyword's line carries its first entry, so clicking the keyword shows that entry.
        TKivGlossarItem *first = entry.Entries.value(0);
        Target->AddObject(entry.Keyword, first);
        for (TKivGlossarItem *item : entry.Entries) {
            // The first entry is left out of the indented lines only when its title equals the
            // keyword exactly: keyword "Atom" with one entry titled "Atom" gives one line, titled
            // "atom" two.
            if (item == first && item->Title() == entry.Keyword)
                continue;
            Target->AddObject(QStringLiteral("  ") + item->Title(), item);
        }
    }
}

void TKivGlossarData::FillSearchList(const QString &Text, TStrings *Target) const
{
    const QString text = Text.trimmed();
    Target->Clear();
    for (int i = 0; i < FItems->Count(); ++i) {
        TKivGlossarItem *item = FItems->Items(i);
        // The search runs over the raw HTML, so text inside tags and attributes also matches.
        if (item->Html().contains(text, Qt::CaseInsensitive))
            Target->AddObject(item->Title(), item);
    }
}

TKivGlossarItem *TKivGlossarData::FindItem(int ID) const
{
    // Asking each id can hand out ids to entries that had none.
    for (int i = 0; i < FItems->Count(); ++i)
        if (FItems->Items(i)->ItemID() == ID)
            return FItems->Items(i);
    return nullptr;
}

QString TKivGlossarData::LinkHtml(const QString &Definition)
{
    qsizetype pos = 0;
    QString target = NextItem(Definition, pos);
    const QString caption = NextItem(Definition, pos);
    const QString scheme = NextItem(Definition, pos);
    // A scheme is put in front unless the target already starts with it: target "x" with scheme
    // "s" becomes "s:x".
    if (!scheme.isEmpty() && !target.startsWith(scheme, Qt::CaseInsensitive))
        target = scheme + QLatin1Char(':') + target;
    // A quote in the target would end the attribute early.
    target.replace(QLatin1Char('"'), QStringLiteral("&quot;"));
    return QStringLiteral("<a href=\"") + target + QStringLiteral("\">") + caption + QStringLiteral("</a>");
}

QString TKivGlossarData::ItemHtml(const TKivGlossarItem *Item) const
{
    if (!Item)
        return {};
    QString html = Item->Html();
    const TStrings *links = Item->Links();
    // The link block appears only for an entry with links: the header, each anchor between the pre
    // and post HTML, then the footer.
    if (links->Count() > 0) {
        html += FLinkHeaderHtml;
        for (int i = 0; i < links->Count(); ++i)
            html += FLinkPreHtml + LinkHtml(links->Strings(i)) + FLinkPostHtml;
        html += FLinkFooterHtml;
    }
    return html;
}
