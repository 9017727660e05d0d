#pragma once

#include "base/Clock.h"
#include "online/OnlineSettings.h"

#include <QFile>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <memory>

class QLockFile;
class QNetworkAccessManager;
class StallWatch;

// Downloads one firmware file into "<target>_tmp" and renames it to the target when it is whole.
// A broken download resumes: the next request asks for the missing bytes with "Range", guarded by
// "If-Range" with the validator (ETag or date) of the bytes already here. Bytes are only appended to
// a 206 answer that continues exactly at the local size; a 200 starts the file again, a 416 restarts
// from zero, and any other status writes nothing. The result must have the announced length.
class FirmwareDownloadManage final : public QObject
{
    Q_OBJECT

public:
    enum Result
    {
        Success = 0,
        Failed = -1,
        Busy = -2
    };

    FirmwareDownloadManage(QNetworkAccessManager* network, const OnlineSettings& settings,
                           Clock& clock = Clock::system(), QObject* parent = nullptr);
    ~FirmwareDownloadManage() override;

    static QString partialPath(const QString& target) { return target + QStringLiteral("_tmp"); }
    static QString validatorPath(const QString& target) { return target + QStringLiteral("_tmp.validator"); }

    bool isRunning() const { return !m_reply.isNull(); }
    QString target() const { return m_target; }
    StallWatch* stallWatch() const { return m_stall; }

public slots:
    // Starts the download; Busy when this object or any other is already downloading that file.
    int downloadFile(const QUrl& url, const QString& targetPath);
    void closeDownload();

signals:
    void signalDownloadProcess(qint64 bytesReceived, qint64 bytesTotal);
    // result is Success or Failed; error says why (empty on success).
    void signalReplyFinished(int result, const QString& error);

private slots:
    void onDownloadProgress(qint64 bytesReceived, qint64 bytesTotal);
    void onReadyRead();
    void onFinished();
    void onError(QNetworkReply::NetworkError code);

private:
    enum class Mode
    {
        Undecided,
        Append,
        Fresh,
        Restart,
        Refused
    };

    void sendRequest();
    void decide();
    void stop(const QString& reason);
    void abortReply();
    void finish(int result, const QString& error);
    void release();

    QNetworkAccessManager* m_network;
    OnlineSettings m_settings;
    StallWatch* m_stall;
    QPointer<QNetworkReply> m_reply;
    QFile m_file;
    std::unique_ptr<QLockFile> m_lock;
    QUrl m_url;
    QString m_target;
    Mode m_mode = Mode::Undecided;
    qint64 m_localSize = 0; // bytes of the partial file when the request went out
    qint64 m_total = -1;    // the whole file's length, when the server announced it
    int m_restarts = 0;
    QString m_failure;
    bool m_discardPartial = false;
};
