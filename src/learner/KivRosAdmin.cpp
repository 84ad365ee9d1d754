/*
 * Keeps the one learner record of the process and decides where it lives: on the course server, in
 * the local files, or in a per-learner changes file while the server cannot be read. Login asks
 * through Prompts, sends login commands and keeps the answer, then LoadRecord reads the record and
 * sets FHome. Page events call SaveProgress, which writes according to FHome, and Finish saves,
 * then sends the record and logs out. Request holds the outgoing command until SendCommand
 * replaces it with the reply lines, so callers read an answer from Request right after sending.
 */
#include "learner/KivRosAdmin.h"

#include "common/StartState.h"
#include "common/TTools.h"
#include "learner/KivCourseExchange.h"
#include "learner/KivLogin.h"
#include "learner/KivRecordFiles.h"
#include "pages/KivContainer.h"
#include "projectfiles/KivLoader.h"
#include "vcl/Dialogs.h"
#include "vcl/SysUtils.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace {

// A function-local static: the record exists from CreateLearnerRecord until FreeLearnerRecord, and
// there is only one at a time.
std::unique_ptr<TKivRosAdminUserData> &currentRecord()
{
    static std::unique_ptr<TKivRosAdminUserData> record;
    return record;
}

// A file the loader can make local; empty when it does not exist.
QString localFile(const QString &Name)
{
    if (Name.isEmpty())
        return {};
    QString local = Name;
    // Without a loader the name is used as given; a loader that throws counts the same as a
    // missing file.
    if (kiv::FileLoader) {
        try {
            local = kiv::FileLoader->Resolve(Name);
        } catch (const std::exception &) {
            return {};
        }
    }
    local = kiv::ToLocalSeparators(local);
    return QFileInfo(local).isFile() ? local : QString();
}

QStringList readLines(const QString &FileName)
{
    // A missing file gives no lines, so callers treat an absent record file like an empty one.
    if (!QFileInfo(FileName).isFile())
        return {};
    return SplitTextLines(kiv::ReadFileText(FileName));
}

TKivLoginPrompts defaultPrompts()
{
    // Each prompt is a replaceable callable; the record checks each one for emptiness before
    // calling it.
    TKivLoginPrompts prompts;
    prompts.AskLogin = [](TKivRosAdminUserData &record) { return TKivLoginForm::AskLogin(record); };
    prompts.AskNewPassword = [](TKivRosAdminUserData &record) { return TKivLoginForm::AskNewPassword(record); };
    prompts.ShowError = [](const QString &message) { MessageDlg(message, mtError, mbOK); };
    prompts.ShowNotice = [](const QString &message) { MessageDlg(message, mtWarning, mbOK); };
    prompts.AskResume = [](const QString &question) {
        // True only for Yes; closing the dialog any other way counts as No.
        return MessageDlg(question, mtConfirmation, TMsgDlgButtons(mbYes) | mbNo) == mrYes;
    };
    return prompts;
}

// Read back from the Options section by LoadRecord and written into the record text by
// RecordWithLastPage.
const QString lastPageKey = QStringLiteral("LastPage");

} // namespace

QString UnsentRecordNotice(const QString &Reason)
{
    // The notice texts are shown through Prompts.ShowNotice; %1 takes the transport's or the
    // writer's error message.
    return QStringLiteral("Ihre Lernergebnisse konnten nicht an den Kursserver übertragen werden (%1). "
                          "Sie sind auf diesem Rechner gespeichert und werden bei der nächsten Anmeldung erneut gesendet.")
        .arg(Reason);
}

QString UnreadRecordNotice(const QString &Reason)
{
    return QStringLiteral("Ihr Lernstand konnte nicht vom Kursserver gelesen werden (%1). "
                          "Was Sie jetzt lernen, wird auf diesem Rechner gespeichert und nach der nächsten Anmeldung übertragen.")
        .arg(Reason);
}

QString NoSessionNotice()
{
    return QStringLiteral("Der Kursserver hat keine Sitzung eröffnet. Ihr Lernstand wird auf diesem Rechner gespeichert.");
}

QString SaveFailedNotice(const QString &Reason)
{
    return QStringLiteral("Ihr Lernstand konnte nicht gespeichert werden (%1). "
                          "Beim Verlassen der nächsten Seite wird es erneut versucht.")
        .arg(Reason);
}

QString ResumeQuestion()
{
    return QStringLiteral("Fortsetzen, wo Sie aufgehört haben?");
}

TKivRosAdminUserData *LearnerRecord()
{
    // Null before CreateLearnerRecord and after FreeLearnerRecord, which the page hooks below rely
    // on.
    return currentRecord().get();
}

TKivRosAdminUserData *CreateLearnerRecord()
{
    auto record = std::make_unique<TKivRosAdminUserData>();
    if (!kiv::StartFileName.isEmpty()) {
        // The settings sit beside the start file under the extension ".tom"; without them the
        // record uses no server.
        const QString settings = localFile(kiv::ChangeExt(kiv::StartFileName, QStringLiteral(".tom")));
        if (!settings.isEmpty())
            record->ReadSettings(settings, kiv::StartFileName, kiv::UrlMode);
    }
    // Assigning destroys any earlier record, so pointers from LearnerRecord must not be kept
    // across this call.
    currentRecord() = std::move(record);
    return currentRecord().get();
}

void FreeLearnerRecord()
{
    currentRecord().reset();
}

// ---------------------------------------------------------------------------------------------

TKivRosAdminUserData::TKivRosAdminUserData()
    : DataFolder(kiv::UserDataPath), ProjectName(kiv::ProjectFileName), Prompts(defaultPrompts())
{
}

TKivRosAdminUserData::~TKivRosAdminUserData() = default;

void TKivRosAdminUserData::ReadSettings(const QString &SettingsFile, const QString &StartFile, bool UrlMode)
{
    const TMemIniFile ini(SettingsFile);
    // One settings file serves both ways of starting; UrlMode picks the Web or Lan section for the
    // server keys.
    const QString section = UrlMode ? QStringLiteral("Web") : QStringLiteral("Lan");
    CourseIDName = ini.ReadString(QStringLiteral("Options"), QStringLiteral("CourseIDName"), QString());
    const QString path = ini.ReadString(section, QStringLiteral("ComPath"), QString());
    if (!path.isEmpty())
        ComPath = kiv::CombineUrl(kiv::IsUrl(StartFile) ? kiv::UrlFolder(StartFile) : StartFile, path);
    UserLogin = ini.ReadInteger(section, QStringLiteral("UserLogin"), -1);
    UserAutoReg = ini.ReadBool(section, QStringLiteral("UserAutoReg"), false);
    // Seconds clamped to 0..3600, then turned into milliseconds: TimeOut=90 gives 90000, 5000
    // gives 3600000, and -5 or a missing key gives 0.
    FTimeLimitMs = std::clamp(ini.ReadInteger(QStringLiteral("Options"), QStringLiteral("TimeOut"), 0), 0, 3600) * 1000;
    // Cleared first so a second read without course ID or ComPath turns server use off; otherwise
    // exactly one of the two is set.
    UseWeb = UseLan = false;
    if (!CourseIDName.isEmpty() && !ComPath.isEmpty()) {
        UseWeb = UrlMode;
        UseLan = !UrlMode;
    }
}

void TKivRosAdminUserData::BeginCommand(const QString &Command)
{
    // Starts an ini-style [Command] section; callers append their own keys to Request before
    // SendCommand.
    Request = QStringList{QStringLiteral("[Command]"), QStringLiteral("Command=") + Command};
    if (!SessionId.isEmpty())
        Request << QStringLiteral("SessionId=") + SessionId;
}

bool TKivRosAdminUserData::SendCommand()
{
    // The transport is made at the first send, Web winning over Lan, and is then kept for every
    // later command.
    if (!FTransport) {
        if (UseWeb)
            FTransport = std::make_unique<TKivWebTransport>(ComPath);
        else if (UseLan)
            FTransport = std::make_unique<TKivLanTransport>(ComPath);
    }
    TKivCommandReply reply;
    // No configured server fails like any other command, with a message and no exception.
    if (!FTransport) {
        reply.ErrorMsg = QStringLiteral("Kein Kursserver eingestellt");
    } else {
        // The limits are set before each exchange, so a changed FTimeLimitMs applies to the next
        // command.
        FTransport->SetTimeLimitMs(FTimeLimitMs);
        FTransport->SetMaxAnswerBytes(FMaxAnswerBytes);
        QElapsedTimer took;
        took.start();
        bool answered = false;
        try {
            reply = ReadCommandReply(FTransport->Exchange(JoinTextLines(Request)));
            answered = true;
        } catch (const Exception &e) {
            reply = TKivCommandReply();
            reply.ErrorMsg = e.Message();
        } catch (const std::exception &e) {
            reply = TKivCommandReply();
            reply.ErrorMsg = QString::fromLocal8Bit(e.what());
        }
        // Silent only when the exchange threw after at least the transport's time limit: with
        // 30000 ms, a failure after 30010 ms is silent, while a refused connection after 20 ms is
        // not.
        FServerSilent = !answered && took.elapsed() >= FTransport->TimeLimitMs();
    }
    // The request is replaced by the reply; after an exception the reply is empty, so no stale
    // command lines remain.
    Request = reply.Lines;
    ErrorNo = reply.ErrorNo;
    ErrorMsg = reply.ErrorMsg;
    return reply.Ok;
}

bool TKivRosAdminUserData::SendLogin(const QString &Command, const QString &NewPassword)
{
    // The current Password always goes out as PassWord; only the password-change command adds the
    // new one.
    BeginCommand(Command);
    Request << QStringLiteral("CourseIdName=") + CourseIDName << QStringLiteral("User=") + UserName
            << QStringLiteral("PassWord=") + Password;
    if (Command == QLatin1String("loginnewpw"))
        Request << QStringLiteral("NewPassWord=") + NewPassword;
    return SendCommand();
}

void TKivRosAdminUserData::EndSession()
{
    // A start that ends here keeps no record: nothing was read, so nothing may be written.
    if (!SessionId.isEmpty()) {
        BeginCommand(QStringLiteral("logout"));
        SendCommand();
    }
    SessionId.clear();
    LoginResult.clear();
    LoggedIn = false;
    FHome = THome::None;
}

bool TKivRosAdminUserData::Login()
{
    // Set before the prompts; each way out that returns false passes through EndSession, which
    // clears it again.
    LoggedIn = true;
    FHome = THome::None;
    if (UsesServer()) {
        bool changePassword = false;
        for (;;) {
            if (!Prompts.AskLogin || !Prompts.AskLogin(*this)) {
                EndSession();
                return false;
            }
            // Cleared before each attempt so the login command carries no SessionId from a failed
            // or earlier session.
            SessionId.clear();
            if (SendLogin(NewUser ? QStringLiteral("loginnew") : QStringLiteral("login"))) {
                TMemIniFile result;
                result.SetStrings(Request);
                SessionId = result.ReadString(QStringLiteral("Result"), QStringLiteral("SessionID"), QString());
                // Only a value of "1", spaces ignored, starts the password change below.
                changePassword = result.ReadString(QStringLiteral("Result"), QStringLiteral("LoginChangePW"), QString()).trimmed() == u'1';
                LoginResult = Request;
                break;
            }
            if (Prompts.ShowError)
                Prompts.ShowError(ErrorMsg);
        }
        while (changePassword) {
            // Password is restored to the old one before sending because SendLogin sends it as
            // PassWord; the new one travels as NewPassWord and becomes Password only on success.
            // For example, with old "a", a typed "b" and a refusal, Password stays "a" and the
            // dialog asks again.
            const QString oldPassword = Password;
            if (!Prompts.AskNewPassword || !Prompts.AskNewPassword(*this)) {
                EndSession();
                return false;
            }
            const QString newPassword = Password;
            Password = oldPassword;
            const bool changed = SendLogin(QStringLiteral("loginnewpw"), newPassword);
            Password = changed ? newPassword : oldPassword;
            if (changed) {
                TMemIniFile result;
                result.SetStrings(Request);
                // The change answer replaces the session; when it names none, SessionId becomes
                // empty and LoadRecord keeps the record locally.
                SessionId = result.ReadString(QStringLiteral("Result"), QStringLiteral("SessionID"), QString());
                LoginResult = Request;
                break;
            }
            if (Prompts.ShowError)
                Prompts.ShowError(ErrorMsg);
        }
        ApplyLoginDefaults(LoginResult);
    }
    // A server login leaves its answer in LoginResult, so the start file's defaults apply only to
    // a record without a server.
    if (!kiv::StartFileName.isEmpty() && LoginResult.isEmpty())
        ApplyStartDefaults();
    LoadRecord();
    LoginTime = Now();
    ++LoginCount;
    // FToldKeptLocally makes this notice appear once, however many times the learner logs in.
    if (UsesServer() && FHome == THome::Local)
        Notify(FToldKeptLocally, NoSessionNotice());
    return true;
}

void TKivRosAdminUserData::ApplyStartDefaults()
{
    // The defaults file sits beside the start file under the extension ".tpp".
    const QString tpp = localFile(kiv::ChangeExt(kiv::StartFileName, QStringLiteral(".tpp")));
    if (!tpp.isEmpty())
        ApplyLoginDefaults(readLines(tpp));
}

void TKivRosAdminUserData::ApplyLoginDefaults(const QStringList &Lines)
{
    qsizetype i = 0;
    // Finds the first [Defaults] line, case and surrounding spaces ignored; without one, i passes
    // the end and nothing is applied.
    while (i < Lines.size() && Lines.at(i).trimmed().compare(QLatin1String("[Defaults]"), Qt::CaseInsensitive) != 0)
        ++i;
    for (++i; i < Lines.size(); ++i) {
        const QString &line = Lines.at(i);
        // A header counts only when '[' is the first character of the line, and it ends the
        // section.
        if (line.startsWith(u'['))
            break;
        const qsizetype equals = line.indexOf(u'=');
        // Lines without '=' or with an empty key are skipped; the key is trimmed, the value is
        // not.
        if (equals <= 0 || line.left(equals).trimmed().isEmpty())
            continue;
        const QString value = line.mid(equals + 1);
        // An empty value is passed as a single space: "Farbe=" gives ("Farbe", " "), and " Name =
        // x" gives ("Name", " x").
        if (SetProjectDefault)
            SetProjectDefault(line.left(equals).trimmed(), value.isEmpty() ? QStringLiteral(" ") : value);
    }
}

QList<TKivStructureEntry> TKivRosAdminUserData::ServerStructure() const
{
    TMemIniFile result;
    result.SetStrings(LoginResult);
    const QString section = QStringLiteral("Structure");
    // Each item takes at least one line, so the lines bound what a count can ask for.
    const int count = std::min<qsizetype>(result.ReadInteger(section, QStringLiteral("ItemCount"), 0),
                                          result.ReadSectionValues(section).size());
    QList<TKivStructureEntry> entries;
    // Entry n comes from ItemIdxn and ItemIDn; a missing key gives an empty index or ID 0.
    for (int n = 1; n <= count; ++n)
        entries.append({result.ReadString(section, QStringLiteral("ItemIdx%1").arg(n), QString()),
                        result.ReadInteger(section, QStringLiteral("ItemID%1").arg(n), 0)});
    return entries;
}

QStringList TKivRosAdminUserData::LocalRecordLines() const
{
    // The status lines come first, then the interactions, read as one record.
    return readLines(StatusFileName()) + readLines(InteractionsFileName());
}

void TKivRosAdminUserData::LoadRecord()
{
    // Everything is cleared first, so a load that returns early leaves an empty record with FHome
    // None, which nothing saves.
    Store().Clear();
    Store().Rename(QString(), false);
    ClearItems();
    FHasLastPage = false;
    FHome = THome::None;
    // A server record needs the login's answer; a local one is read for the pages of the tree.
    if (UsesServer() && LoginResult.isEmpty())
        return;
    if (!DataFolder.isEmpty() && !ProjectName.isEmpty()) {
        // Half-finished saves are completed or thrown away before any file is read or the store is
        // attached to its file.
        RecoverLocalFiles();
        Store().Rename(StoreFileName(), true);
    }
    if (UsesServer() && !SessionId.isEmpty()) {
        LoadServerRecord();
        return;
    }
    // No course server, or one that opened no session: the record lives in the local files.
    FHome = THome::Local;
    const QStringList lines = LocalRecordLines();
    // The login's structure comes first; LocalStructure is asked only when that gives no entries.
    QList<TKivStructureEntry> structure = UsesServer() ? ServerStructure() : QList<TKivStructureEntry>();
    if (structure.isEmpty() && LocalStructure)
        structure = LocalStructure();
    ReadRecord(lines, structure);
    TMemIniFile ini;
    ini.SetStrings(lines);
    bool isNumber = false;
    // Only a whole number counts: "12" gives page 12, while "abc" or a missing key leaves
    // FHasLastPage false.
    FLastPageID = ini.ReadString(QStringLiteral("Options"), lastPageKey, QString()).toInt(&isNumber);
    FHasLastPage = isNumber;
}

void TKivRosAdminUserData::LoadServerRecord()
{
    // Tries to deliver a record left by an earlier session before reading anything.
    SendUnsent();
    QStringList lines;
    bool read = false;
    // A remaining unsent file means that send failed, so this computer's copy is newer than the
    // server's.
    if (QFileInfo(UnsentFileName()).isFile()) {
        // The server still has an older record than this computer, which read it earlier.
        lines = readLines(UnsentFileName());
        read = true;
    } else {
        BeginCommand(QStringLiteral("ReadUserRecord"));
        read = SendCommand();
        if (read)
            lines = Request;
    }
    if (!read) {
        // Without the server's record this session goes on from what earlier such sessions did,
        // and keeps it all as changes until a read succeeds.
        ReadRecord(readLines(ChangesFileName()), ServerStructure());
        FHome = THome::Changes;
        // Shown at every load that cannot read the server, not once through Notify.
        if (Prompts.ShowNotice)
            Prompts.ShowNotice(UnreadRecordNotice(ErrorMsg));
        return;
    }
    ReadRecord(lines, ServerStructure());
    FHome = THome::Server;
    // Runs only after a successful read, so changes are merged into the server's record and never
    // into an empty one.
    MergePendingChanges();
}

void TKivRosAdminUserData::MergePendingChanges()
{
    const QString changesFile = ChangesFileName();
    if (!QFileInfo(changesFile).isFile())
        return;
    TKivUserData changes;
    // The changes are read into a separate record and merged, so the server's values and the local
    // ones both take part.
    changes.ReadRecord(readLines(changesFile), ServerStructure());
    MergeChanges(changes);
    // The merged record is kept here before the changes go, then offered to the server.
    QString reason;
    // The merged record is written before the changes file is removed, so one of the two files
    // always holds the changes; a failed write keeps the changes file for the next load.
    if (!WriteRecordCopy(UnsentFileName(), reason)) {
        ReportSaveFailure(reason);
        return;
    }
    QFile::remove(changesFile);
    BeginCommand(QStringLiteral("WriteUserRecord"));
    // Record text, a blank line, then the interactions: the same layout as WriteRecordCopy writes,
    // which SendUnsent sends line for line.
    Request << RecordText() << QString() << InteractionsText();
    // A failed send leaves the unsent file for SendUnsent at the next login.
    if (SendCommand())
        QFile::remove(UnsentFileName());
}

void TKivRosAdminUserData::RecoverLocalFiles() const
{
    // The three local files share one journal; the unsent and changes files have none, so only
    // their stray ".new" and temporary files are removed.
    RecoverFilesTogether(JournalFileName(), {StatusFileName(), InteractionsFileName(), StoreFileName()});
    RecoverFilesTogether(QString(), {UnsentFileName(), ChangesFileName()});
}

void TKivRosAdminUserData::SendUnsent()
{
    // The file is sent as it lies and removed only when the server accepts it.
    const QString unsent = UnsentFileName();
    if (!QFileInfo(unsent).isFile())
        return;
    BeginCommand(QStringLiteral("WriteUserRecord"));
    Request << readLines(unsent);
    if (SendCommand())
        QFile::remove(unsent);
}

void TKivRosAdminUserData::PageShownNow(TKivPage *Page)
{
    // A null page is ignored; the ID is kept so the next save records where the learner is.
    if (!Page)
        return;
    FCurrentPageID = Page->ID();
    FHasCurrentPage = true;
}

QStringList TKivRosAdminUserData::RecordWithLastPage() const
{
    QStringList lines = RecordText();
    // Where the learner was, for the offer to go on there next time; readers of the record
    // that do not know the key pass over it.
    if (FHasCurrentPage || FHasLastPage)
        lines.insert(3, lastPageKey + u'=' + QString::number(FHasCurrentPage ? FCurrentPageID : FLastPageID));
    return lines;
}

bool TKivRosAdminUserData::EnsureDataFolder(QString &Reason) const
{
    // Every learner file name is built from both, so either being empty means nowhere to write.
    if (DataFolder.isEmpty() || ProjectName.isEmpty()) {
        Reason = QStringLiteral("kein Ordner für Lernerdaten");
        return false;
    }
    // mkpath also succeeds when the folder already exists.
    if (QDir().mkpath(kiv::ToLocalSeparators(DataFolder)))
        return true;
    Reason = QStringLiteral("Ordner \"%1\" kann nicht angelegt werden").arg(DataFolder);
    return false;
}

QByteArray TKivRosAdminUserData::StoreBytes() const
{
    QByteArray bytes;
    for (const QString &line : Store().GetStrings())
        bytes += kiv::EncodeAnsi(line) + "\r\n";
    return bytes;
}

bool TKivRosAdminUserData::WriteLocalRecord(QString &Reason) const
{
    if (!EnsureDataFolder(Reason))
        return false;
    // The status file carries the last page; the copies below for the server go without it.
    QList<TKivFileContent> files{{StatusFileName(), kiv::EncodeAnsi(JoinTextLines(RecordWithLastPage()))},
                                 {InteractionsFileName(), kiv::EncodeAnsi(JoinTextLines(InteractionsText()))}};
    // The store joins the save only when it has been attached to a file.
    if (!Store().FileName().isEmpty())
        files.append({StoreFileName(), StoreBytes()});
    return SaveFilesTogether(JournalFileName(), files, &Reason);
}

bool TKivRosAdminUserData::WriteRecordCopy(const QString &FileName, QString &Reason) const
{
    if (!EnsureDataFolder(Reason))
        return false;
    // Record, a blank line, then the interactions, written as one file.
    const QString text = JoinTextLines(RecordText() + QStringList{QString()} + InteractionsText());
    return kiv::SaveFileBytes(kiv::ToLocalSeparators(FileName), kiv::EncodeAnsi(text), &Reason);
}

bool TKivRosAdminUserData::WriteStore(QString &Reason) const
{
    const QString name = Store().FileName();
    // A store without a file name has nothing to write and counts as saved.
    if (name.isEmpty())
        return true;
    if (!EnsureDataFolder(Reason))
        return false;
    return kiv::SaveFileBytes(kiv::ToLocalSeparators(name), StoreBytes(), &Reason);
}

void TKivRosAdminUserData::Notify(bool &Told, const QString &Message)
{
    // Without ShowNotice the flag stays unset, so a later prompt would still show the message.
    if (Told || !Prompts.ShowNotice)
        return;
    Told = true;
    Prompts.ShowNotice(Message);
}

void TKivRosAdminUserData::ReportSaveFailure(const QString &Reason)
{
    Notify(FToldSaveFailure, SaveFailedNotice(Reason));
}

bool TKivRosAdminUserData::SaveWhereItLives()
{
    QString reason;
    bool ok = true;
    // None means no record was read, so nothing is written and the call succeeds.
    switch (FHome) {
    case THome::None:
        return true;
    case THome::Local:
        // The learner store travels with the record files, as one save.
        ok = WriteLocalRecord(reason);
        break;
    case THome::Server:
        // The copy and the store are two separate saves; && skips the store after a failed copy,
        // leaving the copy's reason.
        ok = WriteRecordCopy(UnsentFileName(), reason) && WriteStore(reason);
        break;
    case THome::Changes:
        // Until a server read succeeds, the whole record is kept as the changes file, which the
        // next successful load merges.
        ok = WriteRecordCopy(ChangesFileName(), reason) && WriteStore(reason);
        break;
    }
    if (!ok)
        ReportSaveFailure(reason);
    return ok;
}

void TKivRosAdminUserData::SaveProgress()
{
    // Nothing is saved before a login or after EndSession.
    if (LoggedIn)
        SaveWhereItLives();
}

void TKivRosAdminUserData::Finish()
{
    if (!LoggedIn)
        return;
    // Kept on this computer first: whatever happens to the exchange, nothing is lost.
    SaveWhereItLives();
    // The full record goes to the server after the local copy; success removes the unsent file,
    // and failure leaves it for the next login, with the notice shown once.
    if (FHome == THome::Server) {
        BeginCommand(QStringLiteral("WriteUserRecord"));
        Request << RecordText() << QString() << InteractionsText();
        if (SendCommand()) {
            QFile::remove(UnsentFileName());
        } else if (!FToldUnsent) {
            FToldUnsent = true;
            if (Prompts.ShowNotice)
                Prompts.ShowNotice(UnsentRecordNotice(ErrorMsg));
        }
    }
    // A server that did not answer the last command is not waited for again.
    if ((FHome == THome::Server || FHome == THome::Changes) && !FServerSilent) {
        BeginCommand(QStringLiteral("logout"));
        SendCommand();
    }
}

QString TKivRosAdminUserData::StatusFileName() const
{
    // Status, interactions, store and journal files depend only on folder and project, so all
    // learners using one folder share them.
    return kiv::WithSeparator(DataFolder) + kiv::ChangeExt(ProjectName, QStringLiteral(".sta"));
}

QString TKivRosAdminUserData::InteractionsFileName() const
{
    return kiv::WithSeparator(DataFolder) + kiv::ChangeExt(ProjectName, QStringLiteral(".int"));
}

QString TKivRosAdminUserData::StoreFileName() const
{
    return kiv::WithSeparator(DataFolder) + kiv::ChangeExt(ProjectName, QStringLiteral(".dat"));
}

QString TKivRosAdminUserData::LearnerFileName(const QString &Extension) const
{
    // User names may hold anything; the file name holds only a digest of course and user.
    const QByteArray key = (CourseIDName + u'\n' + UserName).toUtf8();
    // The first 16 hex digits of the SHA-256 of course and user, so unsent and changes files of
    // different learners never collide.
    const QString digest = QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().left(16));
    // The digest joins the name before the extension: "Kurs-<digest>.unsent".
    return kiv::WithSeparator(DataFolder) + kiv::ChangeExt(ProjectName, QStringLiteral("-") + digest + Extension);
}

QString TKivRosAdminUserData::UnsentFileName() const
{
    return LearnerFileName(QStringLiteral(".unsent"));
}

QString TKivRosAdminUserData::ChangesFileName() const
{
    return LearnerFileName(QStringLiteral(".changes"));
}

QString TKivRosAdminUserData::JournalFileName() const
{
    return kiv::WithSeparator(DataFolder) + kiv::ChangeExt(ProjectName, QStringLiteral(".journal"));
}

void LearnerPageVisit(TKivPage *Page, bool Entered)
{
    TKivRosAdminUserData *record = LearnerRecord();
    // Events before a record exists or without a page are ignored.
    if (!record || !Page)
        return;
    if (Entered) {
        // Both calls are needed: PageShown keeps the item data, PageShownNow the page for the
        // last-page offer.
        record->PageShown(Page);
        record->PageShownNow(Page);
    } else {
        record->PageHidden(Page);
    }
}

void LearnerPageLeft()
{
    if (TKivRosAdminUserData *record = LearnerRecord())
        record->SaveProgress();
}

QStringList LearnerRecordSummary()
{
    const TKivRosAdminUserData *record = LearnerRecord();
    if (!record || !record->LoggedIn)
        return {QStringLiteral("Es wird noch kein Lernstand geführt.")};
    // State is clamped before indexing, so 7 shows "fertig" and -1 shows "unbearbeitet".
    static const char *const stateNames[] = {"unbearbeitet", "bearbeitet", "teilw. fertig", "fertig"};
    QStringList lines{QStringLiteral("Anmeldungen: %1, Lernzeit insgesamt: %2 Min.").arg(record->LoginCount).arg(record->TotalMinutes())};
    for (const auto &item : record->Items()) {
        if (item->ItemIdx.isEmpty())
            continue;
        const QString name = item->Caption.isEmpty() ? QStringLiteral("Abschnitt ") + item->ItemIdx : item->Caption;
        // Negative points mean the item gives none; otherwise the item's percentage is shown.
        const QString points = item->Points < 0 ? QStringLiteral("keine Punkte") : QStringLiteral("%1 % der Punkte").arg(item->Percent());
        lines << QStringLiteral("%1: %2, %3, %4 Min.")
                     .arg(name, QString::fromUtf8(stateNames[std::clamp(item->State, 0, 3)]), points)
                     .arg(item->Time);
    }
    return lines;
}

QStringList DescribeLearnerRecord()
{
    QStringList lines;
    const TKivRosAdminUserData *record = LearnerRecord();
    // Until the learner logged in there is no record being kept.
    if (!record || !record->LoggedIn)
        return lines;
    // Web wins over Lan; a record without either is described as local.
    const QString where = record->UseWeb ? QStringLiteral("web") : record->UseLan ? QStringLiteral("lan") : QStringLiteral("local");
    lines << QStringLiteral("learner: %1 %2 logins %3")
                 .arg(where, record->UserName.isEmpty() ? QStringLiteral("-") : record->UserName)
                 .arg(record->LoginCount);
    // The items the record keeps: those with an index string.
    for (const auto &item : record->Items()) {
        if (item->ItemIdx.isEmpty())
            continue;
        lines << QStringLiteral("item %1: state %2 points %3/%4 minutes %5 interactions %6")
                     .arg(item->ItemIdx)
                     .arg(item->State)
                     .arg(item->Points)
                     .arg(item->PointsMax)
                     .arg(item->Time)
                     .arg(item->Interactions.size());
    }
    return lines;
}
