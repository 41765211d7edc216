#include "stages/PageFetchStage.h"

#include "net/HttpTransfer.h"
#include "pages/PageAnalysis.h"

namespace clipora {

PageFetchStage::PageFetchStage(const StageContext& context, const PageFetchOrder& order)
    : Stage(StageKind::PageFetch, context), Transfers(context.Log, context.Environment.Clock)
{
    Input = order.Address;
}

PageFetchStage::~PageFetchStage() = default;

void PageFetchStage::Start()
{
    Transfer = std::make_unique<HttpTransfer>(Context.Http);
    Transfers.Follow(*Transfer);
    // Taken once the request's own handler is over: the stage's end ends the request too.
    connect(Transfer.get(), &HttpTransfer::Finished, this, &PageFetchStage::PageFetched, Qt::QueuedConnection);
    Transfer->GetPage(Input);
}

void PageFetchStage::Release()
{
    Transfer.reset();
}

namespace {

// The statuses of a site that wants to know who asks (401, 403) or that turns away a client it
// takes for a robot (429): a page of today, which yt-dlp may read with the user's cookies.
bool AsksWhoYouAre(int status)
{
    return status == 401 || status == 403 || status == 429;
}

}  // namespace

void PageFetchStage::PageFetched(const QString& text, const QString& error, int status, bool notAPage)
{
    if (IsOver())
        return;
    StageResult result = NewResult();
    // A video file's own address (a feed's enclosure typed alone): a page of today without the old
    // markers, for yt-dlp, which downloads the file. Reading it here as well only took it twice,
    // and a file longer than any page failed the job.
    if (notAPage) {
        Transfers.ShowUnreadBody();
        result.Succeeded = true;
        Finish(result);
        return;
    }
    if (!error.isEmpty() && AsksWhoYouAre(status)) {
        result.Succeeded = true;
        Finish(result);
        return;
    }
    if (!error.isEmpty()) {
        Context.Log.Append(QStringLiteral("Can't read Youtube web page."));
        Finish(result);
        return;
    }
    try {
        AnalyseWatchPage(SplitPageLines(text), Context.Request.Site, result.Page);
        result.Succeeded = true;
    } catch (const std::exception&) {
        Context.Log.Append(QStringLiteral("Can't analysis Youtube web page."));
    }
    Finish(result);
}

}  // namespace clipora
