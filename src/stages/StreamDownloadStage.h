// The video stream of a page of the old form, downloaded into an FLV of the job's own folder while
// the transfer line is rewritten in place.
#pragma once

#include "stages/Stage.h"
#include "stages/StageOrder.h"
#include "stages/TransferLog.h"

#include <QFile>
#include <memory>

namespace clipora {

class HttpTransfer;

class StreamDownloadStage final : public Stage {
    Q_OBJECT

public:
    // `page`: the id and token the page gave.
    StreamDownloadStage(const StageContext& context, const StreamDownloadOrder& order);
    ~StreamDownloadStage() override;

    // Where the stream of `page` is fetched from.
    static QString VideoUrl(const QString& site, const WatchPageInfo& page);

private:
    void Start() override;
    void Release() override;
    void StreamDownloaded(const QString& error);
    void Fail(const QString& line);

    WatchPageInfo Page;
    TransferLog Transfers;
    QString SourceFile;
    // Declared before the request, which writes into it: the request goes first.
    std::unique_ptr<QFile> Stream;
    std::unique_ptr<HttpTransfer> Transfer;
};

}  // namespace clipora
