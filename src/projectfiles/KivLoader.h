#pragma once
// Turning the names a project stores into local files that can be read directly: from the
// local disk, from the payload appended to the player's executable, from a web server or
// through the host program of the plug-in mode. Compressed ("TUCL") files are unpacked into
// the loader's private temporary folder on the way.
#include "ExePayload.h"
#include "platform/HttpClient.h"
#include "vcl/SysUtils.h"

#include <QByteArray>
#include <QFile>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <memory>
#include <stdexcept>

class QIODevice;
class QTemporaryDir;
class THostLink;

// A loading error; its message is the German text the user sees.
class EKivLoadError : public Exception
{
public:
    explicit EKivLoadError(const QString &message) : Exception(message) {}
};

// Message numbers of the plug-in host's file requests; the text is "remote;local".
inline constexpr quint32 KivHostFetchFile = 1424; // copy the remote file to the local name
inline constexpr quint32 KivHostPostUrl = 1428;   // post the local file's content, answer into it

class TKivFileLoader;

// Decompresses the blocks that follow the "TUCL" magic in `in` (positioned after it) into
// `out`, in one work buffer of blockSize + blockSize / 8 + 256 bytes. True when the input
// ended cleanly after a block. `uclResult`, when given, receives libucl's code of a block that
// failed (0 otherwise).
bool DecompressBlocks(QIODevice &in, QIODevice &out, int blockSize = 4096, int *uclResult = nullptr);

// When the stream holds a "TUCL" file, replaces it by a memory stream of its plain content
// (raises "Stream konnte nicht dekomprimiert werden!" when that fails). Leaves it at position 0.
void DecompressIfPacked(std::unique_ptr<QIODevice> &stream);

// The plain content of `stream`: decompressed when it is a "TUCL" file, else as it is. False
// when decompression fails.
bool UnpackedContent(QIODevice &stream, QByteArray &content);

// A readable local file for `stream`, which was fetched under `name`: the name itself when the
// content is plain and `force` is off; otherwise the plain content saved as TempNameFor(name).
QString UnpackToTemp(TKivFileLoader &loader, QIODevice &stream, const QString &name, bool force);

// The loader's private temporary folder (mode 0700, "/" at the end), made on first use.
QString TempFolderOf(TKivFileLoader &loader);

// The temporary folder plus the file part of `name` ("tmp.tmp" when it has none). Names that
// differ only in letter case share one file, as they do on Windows.
QString TempNameFor(TKivFileLoader &loader, const QString &name);

// GET of a URL, after "///" became "//" and "\" became "/". True when the whole body came.
bool HttpGet(const QString &url, QByteArray &body);
// POST of `data` to an http or https URL; true when the whole answer came.
bool HttpPost(const QString &url, const QByteArray &data, QByteArray &answer, const THttpPostLimits &limits = {},
              QString *failure = nullptr);

// Local files: a name is found as written, with "\" separators, in another letter case, or by
// its file part in the base folder.
class TKivFileLoader
{
public:
    explicit TKivFileLoader(const QString &baseFolder);
    virtual ~TKivFileLoader();
    TKivFileLoader(const TKivFileLoader &) = delete;
    TKivFileLoader &operator=(const TKivFileLoader &) = delete;

    // The local name of the file, fetched and unpacked as needed; a local file that cannot be
    // found comes back as the name unchanged.
    virtual QString Fetch(const QString &name);
    // Like Fetch, but with useCache a name fetched before is not fetched again.
    virtual QString Resolve(const QString &name, bool useCache = true);
    // The answer of the URL to the posted data. Texts travel as Windows-1252. Throws
    // EKivLoadError with the reason when no answer came within the limits.
    virtual QString PostUrl(const QString &url, const QString &data, const THttpPostLimits &limits = {});

    void SetBaseFolder(const QString &folder);
    QString BaseFolder() const { return FBaseFolder; }

    // The cache of names already unpacked or fetched (compared without regard to case).
    void RememberFetched(const QString &name);
    bool WasFetched(const QString &name) const;

private:
    friend QString TempFolderOf(TKivFileLoader &loader);
    friend QString TempNameFor(TKivFileLoader &loader, const QString &name);

    QString FBaseFolder;
    std::unique_ptr<QTemporaryDir> FTempDir;
    QString FTempFolder;
    QSet<QString> FFetched;            // case-folded names
    QHash<QString, QString> FTempNames; // case-folded file part -> file name in the folder
};

// The project appended to an executable. Files in the override folder next to the executable
// win over payload entries of the same name.
class TKivExeLoader : public TKivFileLoader
{
public:
    // Reads the payload directory of `exePath`, or of this program's own file when empty.
    // An executable without the trailer has an empty directory; a damaged directory raises.
    explicit TKivExeLoader(const QString &exePath = QString());
    ~TKivExeLoader() override;

    QString Fetch(const QString &name) override;

    QString ExePath() const { return FExe.fileName(); }
    bool HasTrailer() const { return FHasTrailer; }
    const TKivExeTrailer &Trailer() const { return FTrailer; }
    const QList<TKivPayloadEntry> &Entries() const { return FEntries; }
    // The stored bytes of the entry whose name is the file part of `name` (any case).
    bool ReadEntry(const QString &name, QByteArray &data);

    // "Tutorial.exe" -> "Tutorial/" beside it; a name without extension, usual here, gets
    // ".files" ("Tutorial" -> "Tutorial.files/"), since the folder cannot share its name.
    static QString OverrideFolderFor(const QString &exePath);

private:
    int IndexOf(const QString &name) const;

    QFile FExe;
    bool FHasTrailer = false;
    TKivExeTrailer FTrailer;
    QList<TKivPayloadEntry> FEntries;
    QHash<QString, int> FIndex; // case-folded file part -> entry (the first of equal names)
};

// Files from a web server below the base URL; every download lands in the temporary folder.
class TKivHttpLoader : public TKivFileLoader
{
public:
    explicit TKivHttpLoader(const QString &baseUrl);
    ~TKivHttpLoader() override;

    QString Fetch(const QString &name) override;
};

// Files and posts through the host program of the plug-in mode (messages 1424 and 1428).
class TKivPlugInLoader : public TKivFileLoader
{
public:
    // `host` is not owned; it outlives the loader.
    TKivPlugInLoader(const QString &baseFolder, THostLink *host);

    QString Fetch(const QString &name) override;
    QString PostUrl(const QString &url, const QString &data, const THttpPostLimits &limits = {}) override;

private:
    QString RemoteName(const QString &name) const;

    THostLink *FHost;
};
