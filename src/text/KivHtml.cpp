/*
 * Implements the two HTML components. TKivHtml keeps its text in an owned TFormatText whose change
 * handler pushes the text into the inherited HTML text, and at each paint it hands its font and
 * colour to the embedded viewer. TKivHtmlViewer loads documents through Navigate and then GoTo. A
 * link is split from its anchor and combined with the folder of the current address. The document
 * is then fetched as a file or over HTTP, decoded by DecodeHtmlBytes and loaded into the viewer,
 * while FHistory (newest first) and FHistoryIndex track back and forward. Pictures are fetched
 * through LoadResource, and a first load waits until the page shows in the running player.
 */
#include "text/KivHtml.h"
#include "text/Text.h"

#include "common/ComponentTools.h"
#include "common/FileNameHooks.h"
#include "common/StartState.h"
#include "common/TTools.h"
#include "objects/ValueSubstitution.h"
#include "projectfiles/KivLoader.h"
#include "vcl/AnsiText.h"
#include "vcl/Dialogs.h"
#include "vcl/Forms.h"

#include <QFileInfo>
#include <QRegularExpression>

KIV_REGISTER_CLASSES(TKivHtml, TKivHtmlViewer)

QString DecodeHtmlBytes(const QByteArray &Bytes)
{
    // A leading UTF-8 byte order mark settles the encoding; its three bytes are dropped so they do
    // not appear as text.
    if (Bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(Bytes.mid(3));
    static const QRegularExpression utf8Charset(QStringLiteral("<meta[^>]*charset\\s*=\\s*\"?utf-8"),
                                                QRegularExpression::CaseInsensitiveOption);
    // Only the first 2048 bytes, read as Latin-1, are searched for a meta charset naming utf-8, so
    // a declaration further down is not seen; quotes around the value are optional.
    const QString head = QString::fromLatin1(Bytes.left(2048));
    if (utf8Charset.match(head).hasMatch())
        return QString::fromUtf8(Bytes);
    return AnsiToString(Bytes);
}

// ---------------------------------------------------------------------------------------------
// TKivHtml

TKivHtml::TKivHtml(TComponent *AOwner)
    : TTopHtmlText(AOwner), FKivObject(TKivObject::CreateFor(this)), FFormatText(new TFormatText(this))
{
    Font()->SetName(QStringLiteral("Arial"));
    Font()->SetSize(kiv::ScaleToScreen(10));
    Font()->SetStyle({});
    Font()->SetColor(clBlack);
    SetColor(clWindow);
    // The format text gets the font before its text, and the change handler is installed before
    // SetText, so the initial "Text" already reaches SetHtmlText.
    FFormatText->SetFont(Font());
    FFormatText->OnChange = [this]() { SetHtmlText(FFormatText->Text()); };
    FFormatText->SetText(QStringLiteral("Text"));
    Viewer()->SetMargins(0, 0);
    Viewer()->SetEnabled(false);
    SetBounds(Left(), Top(), 200, 100);
}

TKivHtml::~TKivHtml() = default;

void TKivHtml::SetFormatText(TFormatText *Value)
{
    // A null value leaves the text as it is.
    if (Value)
        FFormatText->Assign(Value);
}

void TKivHtml::Loaded()
{
    TTopHtmlText::Loaded();
    // Brings the streamed-in component in line with its library entry; Paint does the same on
    // every paint.
    UpdateFromLibrary(this);
}

void TKivHtml::FontChanged()
{
    TTopHtmlText::FontChanged();
    FFormatText->SetFont(Font());
    Invalidate();
}

void TKivHtml::Paint()
{
    UpdateFromLibrary(this);
    // The default font is set only when it differs, so an unchanged font is not set again on every
    // paint.
    if (!Viewer()->DefaultFont()->Equals(*Font()))
        Viewer()->SetDefaultFont(Font());
    Viewer()->SetColor(Color());
    TTopHtmlText::Paint();
}

TKivExpertItemTypes TKivHtml::GetItemTypes()
{
    return TKivExpertItemTypes{tetFormatText, tetText};
}

void TKivHtml::GetItemValue(TKivExpertItemType ItemType, QVariant &Value)
{
    // Both item types read the same text; any other type gives an empty QVariant.
    Value = (ItemType == tetFormatText || ItemType == tetText) ? QVariant(Text()) : QVariant();
}

void TKivHtml::SetItemValue(TKivExpertItemType ItemType, const QVariant &Value)
{
    if (ItemType == tetFormatText || ItemType == tetText)
        SetText(Value.toString());
}

// ---------------------------------------------------------------------------------------------
// TKivHtmlViewer

namespace {

// A local name inside the project folder is kept relative to it, as the author stored it.
QString RelativeToProject(const QString &Name)
{
    // Example: with project folder C:\Kurs, the name C:\Kurs\help\a.htm becomes help\a.htm, with
    // case ignored. URLs, empty names, names outside the folder, or no project folder leave the
    // name as given.
    if (Name.isEmpty() || kiv::IsUrl(Name) || kiv::ProjectFolder.isEmpty())
        return Name;
    const QString local = kiv::ToLocalSeparators(Name);
    const QString folder = kiv::WithSeparator(kiv::ProjectFolder);
    if (local.startsWith(folder, Qt::CaseInsensitive))
        return local.mid(folder.size());
    return Name;
}

} // namespace

TKivHtmlViewer::TKivHtmlViewer(TComponent *AOwner)
    : TWinControl(AOwner), FKivObject(TKivObject::CreateFor(this)), FViewer(new TTopHtmlViewer(this))
{
    SetBounds(Left(), Top(), 400, 300);
    FViewer->SetParent(this);
    FViewer->SetAlign(alClient);
    FViewer->SetMargins(8, 8);
    FViewer->SetScrollBar(true);
    // Value fields in viewer documents are resolved with this viewer as the owner component.
    FViewer->SetSubstitution(
        [](TComponent *Owner, TTopHtmlViewer *, const QString &Name) { return ResolveValue(Owner, Name); }, this);
    FViewer->OnLoadResource = [this](const QString &Source) {
        try {
            return LoadResource(Source);
        } catch (const Exception &) {
            return QByteArray(); // a missing picture leaves an empty picture
        }
    };
    // Every hot-spot click is routed to HotSpotClick, which always marks it handled.
    FViewer->OnHotSpotClick = [this](const QString &Source, bool &Handled) { HotSpotClick(Source, Handled); };
}

TKivHtmlViewer::~TKivHtmlViewer() = default;

QString TKivHtmlViewer::Title() const
{
    // Until a document has been loaded through GoTo, the title is empty.
    return FLoaded ? FViewer->Title() : QString();
}

void TKivHtmlViewer::SetURL(const QString &Value)
{
    FURL = RelativeToProject(Value);
    FBase = kiv::UrlFolder(FURL);
    // Clearing FLoaded makes the next GoTo fetch, even for the address already shown.
    FLoaded = false;
    // Outside the running player, while streaming in or while hidden, loading waits for the
    // page-showing notice in Dispatch.
    if (IsShownFully(this) && kiv::Started && !ComponentState().testFlag(csLoading))
        Navigate(QString(), true);
}

QString TKivHtmlViewer::CombinedName(const QString &Name) const
{
    // A base declared by the loaded document takes precedence over the folder of the current
    // address.
    const QString declared = FViewer->DeclaredBase();
    return kiv::CombineUrl(declared.isEmpty() ? FBase : declared, Name);
}

QByteArray TKivHtmlViewer::LoadResource(const QString &Name)
{
    return FetchAddress(CombinedName(Name));
}

QByteArray TKivHtmlViewer::FetchAddress(const QString &combined)
{
    // Names that are not URLs, and every name while kiv::UrlMode is set, are read as files through
    // the optional ResolveFileName hook. A missing file raises an Exception, which GoTo shows and
    // the resource handler turns into empty bytes.
    if (!kiv::IsUrl(combined) || kiv::UrlMode) {
        const QString local = kiv::ResolveFileName ? kiv::ResolveFileName(combined, QString()) : combined;
        if (local.isEmpty() || !QFileInfo(local).isFile())
            throw Exception(QStringLiteral("Datei \"%1\" nicht gefunden!").arg(combined));
        return kiv::ReadFileData(local);
    }
    QByteArray body;
    if (!HttpGet(combined, body))
        throw Exception(QStringLiteral("Die Adresse \"%1\" konnte nicht geladen werden!").arg(combined));
    return body;
}

void TKivHtmlViewer::Navigate(const QString &Link, bool AddToHistory)
{
    QString link = Link;
    QString anchor;
    // Example: "page2.htm#top" loads page2.htm relative to FBase and then scrolls to "top"; "#top"
    // alone keeps FURL, so a loaded document only scrolls.
    if (const qsizetype hash = link.indexOf(u'#'); hash >= 0) {
        anchor = link.mid(hash + 1);
        link = link.left(hash);
    }
    QString address = FURL;
    if (!link.isEmpty()) {
        address = kiv::CombineUrl(FBase, link);
        FBase = kiv::UrlFolder(address);
        FViewer->SetBase(QString());
    }
    GoTo(address, anchor, AddToHistory);
}

void TKivHtmlViewer::GoTo(const QString &Address, const QString &Anchor, bool AddToHistory)
{
    // Only a new address, or nothing loaded yet, leads to a fetch; otherwise only the anchor
    // scroll below runs.
    if (Address != FURL || !FLoaded) {
        TCursor previous = Screen->Cursor();
        Screen->SetCursor(crHourGlass);
        try {
            if (!Address.isEmpty()) {
                const QByteArray document = FetchAddress(Address);
                FBase = kiv::UrlFolder(Address);
                FViewer->ClearDocument();
                FViewer->LoadText(DecodeHtmlBytes(document));
                // FBase first follows the fetched address; a base the document declares then
                // replaces it.
                if (const QString declared = FViewer->DeclaredBase(); !declared.isEmpty())
                    FBase = kiv::UrlFolder(declared);
            }
            FURL = Address;
            if (AddToHistory) {
                // Example: history [C,B,A] with index 1 (B shown after going back); visiting D
                // erases C, giving [B,A], then prepends D, giving [D,B,A] with index 0. The
                // case-insensitive check keeps a reload of the first entry from being added twice.
                FHistory.erase(FHistory.begin(), FHistory.begin() + qBound(0, FHistoryIndex, int(FHistory.size())));
                if (FHistory.isEmpty() || FHistory.first().compare(FURL, Qt::CaseInsensitive) != 0)
                    FHistory.prepend(FURL);
                FHistoryIndex = 0;
            }
            FViewer->ScrollTo(0);
            OnURLChanged()(this);
        } catch (const Exception &e) {
            // On failure the cursor is restored and the error shown; FURL, history and FLoaded
            // stay as before, and no anchor scroll happens.
            Screen->SetCursor(previous);
            Application->ShowException(e);
            return;
        }
        Screen->SetCursor(previous);
    }
    if (!Anchor.isEmpty())
        FViewer->ScrollToAnchor(Anchor);
    FLoaded = true;
}

void TKivHtmlViewer::HotSpotClick(const QString &Source, bool &Handled)
{
    Handled = true;
    const qsizetype colon = Source.indexOf(u':');
    const QString command = colon < 0 ? QString() : Source.left(colon).toUpper();
    // Links without a colon, and http or https links, load in this viewer; any other scheme goes
    // to FollowHtmlLink with the OnHyperlink handler.
    if (colon < 0 || command == QLatin1String("HTTP") || command == QLatin1String("HTTPS")) {
        Navigate(Source, true);
        return;
    }
    FollowHtmlLink(this, OnHyperlink(), Source);
}

void TKivHtmlViewer::Dispatch(TMessage &Message)
{
    // This is where the deferred first load happens, once the page is shown in the running player.
    if (Message.Msg == PAGE_NOTIFY && Message.LParamLo() == pnShowing && kiv::Started && !FLoaded)
        Navigate(QString(), true);
    TWinControl::Dispatch(Message);
}

// ---------------------------------------------------------------------------------------------
// Navigate action

void TKivHtmlViewer::GetActionNames(TStrings *Names)
{
    if (Names)
        Names->SetCommaText(QStringLiteral("\"Navigate\""));
}

TPersistentClass TKivHtmlViewer::GetActionParamsClass(int ActionId)
{
    return ActionId == 0 ? GetClass(QStringLiteral("TKivHtmlViewer_Nav_Params")) : nullptr;
}

bool TKivHtmlViewer::ExecuteAction(int ActionId, TKivActionParams *Params, bool TestOnly)
{
    if (ActionId != 0)
        return true;
    auto *nav = qobject_cast<TKivHtmlViewer_Nav_Params *>(Params);
    // Parameters of any other class make the action fail.
    if (!nav)
        return false;
    switch (nav->Nav()) {
    // The history is newest first, so backward raises the index. Example: [C,B,A] at 0 goes to B
    // at 1, and forward from there returns to C at 0; TestOnly only reports whether the move is
    // possible.
    case thnBackward:
        if (FHistoryIndex + 1 >= FHistory.size())
            return false;
        if (!TestOnly) {
            ++FHistoryIndex;
            GoTo(FHistory.at(FHistoryIndex), QString(), false);
        }
        return true;
    case thnForward:
        if (FHistoryIndex <= 0 || FHistory.isEmpty())
            return false;
        if (!TestOnly) {
            --FHistoryIndex;
            GoTo(FHistory.at(FHistoryIndex), QString(), false);
        }
        return true;
    case thnReload:
        if (FHistory.isEmpty())
            return false;
        if (!TestOnly) {
            // FLoaded is cleared so GoTo fetches the same address again; because it goes through
            // history handling, entries newer than the shown one are dropped.
            FLoaded = false;
            Navigate(QString(), true);
        }
        return true;
    }
    return false;
}

TAccessibleInfo TKivHtmlViewer::AccessibleInfo() const
{
    TAccessibleInfo info;
    info.Role = QAccessible::Document;
    info.Name = Title();
    // The value is the plain text of the viewer's current source.
    if (FViewer)
        info.Value = PlainTextOfHtml(FViewer->SourceText());
    return info;
}

#include "moc_KivHtml.cpp"
