#include "jobs/PageFetchStage.h"

#include "net/HttpTransfer.h"
#include "pages/PageAnalysis.h"

namespace clipora {

PageFetchStage::PageFetchStage(const StageContext& context, const QString& pageAddress)
    : Stage(StageKind::PageFetch, context), Transfers(context.Log, context.Environment.Clock)
{
    Input = pageAddress;
}

PageFetchStage::~PageFetchStage() = default;

void PageFetchStage::Start()
{
    Transfer = std::make_unique<HttpTransfer>(Context.Http);
    Transfers.Follow(*Transfer);
    // Taken once the request's own handler is over: the stage's end ends the request too.
    connect(Transfer.get(), &HttpTransfer::Finished, this, &PageFetchStage::PageFetched, Qt::QueuedConnection);
    Transfer->GetText(Input);
}

void PageFetchStage::Release()
{
    Transfer.reset();
}

void PageFetchStage::PageFetched(const QString& text, const QString& error)
{
    if (IsOver())
        return;
    StageResult result = NewResult();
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
