// yt-dlp on a page of today, or on an entry of a listed playlist: it downloads the video into the
// job's own folder with the transfer line rewritten as it goes, or, for a page that is a playlist, a
// channel or a feed, only lists its entries.
#pragma once

#include "stages/Stage.h"
#include "stages/StageOrder.h"
#include "stages/TransferLog.h"
#include "process/ToolRun.h"

#include <functional>
#include <memory>

namespace clipora {

class YtDlpOutput;

class YtDlpStage final : public Stage {
    Q_OBJECT

public:
    YtDlpStage(const StageContext& context, const YtDlpOrder& order);
    ~YtDlpStage() override;

    pid_t HelperPid() const override { return Tool ? Tool->ProcessId() : 0; }

private:
    void Start() override;
    void RunYtDlp();
    void Release() override;
    void YtDlpEnded(const HelperToolResult& run);
    YtDlpExtras Extras() const;
    // `then` gets the cookies yt-dlp is given: the chosen ones, a copy of the chosen file, or none.
    void CookiesForYtDlp(std::function<void(const CookieSource&)> then);

    ToolSurvey Tools;
    CookieSource Cookies;
    TransferLog Transfers;
    std::unique_ptr<YtDlpOutput> Output;
    std::unique_ptr<ToolRun> Tool;
};

}  // namespace clipora
