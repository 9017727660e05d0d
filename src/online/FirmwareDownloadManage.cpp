/*
 * Drives one resumable download at a time. downloadFile claims the target in this process through
 * a shared set under a mutex, and across processes through a lock file beside the partial file.
 * sendRequest then issues a GET that may ask only for the missing bytes. decide picks a Mode from
 * the first status, onReadyRead appends bytes within the limits, and onFinished restarts, fails or
 * renames the partial file onto the target. finish releases the claims, and the StallWatch stops
 * transfers that stop moving.
 */
#include "online/FirmwareDownloadManage.h"

#include "online/StallWatch.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QMutex>
#include <QNetworkAccessManager>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>

namespace {

// The third Restart fails the download, so at most three requests go out.
constexpr int kMaxRestarts = 2;

// Files being downloaded by this process; the lock file guards against other processes.
QMutex g_activeMutex;
QSet<QString> g_activeTargets;

struct ContentRange
{
    bool valid = false;
    qint64 first = 0;
    qint64 last = 0;
    qint64 total = -1;
};

// Total "*" becomes -1. The range is valid only when first <= last and last lies inside a known
// total: "bytes 100-199/200" passes, "bytes 100-200/200" does not. The 18-digit cap keeps each
// number within qint64.
ContentRange parseContentRange(const QByteArray& header)
{
    static const QRegularExpression pattern(
        QStringLiteral("^\\s*bytes\\s+(\\d{1,18})-(\\d{1,18})/(\\d{1,18}|\\*)\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = pattern.match(QString::fromLatin1(header));
    ContentRange range;
    if (!match.hasMatch())
        return range;
    range.first = match.captured(1).toLongLong();
    range.last = match.captured(2).toLongLong();
    range.total = match.captured(3) == QLatin1String("*") ? -1 : match.captured(3).toLongLong();
    range.valid = range.first <= range.last && (range.total < 0 || range.last < range.total);
    return range;
}

// A strong ETag, or else the date: what "If-Range" may carry for these bytes.
QByteArray validatorOf(const QNetworkReply* reply)
{
    QByteArray etag = reply->rawHeader("ETag").trimmed();
    // Weak ETags are skipped because If-Range only takes a strong validator; an empty result means
    // nothing can guard a resume.
    if (!etag.isEmpty() && !etag.startsWith("W/"))
        return etag;
    return reply->rawHeader("Last-Modified").trimmed();
}

QByteArray readValidator(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray value = file.read(1024).trimmed();
    // At most 1024 bytes are read, and a value holding a line break is refused, so the value can
    // go into a header as it is.
    return value.contains('\n') || value.contains('\r') ? QByteArray() : value;
}

void writeValidator(const QString& path, const QByteArray& value)
{
    // Removing the file makes the next sendRequest start from zero.
    if (value.isEmpty()) {
        QFile::remove(path);
        return;
    }
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(value);
        file.commit();
    }
}

} // namespace

FirmwareDownloadManage::FirmwareDownloadManage(QNetworkAccessManager* network, const OnlineSettings& settings,
                                               Clock& clock, QObject* parent)
    : QObject(parent), m_network(network), m_settings(settings),
      m_stall(new StallWatch(settings.stallTimeoutMs, clock, this))
{
    connect(m_stall, &StallWatch::stalled, this, [this] { stop(QStringLiteral("the transfer stalled")); });
}

FirmwareDownloadManage::~FirmwareDownloadManage()
{
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->abort();
        m_reply->deleteLater();
    }
    m_file.close();
    release();
}

int FirmwareDownloadManage::downloadFile(const QUrl& url, const QString& targetPath)
{
    // m_lock counts as busy too: it is held until finish or the destructor, including the part of
    // onFinished after m_reply is cleared.
    if (isRunning() || m_lock)
        return Busy;
    const QString target = QFileInfo(targetPath).absoluteFilePath();
    {
        QMutexLocker locker(&g_activeMutex);
        if (g_activeTargets.contains(target))
            return Busy;
        // A stale time of 0 keeps the lock from being taken over because of its age, however long
        // the download runs; tryLock(0) returns at once.
        auto lock = std::make_unique<QLockFile>(partialPath(target) + QStringLiteral(".lock"));
        lock->setStaleLockTime(0);
        if (!lock->tryLock(0))
            return Busy;
        g_activeTargets.insert(target);
        m_lock = std::move(lock);
    }
    m_url = url;
    m_target = target;
    m_restarts = 0;
    sendRequest();
    return Success;
}

void FirmwareDownloadManage::sendRequest()
{
    m_mode = Mode::Undecided;
    m_total = -1;
    m_failure.clear();
    m_discardPartial = false;
    const QString partial = partialPath(m_target);
    m_localSize = QFileInfo(partial).isFile() ? QFileInfo(partial).size() : 0;
    // Bytes without the validator they came with can not be shown to belong to the file the server
    // has now, so they are not continued.
    const QByteArray validator = readValidator(validatorPath(m_target));
    if (validator.isEmpty())
        m_localSize = 0;
    QNetworkRequest request = m_settings.request(m_url);
    if (m_localSize > 0) {
        // Example: 1000 bytes on disk gives "Range: bytes=1000-"; with If-Range the server sends
        // the whole file with 200 when the validator no longer matches.
        request.setRawHeader("Range", "bytes=" + QByteArray::number(m_localSize) + '-');
        request.setRawHeader("If-Range", validator);
    }
    // Compressed transfer would make the byte offsets those of the compressed stream.
    request.setRawHeader("Accept-Encoding", "identity");
    m_reply = m_network->get(request);
    connect(m_reply, &QNetworkReply::downloadProgress, this, &FirmwareDownloadManage::onDownloadProgress);
    connect(m_reply, &QNetworkReply::readyRead, this, &FirmwareDownloadManage::onReadyRead);
    connect(m_reply, &QNetworkReply::finished, this, &FirmwareDownloadManage::onFinished);
    connect(m_reply, &QNetworkReply::errorOccurred, this, &FirmwareDownloadManage::onError);
    m_stall->start();
}

// Runs once per request and turns the status into a Mode: Append for a 206 starting at
// m_localSize, Fresh for 200, Restart for another 206 or a 416, Refused for anything else.
void FirmwareDownloadManage::decide()
{
    if (m_mode != Mode::Undecided)
        return;
    const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QString partial = partialPath(m_target);
    if (status == 206) {
        const ContentRange range = parseContentRange(m_reply->rawHeader("Content-Range"));
        // Example: with 1000 bytes local, "bytes 1000-1999/2000" appends with total 2000, while
        // "bytes 0-1999/2000" restarts.
        if (!range.valid || range.first != m_localSize) {
            m_mode = Mode::Restart;
            abortReply();
            return;
        }
        m_total = range.total;
        m_mode = Mode::Append;
    } else if (status == 200) {
        const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
        m_total = length.isValid() ? length.toLongLong() : -1;
        m_localSize = 0;
        m_mode = Mode::Fresh;
    } else if (status == 416) {
        m_mode = Mode::Restart;
        abortReply();
        return;
    } else {
        stop(QStringLiteral("HTTP status %1").arg(status));
        return;
    }
    // A known total above the limit is refused before any file is opened.
    if (m_total > m_settings.maxDownloadBytes) {
        stop(QStringLiteral("the file is larger than %1 bytes").arg(m_settings.maxDownloadBytes));
        return;
    }
    QDir().mkpath(QFileInfo(partial).absolutePath());
    m_file.setFileName(partial);
    const QIODevice::OpenMode mode = m_mode == Mode::Append ? QIODevice::WriteOnly | QIODevice::Append
                                                            : QIODevice::WriteOnly | QIODevice::Truncate;
    if (!m_file.open(mode)) {
        stop(QStringLiteral("can not write %1: %2").arg(partial, m_file.errorString()));
        return;
    }
    // Only a Fresh start records the validator, so appended bytes keep the validator of the bytes
    // they continue.
    if (m_mode == Mode::Fresh)
        writeValidator(validatorPath(m_target), validatorOf(m_reply));
}

void FirmwareDownloadManage::stop(const QString& reason)
{
    if (!m_reply)
        return;
    // The first reason is kept; aborts that follow from it cannot overwrite it.
    if (m_failure.isEmpty())
        m_failure = reason;
    if (m_mode == Mode::Undecided)
        m_mode = Mode::Refused;
    abortReply();
}

void FirmwareDownloadManage::abortReply()
{
    // A reply that already failed (an error status) is finishing on its own.
    if (m_reply && m_reply->isRunning() && m_reply->error() == QNetworkReply::NoError)
        m_reply->abort();
}

void FirmwareDownloadManage::onDownloadProgress(qint64 bytesReceived, qint64 bytesTotal)
{
    // Progress is reported from the bytes written (onReadyRead), which is what a resume builds on.
    Q_UNUSED(bytesReceived)
    Q_UNUSED(bytesTotal)
    m_stall->touch();
}

void FirmwareDownloadManage::onReadyRead()
{
    m_stall->touch();
    decide();
    // Data of a Restart, Refused or undecided reply is left unread.
    if (!m_reply || (m_mode != Mode::Append && m_mode != Mode::Fresh) || !m_file.isOpen())
        return;
    const QByteArray chunk = m_reply->readAll();
    // Example: with a total of 2000, 1900 bytes on disk and a 200-byte chunk make 2100, so the
    // partial file is marked for removal and the transfer stops.
    if (m_file.size() + chunk.size() > m_settings.maxDownloadBytes ||
        (m_total >= 0 && m_file.size() + chunk.size() > m_total)) {
        m_discardPartial = true;
        stop(QStringLiteral("the server sent more bytes than announced"));
        return;
    }
    // Flushed at once: what the progress shows is on disk should the program stop.
    if (m_file.write(chunk) != chunk.size() || !m_file.flush()) {
        stop(QStringLiteral("can not write %1: %2").arg(m_file.fileName(), m_file.errorString()));
        return;
    }
    // Progress counts all bytes on disk, including those from earlier requests, against the whole
    // file's length.
    emit signalDownloadProcess(m_file.size(), m_total);
}

void FirmwareDownloadManage::onError(QNetworkReply::NetworkError code)
{
    if (code != QNetworkReply::OperationCanceledError)
        qDebug() << "firmware download:" << m_url.toDisplayString() << m_reply->errorString();
}

void FirmwareDownloadManage::onFinished()
{
    QNetworkReply* reply = m_reply;
    m_stall->stop();
    // Without a status, as when the connection fails before any header, the mode stays Undecided
    // and the reply's error decides the result.
    if (m_mode == Mode::Undecided && reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid())
        decide();
    if (m_reply && m_mode != Mode::Restart && m_mode != Mode::Refused && reply->bytesAvailable() > 0)
        onReadyRead();
    // Cleared before a restart or finish, so isRunning is false when signalReplyFinished goes out.
    m_reply.clear();
    reply->deleteLater();
    m_file.close();

    const QString partial = partialPath(m_target);
    if (m_mode == Mode::Restart) {
        // The server can not continue these bytes: they are dropped and the file starts again.
        QFile::remove(partial);
        QFile::remove(validatorPath(m_target));
        if (++m_restarts > kMaxRestarts) {
            finish(Failed, QStringLiteral("the server does not serve the file consistently"));
            return;
        }
        sendRequest();
        return;
    }
    if (m_discardPartial) {
        QFile::remove(partial);
        QFile::remove(validatorPath(m_target));
    }
    if (!m_failure.isEmpty()) {
        finish(Failed, m_failure);
        return;
    }
    if (reply->error() != QNetworkReply::NoError) {
        finish(Failed, reply->errorString());
        return;
    }
    const qint64 size = QFileInfo(partial).size();
    // A shorter file is kept for a later resume; a longer one cannot be continued and is removed.
    // Example: 1500 of 2000 bytes keeps the 1500.
    if (m_total >= 0 && size != m_total) {
        if (size > m_total) {
            QFile::remove(partial);
            QFile::remove(validatorPath(m_target));
        }
        finish(Failed, QStringLiteral("received %1 of %2 bytes").arg(size).arg(m_total));
        return;
    }
    if (QFileInfo::exists(m_target) && !QFile::remove(m_target)) {
        finish(Failed, QStringLiteral("can not replace %1").arg(m_target));
        return;
    }
    if (!QFile::rename(partial, m_target)) {
        finish(Failed, QStringLiteral("can not rename %1").arg(partial));
        return;
    }
    QFile::remove(validatorPath(m_target));
    finish(Success, QString());
}

void FirmwareDownloadManage::closeDownload()
{
    stop(QStringLiteral("cancelled"));
}

void FirmwareDownloadManage::finish(int result, const QString& error)
{
    // The claims are dropped before the signal, so a slot connected to it can start the same
    // target again at once.
    release();
    emit signalReplyFinished(result, error);
}

void FirmwareDownloadManage::release()
{
    // Returns at once when nothing is held, so both finish and the destructor may call it.
    if (!m_lock)
        return;
    {
        QMutexLocker locker(&g_activeMutex);
        g_activeTargets.remove(m_target);
    }
    m_lock->unlock();
    m_lock.reset();
}
