// The plan of a job as one table: the user's choices and the results of the stages so far in, the
// next stage (and what it works on) or the job's end with its last lines out.
#include "jobs/JobPlan.h"
#include "stages/JobEnvironment.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <variant>
#include <vector>

namespace clipora {

namespace {

// The quotes make an empty text show as "" and keep blanks at its ends visible, so two orders that
// differ only there can be told apart in a failure.
std::string Text(const QString& text)
{
    return "\"" + text.toStdString() + "\"";
}

// Three states stay apart here: no answer on the streams at all, an answer without a length, and
// one with it. An answer with sound and 120 seconds reads "streams with sound of 120 s".
std::string Text(const std::optional<SourceStreams>& streams)
{
    if (!streams)
        return "no streams";
    // The chain has to begin as a std::string, since two string literals can't be added with +.
    // The brackets keep each choice a single operand of the sum.
    return std::string("streams") + (streams->Audio ? " with sound" : " without sound") +
           (streams->Seconds ? " of " + std::to_string(*streams->Seconds) + " s" : "");
}

// Only yt-dlp's path is printed. Tools without one read as tools "", which is how a survey that
// found nothing shows up inside an order.
std::string Text(const ToolSurvey& tools)
{
    return "tools " + Text(tools.YtDlp.Path);
}

// What each kind of order holds, as a test failure shows it.
std::string Text(const PageFetchOrder& order) { return Text(order.Address); }
// The lambda in PrintTo picks among these overloads by the order's type, and std::visit builds it
// for each alternative, so a new kind of order needs its own overload here before this compiles.
std::string Text(const StreamDownloadOrder& order) { return Text(order.Page.VideoId) + " " + Text(order.Page.VideoToken); }
// This order has nothing to show, so the step prints as the stage's name alone.
std::string Text(const ToolSurveyOrder&) { return ""; }
std::string Text(const ToolFetchOrder& order) { return Text(order.Before); }
std::string Text(const YtDlpOrder& order) { return Text(order.Address) + " " + Text(order.Tools); }
std::string Text(const ProbeOrder& order) { return Text(order.Source); }
std::string Text(const MencoderOrder& order) { return Text(order.Source) + " as " + Text(order.AviName); }
// SubtitlesBeside is printed apart from the source because the two can differ: in the cases below
// both are the local input or yt-dlp's download, but for the AVI of a page's stream the subtitles'
// place is empty.
std::string Text(const PspVideoOrder& order)
{
    return Text(order.Source) + " titled " + Text(order.Title) + ", " + Text(order.Streams) + ", subtitles beside " +
           Text(order.SubtitlesBeside) + ", sound " + Text(order.SoundLanguage);
}
std::string Text(const Mp3Order& order)
{
    return Text(order.Source) + " titled " + Text(order.Title) + ", " + Text(order.Streams) + ", sound " +
           Text(order.SoundLanguage) + ", artist " + Text(order.Artist) + ", cover " + Text(order.CoverFile);
}
std::string Text(const PictureOrder& order)
{
    return Text(order.Video) + " into " + Text(order.PictureFile) + " from " + Text(order.PagePicture) + " at " +
           std::to_string(order.Seconds);
}

}  // namespace

// GoogleTest finds this printer by argument-dependent lookup, which does not look into an unnamed
// namespace. That is why the unnamed namespace is closed before it and opened again after it;
// moved inside, the function would no longer be found and failures would lose this readable form.
void PrintTo(const JobStep& step, std::ostream* out)
{
    // The outcome's number is the index, so the names must stand in the order of JobOutcome's
    // values, and a new outcome needs its name here or the lookup runs past the end.
    static const char* const Outcomes[] = {"Converted", "Failed", "Stopped", "Listed"};
    switch (step.What) {
    case JobStep::Act::Run:
        *out << "run ";
        // A step may say Run and hold no order. Dereferencing it then would be undefined, so such
        // a step prints as "run" alone and the failure still shows what came out.
        if (step.Order)
            *out << FactsOf(KindOf(*step.Order)).Name << " "
                 << std::visit([](const auto& order) { return Text(order); }, *step.Order);
        return;
    case JobStep::Act::AskToolUpdate:
        *out << "ask about the tools";
        return;
    case JobStep::Act::Finish:
        *out << "finish " << Outcomes[static_cast<int>(step.Outcome)] << " [" << step.Lines.join(" | ").toStdString()
             << "] box \"" << step.Message.toStdString() << "\" output \"" << step.Output.toStdString() << "\"";
        return;
    }
}

namespace {

// PageInput is left at its default, which is what sets these requests apart from those of Page.
// With mp3 the same input is to end as sound instead of a PSP video.
JobRequest Local(const QString& input, bool mp3 = false)
{
    JobRequest request;
    request.Input = input;
    request.Folder = "/out";
    request.Mp3 = mp3;
    return request;
}

// With entry the request stands for one video picked from a list, and the plan is expected to skip
// the page fetch and begin with the tool survey. Without it the page fetch comes first.
JobRequest Page(bool mp3 = false, bool entry = false)
{
    JobRequest request;
    request.PageInput = true;
    request.Input = "https://site/watch?v=x";
    request.Folder = "/out";
    request.Mp3 = mp3;
    if (entry)
        request.Entry = ListedEntry{request.Input, "x", "Listed title"};
    // The playlist cases rest on this number: Listing(2) just fits and gives one line, while
    // Listing(3) is over it and adds the line saying that the first 2 are converted.
    request.PlaylistLimit = 2;
    return request;
}

// The base of the other result makers, which add to it what their kind of stage reports. Whatever
// is not set here or there keeps its default, so a bare call stands for a stage that reported
// nothing more.
StageResult Ended(StageKind kind, bool succeeded, const QString& file = QString(), const QString& input = QString())
{
    StageResult result;
    result.Kind = kind;
    result.Succeeded = succeeded;
    result.File = file;
    result.Input = input;
    return result;
}

// The fetch itself succeeds whatever the id and token are. Both together lead to the stream
// download; an empty token, with or without an id, leads to the tool survey instead.
StageResult Fetched(const QString& id, const QString& token)
{
    StageResult page = Ended(StageKind::PageFetch, true);
    page.Page = {id, token, "Page title"};
    return page;
}

// A stage that found no yt-dlp still counts as succeeded: with found false only the path stays
// unset. The step tells the plan whether to go on, ask the user or fetch at once. The kind is a
// parameter because the survey, the question and the fetch all report tools in this form.
StageResult Tools(StageKind kind, bool found, ToolUpdateStep step = ToolUpdateStep::None)
{
    StageResult tools = Ended(kind, true);
    if (found)
        tools.Tools.YtDlp = FoundTool{"/usr/bin/yt-dlp", ToolOrigin::SearchPath};
    tools.UpdateStep = step;
    return tools;
}

// Streams is filled even when there is no sound, since a result without any streams means
// something else: the prober could not say. For an MP3 the first ends the job with "The source has
// no audio.", the second still runs the converter.
StageResult Probed(const QString& input, bool audio)
{
    StageResult probe = Ended(StageKind::Probe, true, QString(), input);
    probe.Streams = SourceStreams{};
    probe.Streams->Audio = audio;
    return probe;
}

// The prober refused the source: a playlist or a list of files.
StageResult NamingOtherFiles(const QString& input)
{
    // The probe counts as succeeded and the refusal sits only in the flag on its streams. A plan
    // that looked at success alone would send such a source on to a converter.
    StageResult probe = Ended(StageKind::Probe, true, QString(), input);
    probe.Streams = SourceStreams{};
    probe.Streams->NamesOtherFiles = true;
    return probe;
}

// The listing succeeds even with no entries, so the failure expected for an empty playlist has to
// come from the count. Listing(2) gives the ids "0" and "1", with addresses ending in the same
// numbers and empty titles.
StageResult Listing(int entries)
{
    StageResult listed = Ended(StageKind::YtDlp, true);
    listed.Listing = PlaylistListing{"Feed", entries, {}};
    for (int i = 0; i < entries; ++i)
        listed.Listing->Entries.push_back({QString("https://site/v/%1").arg(i), QString::number(i), ""});
    return listed;
}

// The expected step is compared as a whole, so the order's fields must all match, not just its
// kind.
JobStep Runs(StageOrder order)
{
    JobStep step;
    step.What = JobStep::Act::Run;
    step.Order = std::move(order);
    return step;
}

// What is not set here, unlike in Runs and Ask, so these expectations rest on a new JobStep being
// a Finish by default. Lines and output left out must be empty in the plan's answer as well.
JobStep Finish(JobOutcome outcome, const QStringList& lines = {}, const QString& output = QString())
{
    JobStep step;
    step.Outcome = outcome;
    step.Lines = lines;
    step.Output = output;
    return step;
}

// The lines stay empty on purpose of the comparison: a refusal is expected to show in the box
// only, without a closing line such as "Can't create output file." beside it.
JobStep Box(const QString& message)
{
    JobStep step = Finish(JobOutcome::Failed);
    step.Message = message;
    return step;
}

JobStep Ask()
{
    JobStep step;
    step.What = JobStep::Act::AskToolUpdate;
    return step;
}

// Request and Results are all that NextStep is given, with the results in the order the stages
// ended; Next is the whole step expected back.
struct PlanCase {
    const char* Case;
    JobRequest Request;
    JobResults Results;
    JobStep Next;
};

// No state passes from one row to the next, as each call starts from its own request and results.
// A row may therefore name just the results that matter to it: the picture case gives the finished
// video without the probe that would come before it.
TEST(JobPlanTest, TheRequestAndTheResultsSoFarGiveTheNextStep)
{
    const QString cantCreate = "Can't create output file.";
    const QString cantRead = "Can't read Youtube video information.";
    const QString notAVideo = "The source is not a video: it names other files.";
    // Three ways for a converter to fail that end differently: the stalled one gives its own line
    // in place of cantCreate, the refused one gives a box and no lines, and the full disk puts its
    // line before cantCreate.
    StageResult stalled = Ended(StageKind::PspVideo, false);
    stalled.Stalled = true;
    StageResult refused = Ended(StageKind::Mp3Audio, false);
    refused.Message = "Not enough free space in the output folder: about 12 MB needed, 3 MB free.";
    StageResult full = Ended(StageKind::PspVideo, false);
    full.DiskFull = true;
    // The picture file's name is what makes a picture stage follow the video. No streams are set,
    // so the length is unknown and the picture is expected at 0 seconds.
    StageResult onStick = Ended(StageKind::PspVideo, true, "/out/clip.mp4", "/in/clip.avi");
    onStick.PictureFile = "/out/clip.JPG";
    const StageResult downloaded = Ended(StageKind::YtDlp, true, "/tmp/job/download.webm");
    const StageResult withSound = Probed("/in/clip.avi", true);
    const StageResult withoutSound = Probed("/in/clip.avi", false);
    const StageResult tools = Tools(StageKind::ToolSurvey, true);

    // The local cases come first, then those of a page. Two values are worked out by the plan:
    // "clip.FlV" counts as Flash because letter case is ignored, and the id "../id" becomes the
    // AVI name "___id", each dot and the slash turned into an underscore, so that an id can't lead
    // out of the folder.
    const std::vector<PlanCase> cases = {
        {"a local video is probed first", Local("/in/clip.avi"), {}, Runs(ProbeOrder{"/in/clip.avi"})},
        {"the prober's answer to the PSP stage, the file's own subtitles beside it", Local("/in/clip.avi"), {withSound},
         Runs(PspVideoOrder{"/in/clip.avi", "clip", withSound.Streams, "/in/clip.avi", ""})},
        {"a source without sound still becomes a PSP video", Local("/in/clip.avi"), {withoutSound},
         Runs(PspVideoOrder{"/in/clip.avi", "clip", withoutSound.Streams, "/in/clip.avi", ""})},
        {"a local MP3 is probed first", Local("/in/clip.avi", true), {}, Runs(ProbeOrder{"/in/clip.avi"})},
        {"Flash video goes through MEncoder, any letter case", Local("/in/clip.FlV"), {},
         Runs(MencoderOrder{"/in/clip.FlV", "clip"})},
        {"so does SWF", Local("/in/clip.swf", true), {}, Runs(MencoderOrder{"/in/clip.swf", "clip"})},
        {"MEncoder's AVI to the prober", Local("/in/clip.flv"), {Ended(StageKind::Mencoder, true, "/tmp/j/clip.avi")},
         Runs(ProbeOrder{"/tmp/j/clip.avi"})},
        {"MEncoder's AVI to the prober before an MP3", Local("/in/clip.flv", true),
         {Ended(StageKind::Mencoder, true, "/tmp/j/clip.avi")}, Runs(ProbeOrder{"/tmp/j/clip.avi"})},
        {"MEncoder without output", Local("/in/clip.flv"), {Ended(StageKind::Mencoder, false)},
         Finish(JobOutcome::Failed, {cantCreate})},
        {"the prober found sound", Local("/in/clip.avi", true), {withSound},
         Runs(Mp3Order{"/in/clip.avi", "clip", withSound.Streams, "", "", ""})},
        {"the prober could not say", Local("/in/clip.avi", true),
         {Ended(StageKind::Probe, true, QString(), "/in/clip.avi")},
         Runs(Mp3Order{"/in/clip.avi", "clip", std::nullopt, "", "", ""})},
        {"the prober found no sound", Local("/in/clip.avi", true), {withoutSound},
         Finish(JobOutcome::Failed, {"The source has no audio.", cantCreate})},
        {"the PSP video made", Local("/in/clip.avi"), {Ended(StageKind::PspVideo, true, "/out/clip.mp4")},
         Finish(JobOutcome::Converted, {"Output video file: /out/clip.mp4"}, "/out/clip.mp4")},
        {"the MP3 made", Local("/in/clip.avi", true),
         {withSound, Ended(StageKind::Mp3Audio, true, "/out/clip.mp3")},
         Finish(JobOutcome::Converted, {"Output audio file: /out/clip.mp3"}, "/out/clip.mp3")},
        {"on a stick the picture follows the video", Local("/in/clip.avi"), {onStick},
         Runs(PictureOrder{"/out/clip.mp4", "/out/clip.JPG", "", 0})},
        {"the picture made or not, the video is the output", Local("/in/clip.avi"),
         {onStick, Ended(StageKind::Picture, true)},
         Finish(JobOutcome::Converted, {"Output video file: /out/clip.mp4"}, "/out/clip.mp4")},
        {"a converter that failed on a full disk", Local("/in/clip.avi"), {full},
         Finish(JobOutcome::Failed, {"The output folder's disk is full.", cantCreate})},
        {"a stage whose volume hangs", Local("/in/clip.avi"), {stalled},
         Finish(JobOutcome::Failed, {VolumeStalledLine})},
        {"a refusal's box comes before the end", Local("/in/clip.avi", true), {withSound, refused},
         Box(refused.Message)},
        {"a local file that names other files, in one line", Local("/in/clip.mp4"), {NamingOtherFiles("/in/clip.mp4")},
         Finish(JobOutcome::Failed, {notAVideo})},
        {"nor is it an MP3's source, whatever sound it names", Local("/in/clip.mp4", true),
         {NamingOtherFiles("/in/clip.mp4")}, Finish(JobOutcome::Failed, {notAVideo})},

        {"a page is fetched first", Page(), {}, Runs(PageFetchOrder{"https://site/watch?v=x"})},
        {"an entry goes to yt-dlp's tools at once", Page(false, true), {}, Runs(ToolSurveyOrder{})},
        {"a page that could not be read", Page(), {Ended(StageKind::PageFetch, false)}, Finish(JobOutcome::Failed)},
        {"a page of the old form: its stream", Page(), {Fetched("id", "token")},
         Runs(StreamDownloadOrder{{"id", "token", "Page title"}})},
        {"a page with an id but no token is one of today", Page(), {Fetched("id", "")}, Runs(ToolSurveyOrder{})},
        {"the stream to MEncoder, named after the page's id", Page(true),
         {Fetched("../id", "t"), Ended(StageKind::StreamDownload, true, "/tmp/j/id.flv")},
         Runs(MencoderOrder{"/tmp/j/id.flv", "___id"})},
        {"MEncoder's AVI of the stream becomes the PSP video titled as the page", Page(),
         {Fetched("id", "t"), Ended(StageKind::StreamDownload, true, "/tmp/j/id.flv"),
          Ended(StageKind::Mencoder, true, "/tmp/j/id.avi"), Probed("/tmp/j/id.avi", true)},
         Runs(PspVideoOrder{"/tmp/j/id.avi", "Page title", Probed("", true).Streams, "", ""})},
        {"a stream that failed", Page(), {Fetched("id", "t"), Ended(StageKind::StreamDownload, false)},
         Finish(JobOutcome::Failed)},
        {"tools found", Page(false, true), {tools}, Runs(YtDlpOrder{"https://site/watch?v=x", tools.Tools})},
        {"no yt-dlp at all", Page(false, true), {Tools(StageKind::ToolSurvey, false)},
         Finish(JobOutcome::Failed, {cantRead})},
        {"the offer comes first, even without any yt-dlp", Page(false, true),
         {Tools(StageKind::ToolSurvey, false, ToolUpdateStep::Ask)}, Ask()},
        {"Yes to the offer fetches", Page(false, true),
         {Tools(StageKind::ToolSurvey, true, ToolUpdateStep::Ask), Tools(StageKind::ToolQuestion, true)},
         Runs(ToolFetchOrder{tools.Tools})},
        {"No to the offer goes on with what there is", Page(false, true),
         {Tools(StageKind::ToolSurvey, true, ToolUpdateStep::Ask), Ended(StageKind::ToolQuestion, false)},
         Finish(JobOutcome::Failed, {cantRead})},
        {"No with a yt-dlp there", Page(false, true),
         {Tools(StageKind::ToolSurvey, true, ToolUpdateStep::Ask), [] {
              // Built with Tools and then turned into a No, so the answer still carries the yt-dlp
              // found. The row before gives a No without tools and ends in cantRead although its
              // survey had found one: the tools of the question's result count, not the survey's.
              StageResult no = Tools(StageKind::ToolQuestion, true);
              no.Succeeded = false;
              return no;
          }()},
         Runs(YtDlpOrder{"https://site/watch?v=x", tools.Tools})},
        {"a fetch without asking once the user said Yes before", Page(false, true),
         {Tools(StageKind::ToolSurvey, true, ToolUpdateStep::Fetch)}, Runs(ToolFetchOrder{tools.Tools})},
        {"after the fetch, the tools fetched", Page(false, true),
         {Tools(StageKind::ToolSurvey, false, ToolUpdateStep::Fetch), Tools(StageKind::ToolFetch, true)},
         Runs(YtDlpOrder{"https://site/watch?v=x", tools.Tools})},
        {"yt-dlp's download to the prober before the PSP stage", Page(false, true), {tools, downloaded},
         Runs(ProbeOrder{downloaded.File})},
        {"yt-dlp's download to the prober", Page(true, true), {tools, downloaded}, Runs(ProbeOrder{downloaded.File})},
        {"yt-dlp's download names other files", Page(false, true), {tools, downloaded, NamingOtherFiles(downloaded.File)},
         Finish(JobOutcome::Failed, {notAVideo})},
        {"so does the stream's AVI, for an MP3", Page(true),
         {Fetched("id", "t"), Ended(StageKind::StreamDownload, true, "/tmp/j/id.flv"),
          Ended(StageKind::Mencoder, true, "/tmp/j/id.avi"), NamingOtherFiles("/tmp/j/id.avi")},
         Finish(JobOutcome::Failed, {notAVideo})},
        {"yt-dlp failed", Page(false, true), {tools, Ended(StageKind::YtDlp, false)},
         Finish(JobOutcome::Failed, {cantRead})},
        {"a playlist within the limit", Page(), {Fetched("", ""), tools, Listing(2)},
         Finish(JobOutcome::Listed, {"Playlist: Feed, 2 videos."})},
        {"a playlist over the limit", Page(), {Fetched("", ""), tools, Listing(3)},
         Finish(JobOutcome::Listed,
                {"Playlist: Feed, 3 videos.", "The playlist holds 3 videos; the first 2 are converted."})},
        {"an empty playlist fails", Page(), {Fetched("", ""), tools, Listing(0)},
         Finish(JobOutcome::Failed, {"Playlist: Feed, 0 videos."})},
    };
    for (const PlanCase& c : cases) {
        SCOPED_TRACE(c.Case);
        // EXPECT_EQ goes on after a mismatch, so one run shows all the rows that differ, each
        // under the name traced above.
        EXPECT_EQ(NextStep(c.Request, c.Results), c.Next);
    }
}

// What yt-dlp said of its download goes with it to the converter and the picture: the title, the
// sound's language, the uploader and the page's picture, and the subtitles it fetched beside it.
TEST(JobPlanTest, WhatADownloadSaidOfItselfReachesTheStagesAfterIt)
{
    StageResult downloaded = Ended(StageKind::YtDlp, true, "/tmp/j/download.mp4");
    downloaded.Title = "A clip of today";
    downloaded.SoundLanguage = "ja";
    downloaded.Artist = "A channel";
    downloaded.PagePicture = "/tmp/j/download.webp";
    StageResult probed = Probed(downloaded.File, true);
    // The length is set so that it can be followed further: through the video stage's streams it
    // must arrive in the picture order at the end of this test.
    probed.Streams->Seconds = 120;
    const JobResults results = {Tools(StageKind::ToolSurvey, true), downloaded, probed};

    // The title is the one yt-dlp gave, not "download" from the file's name. The same results are
    // then asked about with an MP3 request, whose order also takes the artist and the cover.
    EXPECT_EQ(NextStep(Page(false, true), results),
              Runs(PspVideoOrder{downloaded.File, "A clip of today", probed.Streams, downloaded.File, "ja"}));
    EXPECT_EQ(NextStep(Page(true, true), results),
              Runs(Mp3Order{downloaded.File, "A clip of today", probed.Streams, "ja", "A channel", downloaded.PagePicture}));

    StageResult onStick = Ended(StageKind::PspVideo, true, "/out/A clip of today.mp4", downloaded.File);
    onStick.PictureFile = "/out/A clip of today.JPG";
    // The picture's seconds come from here. Without these streams the order would hold 0, as in
    // the table's stick case, instead of 120.
    onStick.Streams = probed.Streams;
    JobResults made = results;
    made.push_back(onStick);
    EXPECT_EQ(NextStep(Page(false, true), made),
              Runs(PictureOrder{onStick.File, onStick.PictureFile, downloaded.PagePicture, 120}));
}

TEST(JobPlanTest, TheOutputIsNamedAfterThePagesTitleElseTheFilesName)
{
    const StageResult downloaded = [] {
        StageResult yt = Ended(StageKind::YtDlp, true, "/tmp/j/download.mp4");
        yt.Title = "A clip of today";
        return yt;
    }();
    // Only the last suffix goes; blanks, brackets and the underscore stay as they are.
    EXPECT_EQ(JobTitle(Local("/in/My Clip_1 (HD).flv"), {}), "My Clip_1 (HD)");
    EXPECT_EQ(JobTitle(Page(), {Fetched("id", "t")}), "Page title");
    // Fetched fills in "Page title" here too, so this also shows that the download's title wins
    // over the page's.
    EXPECT_EQ(JobTitle(Page(), {Fetched("", ""), Tools(StageKind::ToolSurvey, true), downloaded}), "A clip of today");
}

TEST(JobPlanTest, WhatTheJobMadeOnTheVolumeIsKnownFromItsResults)
{
    StageResult video = Ended(StageKind::PspVideo, true, "/out/clip.mp4");
    video.PictureFile = "/out/clip.JPG";
    // The picture counts as soon as the video stage has named it, before any picture stage has
    // reported.
    EXPECT_EQ(OutputsMade({video}), (QStringList{"/out/clip.mp4", "/out/clip.JPG"}));
    // The picture is now named by two results, yet it must be listed once.
    EXPECT_EQ(OutputsMade({video, Ended(StageKind::Picture, true, "/out/clip.JPG")}),
              (QStringList{"/out/clip.mp4", "/out/clip.JPG"}));
    // An intermediate or a failed stage's file is no output of the job's.
    EXPECT_EQ(OutputsMade({Ended(StageKind::Mencoder, true, "/tmp/j/clip.avi"), Ended(StageKind::PspVideo, false)}),
              QStringList{});
}

}  // namespace
}  // namespace clipora
