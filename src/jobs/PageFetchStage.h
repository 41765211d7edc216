// The watch page fetched and read for the old markers: the video id, its token and the title. A
// page that holds none of them is a page of today, for yt-dlp.
#pragma once

#include "jobs/Stage.h"
#include "jobs/TransferLog.h"

#include <memory>

namespace clipora {

class HttpTransfer;

class PageFetchStage final : public Stage {
    Q_OBJECT

public:
    PageFetchStage(const StageContext& context, const QString& pageAddress);
    ~PageFetchStage() override;

private:
    void Start() override;
    void Release() override;
    void PageFetched(const QString& text, const QString& error);

    TransferLog Transfers;
    std::unique_ptr<HttpTransfer> Transfer;
};

}  // namespace clipora
