// The watch page fetched and read for the old markers: the video id, its token and the title. A
// page that holds none of them is a page of today, for yt-dlp; so is one the site refuses to a
// client it does not know (yt-dlp may present the user's cookies, which this fetch never does),
// and an address whose answer says it is no page (a video file), which is not read.
#pragma once

#include "stages/Stage.h"
#include "stages/StageOrder.h"
#include "stages/TransferLog.h"

#include <memory>

namespace clipora {

class HttpTransfer;

class PageFetchStage final : public Stage {
    Q_OBJECT

public:
    PageFetchStage(const StageContext& context, const PageFetchOrder& order);
    ~PageFetchStage() override;

private:
    void Start() override;
    void Release() override;
    void PageFetched(const QString& text, const QString& error, int status, bool notAPage);

    TransferLog Transfers;
    std::unique_ptr<HttpTransfer> Transfer;
};

}  // namespace clipora
