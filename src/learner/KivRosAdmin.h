#pragma once
// The learner record of the running program: where it is kept (local files, or a course server
// reached through a communication program or over HTTP), the login, reading the record at the
// start and saving it.
//
// Course settings: the start file with the extension ".tom", an INI file:
//
//   [Options]                 [Lan] (local projects) or [Web] (projects from a web server)
//   CourseIDName=K1           ComPath=http://server/kurs.cgi    ; relative to the start file
//   TimeOut=30                UserLogin=-1
//                             UserAutoReg=1                     ; new users may register
//
// With both a course and a path the record lives on the server, else in local files in the
// learner-data folder ("<project>.sta", ".int", and ".dat" for the learner store).
//
// Nothing the learner did is lost: local files are replaced together, the record is saved each
// time a page is left, and a record the course server could not take is kept in a local file
// and sent again after the next login. A record that was not read from the server never
// replaces the server's copy: what such a session did is kept on this computer as changes and
// merged into the record the next successful read brings. Passwords are never written
// anywhere but to the server.
#include "learner/KivUserData.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class TKivCourseTransport;
class TKivRosAdminUserData;

// What the record asks of the learner. By default the login dialog and message boxes; tests
// and batch runs answer in their own way.
struct TKivLoginPrompts
{
    // Asks for user name, password and the new-user box; false = cancelled.
    std::function<bool(TKivRosAdminUserData &Record)> AskLogin;
    // Asks for a new password (it becomes Record.Password); false = cancelled.
    std::function<bool(TKivRosAdminUserData &Record)> AskNewPassword;
    // Shows a server's refusal (an error box with OK).
    std::function<void(const QString &Message)> ShowError;
    // Tells the learner something once (the record could not reach the server, could not be
    // saved, or is kept on this computer).
    std::function<void(const QString &Message)> ShowNotice;
    // Offers to go on at the last page shown; true = yes.
    std::function<bool(const QString &Question)> AskResume;
};

class TKivRosAdminUserData : public TKivUserData
{
public:
    TKivRosAdminUserData();
    ~TKivRosAdminUserData() override;

    QString CourseIDName;
    QString ComPath;
    int UserLogin = -1;      // read and kept
    bool UserAutoReg = false;
    bool NewUser = false;
    bool UseLan = false;
    bool UseWeb = false;
    bool LoggedIn = false;   // the record is saved
    QStringList Request;     // the request being built, then the response lines
    QStringList LoginResult;
    int ErrorNo = 0;
    QString ErrorMsg;

    // Where the local files go and what they are named after (the learner-data folder and
    // the project file); taken from the start state when the record is made.
    QString DataFolder;
    QString ProjectName;

    // Reads the course settings; relative paths are taken from the start file's folder.
    void ReadSettings(const QString &SettingsFile, const QString &StartFile, bool UrlMode);
    bool UsesServer() const { return UseLan || UseWeb; }
    // The transport of a server record; tests give their own limits.
    void SetTimeLimitMs(int Value) { FTimeLimitMs = Value; }
    void SetMaxAnswerBytes(qsizetype Value) { FMaxAnswerBytes = Value; }

    // Sends Request; Request becomes the response lines, ErrorNo and ErrorMsg tell the result.
    bool SendCommand();

    // Logs the learner in (with a server), reads the record; false when the learner cancelled.
    bool Login();
    // The project's defaults given by the login result's section "Defaults".
    void ApplyLoginDefaults(const QStringList &Lines);
    void LoadRecord();
    // The tracked pages the login result names (section "Structure").
    QList<TKivStructureEntry> ServerStructure() const;
    // Saves the record where it lives, the learner store, and says goodbye to the server.
    void Finish();
    // Saves what there is so far without a word to the server (a page was left).
    void SaveProgress();

    // The page last shown in an earlier session, when the record knows one.
    int LastPageID() const { return FLastPageID; }
    bool HasLastPage() const { return FHasLastPage; }
    void PageShownNow(TKivPage *Page);

    // The local files.
    QString StatusFileName() const;       // ".sta"
    QString InteractionsFileName() const; // ".int"
    QString StoreFileName() const;        // ".dat"
    // A record the server has not taken yet, per course and learner.
    QString UnsentFileName() const;
    // What sessions without the server's record did, per course and learner, waiting to be
    // merged into the record the next successful read brings.
    QString ChangesFileName() const;
    // Where this session's saves go.
    enum class THome {
        None,    // nowhere: no login, or it was cancelled
        Local,   // the local files (no course server, or one that gave no session)
        Server,  // the server, with a local copy until it took the record
        Changes, // the changes file: the server's record could not be read
    };
    THome Home() const { return FHome; }

    // The project's defaults, set by the login (installed by the player).
    std::function<void(const QString &Name, const QString &Value)> SetProjectDefault;
    // The tracked pages of a local record (installed by the player: the pages of the tree).
    std::function<QList<TKivStructureEntry>()> LocalStructure;
    TKivLoginPrompts Prompts;

private:
    void BeginCommand(const QString &Command);
    bool SendLogin(const QString &Command, const QString &NewPassword = QString());
    void EndSession();
    QStringList LocalRecordLines() const;
    bool EnsureDataFolder(QString &Reason) const;
    void RecoverLocalFiles() const;
    QString LearnerFileName(const QString &Extension) const;
    QString JournalFileName() const;
    QByteArray StoreBytes() const;
    void LoadServerRecord();
    void MergePendingChanges();
    bool WriteLocalRecord(QString &Reason) const;
    bool WriteRecordCopy(const QString &FileName, QString &Reason) const;
    bool WriteStore(QString &Reason) const;
    bool SaveWhereItLives();
    void ReportSaveFailure(const QString &Reason);
    void Notify(bool &Told, const QString &Message);
    void SendUnsent();
    void ApplyStartDefaults();
    QStringList RecordWithLastPage() const;

    std::unique_ptr<TKivCourseTransport> FTransport;
    int FTimeLimitMs = 0;
    qsizetype FMaxAnswerBytes = 0;
    THome FHome = THome::None;
    // The last exchange used up the whole time limit without an answer: a goodbye would only
    // wait it out once more.
    bool FServerSilent = false;
    bool FToldSaveFailure = false;
    bool FToldKeptLocally = false;
    int FLastPageID = 0;
    bool FHasLastPage = false;
    int FCurrentPageID = 0;
    bool FHasCurrentPage = false;
    bool FToldUnsent = false;
};

// The record of the running program; null before the project is known.
TKivRosAdminUserData *LearnerRecord();
// Replaces the record by a new one that reads the course settings next to the start file.
TKivRosAdminUserData *CreateLearnerRecord();
void FreeLearnerRecord();

// Texts the learner sees.
QString UnsentRecordNotice(const QString &Reason);
QString UnreadRecordNotice(const QString &Reason);
QString NoSessionNotice();
QString SaveFailedNotice(const QString &Reason);
QString ResumeQuestion();

// What a page's visit does to the record of the running program (the pages' visit hook):
// entering marks it visited and starts its clock, leaving adds the minutes and raises the
// states of the page and the pages above it.
void LearnerPageVisit(TKivPage *Page, bool Entered);
// Saves what there is once a page was left and its exercises stored their results.
void LearnerPageLeft();
// The record of the running program as the learner reads it: one line for the sessions, then
// one per tracked page with its state, share of the points and minutes.
QStringList LearnerRecordSummary();
// The record as lines for the learner-state dump of batch runs (no password); empty until the learner logged in.
QStringList DescribeLearnerRecord();
