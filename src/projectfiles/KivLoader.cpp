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

#include <cstdio>
#include <vector>

namespace {

// Shows a waiting cursor for the lifetime of the guard (only where there is a GUI).
class TCursorGuard
{
public:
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

// Reads up to `length` bytes, also from devices that deliver less per call; -1 on an error.
qint64 ReadFully(QIODevice &in, char *data, qint64 length)
{
    qint64 done = 0;
    while (done < length) {
        const qint64 got = in.read(data + done, length - done);
        if (got < 0)
            return -1;
        if (got == 0)
            break;
        done += got;
    }
    return done;
}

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

EKivLoadError::EKivLoadError(const QString &message) : std::runtime_error(message.toStdString()), FMessage(message) {}

// ---------------------------------------------------------------------------------------------
// Compressed files

bool DecompressBlocks(QIODevice &in, QIODevice &out, int blockSize, int *uclResult)
{
    if (uclResult)
        *uclResult = UCL_E_OK;
    if (!kiv::EnsureUclInitialised() || blockSize <= 0 || blockSize > (1 << 24))
        return false;

    // One buffer for the whole file: each block is read into its end and decompressed
    // towards its start, overlapping, so no block needs a buffer of its own.
    const int bufferSize = kiv::UclWorkBufferSize(blockSize);
    std::vector<unsigned char> buffer(size_t(bufferSize), 0);
    while (true) {
        char lengthBytes[4];
        const qint64 got = ReadFully(in, lengthBytes, 4);
        if (got == 0)
            return true;
        if (got != 4)
            return false;
        // A negative length would place the block before the buffer's start.
        const qint32 length = qFromLittleEndian<qint32>(lengthBytes);
        if (length < 0 || length > bufferSize)
            return false;
        unsigned char *block = buffer.data() + (bufferSize - length);
        if (ReadFully(in, reinterpret_cast<char *>(block), length) != length)
            return false;
        ucl_uint plainLength = ucl_uint(bufferSize);
        const int result = ucl_nrv2e_decompress_safe_8(block, ucl_uint(length), buffer.data(), &plainLength, nullptr);
        if (result != UCL_E_OK) {
            if (uclResult)
                *uclResult = result;
            return false;
        }
        if (out.write(reinterpret_cast<const char *>(buffer.data()), qint64(plainLength)) != qint64(plainLength))
            return false;
    }
}

void DecompressIfPacked(std::unique_ptr<QIODevice> &stream)
{
    if (!stream)
        return;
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
    if (!force && !packed)
        return name;

    QByteArray content;
    if (!UnpackedContent(stream, content))
        throw EKivLoadError(QStringLiteral("Datei \"%1\" konnte nicht dekomprimiert werden!").arg(name));

    const QString tempName = TempNameFor(loader, name);
    if (!ReplaceFile(tempName, content))
        throw EKivLoadError(QStringLiteral("Datei \"%1\" konnte nicht geschrieben werden!").arg(tempName));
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

bool HttpPost(const QString &url, const QByteArray &data, QByteArray &answer)
{
    return THttpClient::Post(url, data, answer);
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
    if (!FTempFolder.isEmpty() && kiv::ToLocalSeparators(name).startsWith(FTempFolder))
        return TempNameFor(*this, name);
    if (WasFetched(name))
        return TempNameFor(*this, name);
    return Fetch(name);
}

QString TKivFileLoader::PostUrl(const QString &url, const QString &data)
{
    QByteArray answer;
    bool ok = false;
    {
        TCursorGuard busy(Qt::BusyCursor);
        ok = HttpPost(url, kiv::EncodeAnsi(data), answer);
    }
    if (!ok)
        throw EKivLoadError(PostFailed(url));
    return kiv::DecodeAnsi(answer);
}

// ---------------------------------------------------------------------------------------------
// TKivExeLoader

namespace {

QString OwnExecutable()
{
    const QString path = QCoreApplication::instance() ? QCoreApplication::applicationFilePath() : QString();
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
    return folder + info.completeBaseName() + QLatin1Char('/');
}

TKivExeLoader::TKivExeLoader(const QString &exePath)
    : TKivFileLoader(QString())
{
    const QString path = exePath.isEmpty() ? OwnExecutable() : exePath;
    SetBaseFolder(OverrideFolderFor(path));
    FExe.setFileName(path);
    if (!FExe.open(QIODevice::ReadOnly))
        return;
    FHasTrailer = kiv::ReadExeTrailer(FExe, FTrailer);
    if (!FHasTrailer)
        return;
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
    if (!kiv::ReadPayloadData(FExe, FEntries.at(index), data))
        throw EKivLoadError(DamagedPayload(FExe.fileName()));
    return true;
}

QString TKivExeLoader::Fetch(const QString &name)
{
    const QString key = FilePart(name);
    const QString overriding = BaseFolder() + key;
    if (IndexOf(key) < 0 || !kiv::LocateFileIgnoringCase(overriding).isEmpty())
        return TKivFileLoader::Fetch(overriding);
    QByteArray data;
    ReadEntry(key, data);
    QBuffer stream(&data);
    stream.open(QIODevice::ReadOnly);
    return UnpackToTemp(*this, stream, name, true);
}

// ---------------------------------------------------------------------------------------------
// TKivHttpLoader

TKivHttpLoader::TKivHttpLoader(const QString &baseUrl) : TKivFileLoader(baseUrl) {}

TKivHttpLoader::~TKivHttpLoader() = default;

QString TKivHttpLoader::Fetch(const QString &name)
{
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
    return name.contains(QLatin1Char(':')) ? name : BaseFolder() + FilePart(name);
}

QString TKivPlugInLoader::Fetch(const QString &name)
{
    const QString remote = RemoteName(name);
    const QString local = TempNameFor(*this, name);
    qint64 answer = THostLink::NoAnswer;
    {
        TCursorGuard busy(Qt::BusyCursor);
        if (FHost)
            answer = FHost->Send(KivHostFetchFile, 0, 0, remote + QLatin1Char(';') + local);
    }
    if (answer != 0)
        throw EKivLoadError(DownloadFailed(remote));
    RememberFetched(name);
    return local; // used as the host delivered it
}

QString TKivPlugInLoader::PostUrl(const QString &url, const QString &data)
{
    const QString remote = RemoteName(url);
    // The data goes to the host in a file of our private folder; the host writes the answer
    // into the same file. The file is removed in every case when `exchange` goes.
    QTemporaryFile exchange(TempFolderOf(*this) + QStringLiteral("urlXXXXXX"));
    if (!exchange.open())
        throw EKivLoadError(PostFailed(remote));
    const QByteArray bytes = kiv::EncodeAnsi(data);
    const bool written = exchange.write(bytes) == bytes.size() && exchange.flush();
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
