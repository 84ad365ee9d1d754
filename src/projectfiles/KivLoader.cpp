/*
 * Resolves the file names a project stores into local paths that can be opened directly.
 * TKivFileLoader searches the disk; TKivExeLoader serves payload entries unless an override folder
 * holds the file; TKivHttpLoader downloads through HttpGet; TKivPlugInLoader has the host program
 * copy or post through THostLink messages. The disk, payload and web loaders pass content through
 * UnpackToTemp, which decompresses "TUCL" data with DecompressBlocks and saves it under
 * TempNameFor in a private folder that TempFolderOf creates on first use. RememberFetched records
 * each such name, so Resolve returns its temporary file without fetching again.
 */
#include "KivLoader.h"

#include "UclBlocks.h"
#include "platform/FileNames.h"
#include "platform/HostLink.h"
#include "platform/HttpClient.h"
#include "common/TTools.h"
#include "vcl/SafeSave.h"
#include "vcl/Windows1252.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QCursor>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QtEndian>

#include <ucl/ucl.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Shows a waiting cursor for the lifetime of the guard (only where there is a GUI).
class TCursorGuard
{
public:
    // Only a QGuiApplication has an override cursor; in a console run or without an application
    // object the guard does nothing, and FActive remembers this so the destructor restores only
    // what the constructor set.
    explicit TCursorGuard(Qt::CursorShape shape)
        : FActive(qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr)
    {
        if (FActive)
            QGuiApplication::setOverrideCursor(QCursor(shape));
    }
    ~TCursorGuard()
    {
        if (FActive)
            QGuiApplication::restoreOverrideCursor();
    }
    TCursorGuard(const TCursorGuard &) = delete;
    TCursorGuard &operator=(const TCursorGuard &) = delete;

private:
    bool FActive;
};

using kiv::FilePart;

// A file in the folder is always whole. These are throw-away copies: no wait for the disk.
bool ReplaceFile(const QString &fileName, const QByteArray &content)
{
    return kiv::SaveFileBytes(fileName, content, nullptr, kiv::TSaveSync::NoWait);
}

QString DownloadFailed(const QString &remote)
{
    return QStringLiteral("Download von \"%1\" nicht erfolgreich!").arg(remote);
}

QString PostFailed(const QString &url)
{
    return QStringLiteral("URL \"%1\" konnte nicht ausgeführt werden!").arg(url);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Compressed files

bool DecompressBlocks(QIODevice &in, QIODevice &out, int blockSize, int *uclResult)
{
    if (uclResult)
        *uclResult = UCL_E_OK;
    if (!kiv::EnsureUclInitialised() || blockSize <= 0 || blockSize > (1 << 24))
        return false;

    // Blocks are small (4 KB plain); a read and a write through QIODevice per block would cost
    // a fifth of the time. So the input comes in large pieces, each block is decompressed
    // straight from there into a large output piece, and that is written when nearly full.
    // Both buffers have fixed sizes: no length from the file decides an allocation.
    const int maxPlain = kiv::UclWorkBufferSize(blockSize);
    constexpr qsizetype Piece = 256 * 1024;
    // The input buffer holds at least one whole block with its 4-byte length, so a block never has
    // to straddle a refill.
    const qsizetype inSize = std::max<qsizetype>(Piece, 4 + qsizetype(maxPlain));
    std::vector<unsigned char> input(static_cast<size_t>(inSize));
    // The output keeps maxPlain bytes of room past Piece: it is flushed once outFill reaches
    // Piece, so before each block outFill is below 262144 and even the largest block still fits.
    std::vector<unsigned char> output(static_cast<size_t>(Piece + maxPlain));
    qsizetype inStart = 0, inEnd = 0, outFill = 0;
    bool inputEnded = false, inputFailed = false;

    auto flush = [&] {
        const bool ok = out.write(reinterpret_cast<const char *>(output.data()), outFill) == outFill;
        outFill = 0;
        return ok;
    };
    // Makes at least `need` unread bytes available unless the input ends first.
    auto available = [&](qsizetype need) {
        // Once the input has ended no refill is tried; the caller sees how few bytes remain.
        if (inEnd - inStart >= need || inputEnded)
            return inEnd - inStart;
        // Moves the unread rest to the buffer's start so the refill has the whole buffer behind
        // it.
        std::memmove(input.data(), input.data() + inStart, size_t(inEnd - inStart));
        inEnd -= inStart;
        inStart = 0;
        while (inEnd < need) {
            const qint64 got = in.read(reinterpret_cast<char *>(input.data()) + inEnd, inSize - inEnd);
            if (got <= 0) {
                inputEnded = true;
                inputFailed = got < 0;
                break;
            }
            inEnd += got;
        }
        return inEnd - inStart;
    };

    while (true) {
        const qsizetype have = available(4);
        // No bytes left after a whole block is the clean end; the last partial piece is still
        // written, while a read error counts as failure.
        if (have == 0)
            return !inputFailed && flush();
        if (have < 4)
            return false;
        // A negative length would place the block before the buffer's start.
        const qint32 length = qFromLittleEndian<qint32>(input.data() + inStart);
        // The compressed length may not exceed maxPlain, the room the input buffer guarantees
        // beyond the 4 length bytes.
        if (length < 0 || length > maxPlain)
            return false;
        if (available(4 + qsizetype(length)) < 4 + qsizetype(length))
            return false;
        const unsigned char *block = input.data() + inStart + 4;
        inStart += 4 + qsizetype(length);
        // plainLength enters as the free room in the output and comes back as the bytes produced;
        // the safe decompressor fails rather than write beyond it.
        ucl_uint plainLength = ucl_uint(maxPlain);
        const int result = ucl_nrv2e_decompress_safe_8(block, ucl_uint(length), output.data() + outFill, &plainLength, nullptr);
        if (result != UCL_E_OK) {
            if (uclResult)
                *uclResult = result;
            return false;
        }
        outFill += qsizetype(plainLength);
        if (outFill >= Piece && !flush())
            return false;
    }
}

void DecompressIfPacked(std::unique_ptr<QIODevice> &stream)
{
    if (!stream)
        return;
    // The magic is the stream's first four bytes; when it matches, DecompressBlocks goes on from
    // byte 4.
    stream->seek(0);
    if (kiv::IsTucl(stream->read(4))) {
        TCursorGuard waiting(Qt::WaitCursor);
        auto plain = std::make_unique<QBuffer>();
        plain->open(QIODevice::ReadWrite);
        if (!DecompressBlocks(*stream, *plain, kiv::TuclBlockSize))
            throw EKivLoadError(QStringLiteral("Stream konnte nicht dekomprimiert werden!"));
        stream = std::move(plain);
    }
    stream->seek(0);
}

bool UnpackedContent(QIODevice &stream, QByteArray &content)
{
    content.clear();
    stream.seek(0);
    if (kiv::IsTucl(stream.read(4))) {
        // The buffer writes straight into content, cleared above, so the plain bytes are not
        // copied afterwards.
        QBuffer plain(&content);
        plain.open(QIODevice::WriteOnly);
        return DecompressBlocks(stream, plain, kiv::TuclBlockSize);
    }
    stream.seek(0);
    content = stream.readAll();
    return true;
}

QString UnpackToTemp(TKivFileLoader &loader, QIODevice &stream, const QString &name, bool force)
{
    stream.seek(0);
    const bool packed = kiv::IsTucl(stream.read(4));
    // A plain local file is read where it is; loaders whose content lives only in memory pass
    // force so that it always lands on disk.
    if (!force && !packed)
        return name;

    QByteArray content;
    if (!UnpackedContent(stream, content))
        throw EKivLoadError(QStringLiteral("Datei \"%1\" konnte nicht dekomprimiert werden!").arg(name));

    const QString tempName = TempNameFor(loader, name);
    if (!ReplaceFile(tempName, content))
        throw EKivLoadError(QStringLiteral("Datei \"%1\" konnte nicht geschrieben werden!").arg(tempName));
    // Recorded so that Resolve later returns the temporary name for this name without fetching
    // again.
    loader.RememberFetched(name);
    return tempName;
}

QString TempFolderOf(TKivFileLoader &loader)
{
    if (!loader.FTempDir) {
        // Qt reports a temporary folder that does not exist as empty, which would put ours
        // into the root folder; the folder as configured then fails as it should.
        QString systemTemp = QDir::tempPath();
        if (systemTemp.isEmpty())
            systemTemp = QDir::cleanPath(qEnvironmentVariable("TMPDIR", QStringLiteral("/tmp")));
        // QTemporaryDir replaces the X by random characters and removes the folder with its
        // contents when destroyed, that is together with the loader.
        const QString pattern = systemTemp + QStringLiteral("/KivXXXXXX");
        auto folder = std::make_unique<QTemporaryDir>(pattern);
        if (!folder->isValid())
            throw EKivLoadError(
                QStringLiteral("Temporäres Verzeichnis \"%1\" konnte nicht erstellt werden!").arg(pattern + QLatin1Char('/')));
        loader.FTempFolder = folder->path() + QLatin1Char('/');
        loader.FTempDir = std::move(folder);
    }
    return loader.FTempFolder;
}

QString TempNameFor(TKivFileLoader &loader, const QString &name)
{
    QString part = FilePart(name);
    // Names from a payload or a server are never allowed to leave the folder.
    if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String(".."))
        part = QStringLiteral("tmp.tmp");
    const QString folder = TempFolderOf(loader);
    const QString key = part.toCaseFolded();
    // The first spelling seen is kept: after "Logo.PNG", a request for "logo.png" also gives
    // folder + "Logo.PNG", so both share one file.
    const auto known = loader.FTempNames.constFind(key);
    if (known != loader.FTempNames.cend())
        return folder + *known;
    loader.FTempNames.insert(key, part);
    return folder + part;
}

bool HttpGet(const QString &url, QByteArray &body)
{
    QString repaired = url;
    repaired.replace(QLatin1String("///"), QLatin1String("//"));
    repaired.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return THttpClient::Get(repaired, body);
}

bool HttpPost(const QString &url, const QByteArray &data, QByteArray &answer, const THttpPostLimits &limits,
              QString *failure)
{
    return THttpClient::Post(url, data, answer, limits, failure);
}

// ---------------------------------------------------------------------------------------------
// TKivFileLoader

TKivFileLoader::TKivFileLoader(const QString &baseFolder)
{
    SetBaseFolder(baseFolder);
}

TKivFileLoader::~TKivFileLoader() = default; // the temporary folder goes with its contents

void TKivFileLoader::SetBaseFolder(const QString &folder)
{
    FBaseFolder = kiv::WithSeparator(folder);
}

void TKivFileLoader::RememberFetched(const QString &name)
{
    FFetched.insert(name.toCaseFolded());
}

bool TKivFileLoader::WasFetched(const QString &name) const
{
    return FFetched.contains(name.toCaseFolded());
}

QString TKivFileLoader::Fetch(const QString &name)
{
    QString found = kiv::LocateFileIgnoringCase(name);
    if (found.isEmpty())
        found = kiv::LocateFileIgnoringCase(FBaseFolder + FilePart(name));
    if (found.isEmpty())
        return name;
    QFile file(found);
    // A file that exists but cannot be opened is returned by its found path, without the check for
    // packed content.
    if (!file.open(QIODevice::ReadOnly))
        return found;
    const QString local = UnpackToTemp(*this, file, found, false);
    if (local != found)
        RememberFetched(name); // so that Resolve finds it under the name it was asked by
    return local;
}

QString TKivFileLoader::Resolve(const QString &name, bool useCache)
{
    if (!useCache)
        return Fetch(name);
    // A name already pointing into the temporary folder is mapped back through TempNameFor, which
    // keeps the spelling first stored for its file part.
    if (!FTempFolder.isEmpty() && kiv::ToLocalSeparators(name).startsWith(FTempFolder))
        return TempNameFor(*this, name);
    if (WasFetched(name))
        return TempNameFor(*this, name);
    return Fetch(name);
}

QString TKivFileLoader::PostUrl(const QString &url, const QString &data, const THttpPostLimits &limits)
{
    QByteArray answer;
    QString failure;
    bool ok = false;
    {
        // The guard's scope ends before the throw below, so the cursor is restored before the
        // error propagates.
        TCursorGuard busy(Qt::BusyCursor);
        ok = HttpPost(url, kiv::EncodeAnsi(data), answer, limits, &failure);
    }
    if (!ok)
        throw EKivLoadError(failure.isEmpty() ? PostFailed(url) : PostFailed(url) + QStringLiteral(" (") + failure + u')');
    return kiv::DecodeAnsi(answer);
}

// ---------------------------------------------------------------------------------------------
// TKivExeLoader

namespace {

QString OwnExecutable()
{
    const QString path = QCoreApplication::instance() ? QCoreApplication::applicationFilePath() : QString();
    // Without an application object, or when Qt knows no path, the link /proc/self/exe names the
    // running program.
    return path.isEmpty() ? QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget() : path;
}

QString DamagedPayload(const QString &exePath)
{
    return QStringLiteral("Die angehängten Projektdateien in \"%1\" sind beschädigt!").arg(exePath);
}

} // namespace

QString TKivExeLoader::OverrideFolderFor(const QString &exePath)
{
    const QFileInfo info(exePath);
    const QString folder = info.absolutePath() + QLatin1Char('/');
    if (info.suffix().isEmpty())
        return folder + info.fileName() + QStringLiteral(".files/");
    // completeBaseName drops only the last suffix: "/opt/a.b.exe" gives "/opt/a.b/".
    return folder + info.completeBaseName() + QLatin1Char('/');
}

TKivExeLoader::TKivExeLoader(const QString &exePath)
    : TKivFileLoader(QString())
{
    // The base folder is set before the file is opened, so an executable that cannot be read still
    // looks in its override folder and simply has no entries.
    const QString path = exePath.isEmpty() ? OwnExecutable() : exePath;
    SetBaseFolder(OverrideFolderFor(path));
    FExe.setFileName(path);
    if (!FExe.open(QIODevice::ReadOnly))
        return;
    FHasTrailer = kiv::ReadExeTrailer(FExe, FTrailer);
    if (!FHasTrailer)
        return;
    // The offset comes from the file itself and ReadPayloadDirectory checks it; entries read
    // before a failure are never used, since the constructor throws.
    if (!kiv::ReadPayloadDirectory(FExe, FTrailer.DirectoryOffset, FEntries))
        throw EKivLoadError(DamagedPayload(path));
    // Stored names should have no folder; one that has is known by its file part only.
    // Backwards, so that the first of equal names wins.
    for (int i = FEntries.size() - 1; i >= 0; --i)
        FIndex.insert(FilePart(FEntries.at(i).Name).toCaseFolded(), i);
}

TKivExeLoader::~TKivExeLoader() = default;

int TKivExeLoader::IndexOf(const QString &name) const
{
    return FIndex.value(FilePart(name).toCaseFolded(), -1);
}

bool TKivExeLoader::ReadEntry(const QString &name, QByteArray &data)
{
    const int index = IndexOf(name);
    if (index < 0)
        return false;
    // A listed entry whose data fails the length check raises, while an unknown name only returns
    // false.
    if (!kiv::ReadPayloadData(FExe, FEntries.at(index), data))
        throw EKivLoadError(DamagedPayload(FExe.fileName()));
    return true;
}

QString TKivExeLoader::Fetch(const QString &name)
{
    const QString key = FilePart(name);
    const QString overriding = BaseFolder() + key;
    // A file in the override folder, in any letter case, wins over the payload, and a name the
    // payload lacks is looked up there too, so a missing file comes back as its override path.
    if (IndexOf(key) < 0 || !kiv::LocateFileIgnoringCase(overriding).isEmpty())
        return TKivFileLoader::Fetch(overriding);
    QByteArray data;
    ReadEntry(key, data);
    QBuffer stream(&data);
    stream.open(QIODevice::ReadOnly);
    // Forced, so even plain content is written out; it is remembered under the requested name, not
    // only the file part.
    return UnpackToTemp(*this, stream, name, true);
}

// ---------------------------------------------------------------------------------------------
// TKivHttpLoader

TKivHttpLoader::TKivHttpLoader(const QString &baseUrl) : TKivFileLoader(baseUrl) {}

TKivHttpLoader::~TKivHttpLoader() = default;

QString TKivHttpLoader::Fetch(const QString &name)
{
    // A full URL is used as is; any other name is reduced to its file part below the base URL.
    const QString remote = kiv::IsUrl(name) ? name : BaseFolder() + FilePart(name);
    QByteArray body;
    bool ok = false;
    {
        TCursorGuard busy(Qt::BusyCursor);
        ok = HttpGet(remote, body);
    }
    if (!ok)
        throw EKivLoadError(DownloadFailed(remote));
    QBuffer stream(&body);
    stream.open(QIODevice::ReadOnly);
    return UnpackToTemp(*this, stream, name, true);
}

// ---------------------------------------------------------------------------------------------
// TKivPlugInLoader

TKivPlugInLoader::TKivPlugInLoader(const QString &baseFolder, THostLink *host)
    : TKivFileLoader(baseFolder), FHost(host)
{
}

QString TKivPlugInLoader::RemoteName(const QString &name) const
{
    // Any colon marks a name the host receives as it stands, such as a URL.
    return name.contains(QLatin1Char(':')) ? name : BaseFolder() + FilePart(name);
}

QString TKivPlugInLoader::Fetch(const QString &name)
{
    const QString remote = RemoteName(name);
    // The local name is chosen first; the host copies the file there, and the loader does not
    // unpack it.
    const QString local = TempNameFor(*this, name);
    qint64 answer = THostLink::NoAnswer;
    {
        TCursorGuard busy(Qt::BusyCursor);
        if (FHost)
            answer = FHost->Send(KivHostFetchFile, 0, 0, remote + QLatin1Char(';') + local);
    }
    // Without a host the answer stays NoAnswer, so the fetch fails like a refusal; only 0 counts
    // as success.
    if (answer != 0)
        throw EKivLoadError(DownloadFailed(remote));
    RememberFetched(name);
    return local; // used as the host delivered it
}

QString TKivPlugInLoader::PostUrl(const QString &url, const QString &data, const THttpPostLimits &)
{
    // The host carries the exchange and bounds it by its own link's time limit.
    const QString remote = RemoteName(url);
    // The data goes to the host in a file of our private folder; the host writes the answer
    // into the same file. The file is removed in every case when `exchange` goes.
    QTemporaryFile exchange(TempFolderOf(*this) + QStringLiteral("urlXXXXXX"));
    if (!exchange.open())
        throw EKivLoadError(PostFailed(remote));
    const QByteArray bytes = kiv::EncodeAnsi(data);
    const bool written = exchange.write(bytes) == bytes.size() && exchange.flush();
    // Closed before the message so the host sees the whole content; QTemporaryFile keeps the file
    // on disk until it is destroyed.
    exchange.close();
    qint64 answer = THostLink::NoAnswer;
    if (written) {
        TCursorGuard busy(Qt::BusyCursor);
        if (FHost)
            answer = FHost->Send(KivHostPostUrl, 0, 0, remote + QLatin1Char(';') + exchange.fileName());
    }
    if (answer != 0)
        throw EKivLoadError(PostFailed(remote));
    QFile result(exchange.fileName()); // the host may have replaced the file
    return result.open(QIODevice::ReadOnly) ? kiv::DecodeAnsi(result.readAll()) : QString();
}
