// The plan of a job as one table: the user's choices and the results of the stages so far in, the
// next stage (and what it works on) or the job's end with its last lines out.
#include "jobs/JobPlan.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

namespace clipora {

void PrintTo(const JobStep& step, std::ostream* out)
{
    static const char* const Kinds[] = {"PageFetch", "StreamDownload", "ToolSurvey", "ToolQuestion",
                                        "ToolFetch", "YtDlp", "Probe", "Mencoder", "PspVideo", "Mp3Audio",
                                        "Picture"};
    static const char* const Outcomes[] = {"Converted", "Failed", "Stopped", "Listed"};
    switch (step.What) {
    case JobStep::Act::Run:
        *out << "run " << Kinds[static_cast<int>(step.Kind)] << " on \"" << step.Input.toStdString() << "\"";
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

JobRequest Local(const QString& input, bool mp3 = false)
{
    JobRequest request;
    request.Input = input;
    request.Folder = "/out";
    request.Mp3 = mp3;
    return request;
}

JobRequest Page(bool mp3 = false, bool entry = false)
{
    JobRequest request;
    request.PageInput = true;
    request.Input = "https://site/watch?v=x";
    request.Folder = "/out";
    request.Mp3 = mp3;
    if (entry)
        request.Entry = ListedEntry{request.Input, "x", "Listed title"};
    request.PlaylistLimit = 2;
    return request;
}

StageResult Ended(StageKind kind, bool succeeded, const QString& file = QString(), const QString& input = QString())
{
    StageResult result;
    result.Kind = kind;
    result.Succeeded = succeeded;
    result.File = file;
    result.Input = input;
    return result;
}

StageResult Fetched(const QString& id, const QString& token)
{
    StageResult page = Ended(StageKind::PageFetch, true);
    page.Page = {id, token, "Page title"};
    return page;
}

StageResult Tools(StageKind kind, bool found, ToolUpdateStep step = ToolUpdateStep::None)
{
    StageResult tools = Ended(kind, true);
    if (found)
        tools.Tools.YtDlp = FoundTool{"/usr/bin/yt-dlp", ToolOrigin::SearchPath};
    tools.UpdateStep = step;
    return tools;
}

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
    StageResult probe = Ended(StageKind::Probe, true, QString(), input);
    probe.Streams = SourceStreams{};
    probe.Streams->NamesOtherFiles = true;
    return probe;
}

StageResult Listing(int entries)
{
    StageResult listed = Ended(StageKind::YtDlp, true);
    listed.Listing = PlaylistListing{"Feed", entries, {}};
    for (int i = 0; i < entries; ++i)
        listed.Listing->Entries.push_back({QString("https://site/v/%1").arg(i), QString::number(i), ""});
    return listed;
}

JobStep Stage(StageKind kind, const QString& input = QString())
{
    JobStep step;
    step.What = JobStep::Act::Run;
    step.Kind = kind;
    step.Input = input;
    return step;
}

JobStep Finish(JobOutcome outcome, const QStringList& lines = {}, const QString& output = QString())
{
    JobStep step;
    step.Outcome = outcome;
    step.Lines = lines;
    step.Output = output;
    return step;
}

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

struct PlanCase {
    const char* Case;
    JobRequest Request;
    JobResults Results;
    JobStep Next;
};

TEST(JobPlanTest, TheRequestAndTheResultsSoFarGiveTheNextStep)
{
    const QString cantCreate = "Can't create output file.";
    const QString cantRead = "Can't read Youtube video information.";
    const QString notAVideo = "The source is not a video: it names other files.";
    StageResult stalled = Ended(StageKind::PspVideo, false);
    stalled.Stalled = true;
    StageResult refused = Ended(StageKind::Mp3Audio, false);
    refused.Message = "Not enough free space in the output folder: about 12 MB needed, 3 MB free.";
    StageResult full = Ended(StageKind::PspVideo, false);
    full.DiskFull = true;
    StageResult onStick = Ended(StageKind::PspVideo, true, "/out/clip.mp4", "/in/clip.avi");
    onStick.PictureFile = "/out/clip.JPG";
    const StageResult downloaded = Ended(StageKind::YtDlp, true, "/tmp/job/download.webm");

    const std::vector<PlanCase> cases = {
        {"a local video is probed first", Local("/in/clip.avi"), {}, Stage(StageKind::Probe, "/in/clip.avi")},
        {"the prober's answer to the PSP stage", Local("/in/clip.avi"), {Probed("/in/clip.avi", true)},
         Stage(StageKind::PspVideo, "/in/clip.avi")},
        {"a source without sound still becomes a PSP video", Local("/in/clip.avi"), {Probed("/in/clip.avi", false)},
         Stage(StageKind::PspVideo, "/in/clip.avi")},
        {"a local MP3 is probed first", Local("/in/clip.avi", true), {}, Stage(StageKind::Probe, "/in/clip.avi")},
        {"Flash video goes through MEncoder, any letter case", Local("/in/clip.FlV"), {},
         Stage(StageKind::Mencoder, "/in/clip.FlV")},
        {"so does SWF", Local("/in/clip.swf", true), {}, Stage(StageKind::Mencoder, "/in/clip.swf")},
        {"MEncoder's AVI to the prober", Local("/in/clip.flv"), {Ended(StageKind::Mencoder, true, "/tmp/j/clip.avi")},
         Stage(StageKind::Probe, "/tmp/j/clip.avi")},
        {"MEncoder's AVI to the prober before an MP3", Local("/in/clip.flv", true),
         {Ended(StageKind::Mencoder, true, "/tmp/j/clip.avi")}, Stage(StageKind::Probe, "/tmp/j/clip.avi")},
        {"MEncoder without output", Local("/in/clip.flv"), {Ended(StageKind::Mencoder, false)},
         Finish(JobOutcome::Failed, {cantCreate})},
        {"the prober found sound", Local("/in/clip.avi", true), {Probed("/in/clip.avi", true)},
         Stage(StageKind::Mp3Audio, "/in/clip.avi")},
        {"the prober could not say", Local("/in/clip.avi", true),
         {Ended(StageKind::Probe, true, QString(), "/in/clip.avi")}, Stage(StageKind::Mp3Audio, "/in/clip.avi")},
        {"the prober found no sound", Local("/in/clip.avi", true), {Probed("/in/clip.avi", false)},
         Finish(JobOutcome::Failed, {"The source has no audio.", cantCreate})},
        {"the PSP video made", Local("/in/clip.avi"), {Ended(StageKind::PspVideo, true, "/out/clip.mp4")},
         Finish(JobOutcome::Converted, {"Output video file: /out/clip.mp4"}, "/out/clip.mp4")},
        {"the MP3 made", Local("/in/clip.avi", true),
         {Probed("/in/clip.avi", true), Ended(StageKind::Mp3Audio, true, "/out/clip.mp3")},
         Finish(JobOutcome::Converted, {"Output audio file: /out/clip.mp3"}, "/out/clip.mp3")},
        {"on a stick the picture follows the video", Local("/in/clip.avi"), {onStick},
         Stage(StageKind::Picture, "/out/clip.mp4")},
        {"the picture made or not, the video is the output", Local("/in/clip.avi"),
         {onStick, Ended(StageKind::Picture, true)},
         Finish(JobOutcome::Converted, {"Output video file: /out/clip.mp4"}, "/out/clip.mp4")},
        {"a converter that failed on a full disk", Local("/in/clip.avi"), {full},
         Finish(JobOutcome::Failed, {"The output folder's disk is full.", cantCreate})},
        {"a stage whose volume hangs", Local("/in/clip.avi"), {stalled},
         Finish(JobOutcome::Failed, {VolumeStalledLine})},
        {"a refusal's box comes before the end", Local("/in/clip.avi", true), {Probed("/in/clip.avi", true), refused},
         Box(refused.Message)},
        {"a local file that names other files, in one line", Local("/in/clip.mp4"), {NamingOtherFiles("/in/clip.mp4")},
         Finish(JobOutcome::Failed, {notAVideo})},
        {"nor is it an MP3's source, whatever sound it names", Local("/in/clip.mp4", true),
         {NamingOtherFiles("/in/clip.mp4")}, Finish(JobOutcome::Failed, {notAVideo})},

        {"a page is fetched first", Page(), {}, Stage(StageKind::PageFetch, "https://site/watch?v=x")},
        {"an entry goes to yt-dlp's tools at once", Page(false, true), {}, Stage(StageKind::ToolSurvey)},
        {"a page that could not be read", Page(), {Ended(StageKind::PageFetch, false)}, Finish(JobOutcome::Failed)},
        {"a page of the old form: its stream", Page(), {Fetched("id", "token")}, Stage(StageKind::StreamDownload)},
        {"a page with an id but no token is one of today", Page(), {Fetched("id", "")}, Stage(StageKind::ToolSurvey)},
        {"the stream to MEncoder", Page(true),
         {Fetched("id", "t"), Ended(StageKind::StreamDownload, true, "/tmp/j/id.flv")},
         Stage(StageKind::Mencoder, "/tmp/j/id.flv")},
        {"a stream that failed", Page(), {Fetched("id", "t"), Ended(StageKind::StreamDownload, false)},
         Finish(JobOutcome::Failed)},
        {"tools found", Page(false, true), {Tools(StageKind::ToolSurvey, true)}, Stage(StageKind::YtDlp)},
        {"no yt-dlp at all", Page(false, true), {Tools(StageKind::ToolSurvey, false)},
         Finish(JobOutcome::Failed, {cantRead})},
        {"the offer comes first, even without any yt-dlp", Page(false, true),
         {Tools(StageKind::ToolSurvey, false, ToolUpdateStep::Ask)}, Ask()},
        {"Yes to the offer fetches", Page(false, true),
         {Tools(StageKind::ToolSurvey, true, ToolUpdateStep::Ask), Tools(StageKind::ToolQuestion, true)},
         Stage(StageKind::ToolFetch)},
        {"No to the offer goes on with what there is", Page(false, true),
         {Tools(StageKind::ToolSurvey, true, ToolUpdateStep::Ask), Ended(StageKind::ToolQuestion, false)},
         Finish(JobOutcome::Failed, {cantRead})},
        {"No with a yt-dlp there", Page(false, true),
         {Tools(StageKind::ToolSurvey, true, ToolUpdateStep::Ask), [] {
              StageResult no = Tools(StageKind::ToolQuestion, true);
              no.Succeeded = false;
              return no;
          }()},
         Stage(StageKind::YtDlp)},
        {"a fetch without asking once the user said Yes before", Page(false, true),
         {Tools(StageKind::ToolSurvey, true, ToolUpdateStep::Fetch)}, Stage(StageKind::ToolFetch)},
        {"after the fetch, the tools there are", Page(false, true),
         {Tools(StageKind::ToolSurvey, true, ToolUpdateStep::Fetch), Tools(StageKind::ToolFetch, true)},
         Stage(StageKind::YtDlp)},
        {"yt-dlp's download to the prober before the PSP stage", Page(false, true),
         {Tools(StageKind::ToolSurvey, true), downloaded}, Stage(StageKind::Probe, downloaded.File)},
        {"yt-dlp's download to the prober", Page(true, true), {Tools(StageKind::ToolSurvey, true), downloaded},
         Stage(StageKind::Probe, downloaded.File)},
        {"yt-dlp's download names other files", Page(false, true),
         {Tools(StageKind::ToolSurvey, true), downloaded, NamingOtherFiles(downloaded.File)},
         Finish(JobOutcome::Failed, {notAVideo})},
        {"so does the stream's AVI, for an MP3", Page(true),
         {Fetched("id", "t"), Ended(StageKind::StreamDownload, true, "/tmp/j/id.flv"),
          Ended(StageKind::Mencoder, true, "/tmp/j/id.avi"), NamingOtherFiles("/tmp/j/id.avi")},
         Finish(JobOutcome::Failed, {notAVideo})},
        {"yt-dlp failed", Page(false, true), {Tools(StageKind::ToolSurvey, true), Ended(StageKind::YtDlp, false)},
         Finish(JobOutcome::Failed, {cantRead})},
        {"a playlist within the limit", Page(), {Fetched("", ""), Tools(StageKind::ToolSurvey, true), Listing(2)},
         Finish(JobOutcome::Listed, {"Playlist: Feed, 2 videos."})},
        {"a playlist over the limit", Page(), {Fetched("", ""), Tools(StageKind::ToolSurvey, true), Listing(3)},
         Finish(JobOutcome::Listed,
                {"Playlist: Feed, 3 videos.", "The playlist holds 3 videos; the first 2 are converted."})},
        {"an empty playlist fails", Page(), {Fetched("", ""), Tools(StageKind::ToolSurvey, true), Listing(0)},
         Finish(JobOutcome::Failed, {"Playlist: Feed, 0 videos."})},
    };
    for (const PlanCase& c : cases) {
        SCOPED_TRACE(c.Case);
        EXPECT_EQ(NextStep(c.Request, c.Results), c.Next);
    }
}

TEST(JobPlanTest, TheOutputIsNamedAfterThePagesTitleElseTheFilesName)
{
    const StageResult downloaded = [] {
        StageResult yt = Ended(StageKind::YtDlp, true, "/tmp/j/download.mp4");
        yt.Title = "A clip of today";
        return yt;
    }();
    EXPECT_EQ(JobTitle(Local("/in/My Clip_1 (HD).flv"), {}), "My Clip_1 (HD)");
    EXPECT_EQ(JobTitle(Page(), {Fetched("id", "t")}), "Page title");
    EXPECT_EQ(JobTitle(Page(), {Fetched("", ""), Tools(StageKind::ToolSurvey, true), downloaded}), "A clip of today");
    EXPECT_EQ(AviName(Page(), {Fetched("../id", "t")}), "___id");
    EXPECT_EQ(AviName(Local("/in/clip.flv"), {}), "clip");
    EXPECT_EQ(SubtitlesBeside(Local("/in/film.mkv"), {}), "/in/film.mkv");
    EXPECT_EQ(SubtitlesBeside(Page(), {Fetched("id", "t")}), "");
    EXPECT_EQ(SubtitlesBeside(Page(false, true), {Tools(StageKind::ToolSurvey, true), downloaded}), downloaded.File);
}

TEST(JobPlanTest, WhatTheJobMadeOnTheVolumeIsKnownFromItsResults)
{
    StageResult video = Ended(StageKind::PspVideo, true, "/out/clip.mp4");
    video.PictureFile = "/out/clip.JPG";
    EXPECT_EQ(OutputsMade({video}), (QStringList{"/out/clip.mp4", "/out/clip.JPG"}));
    EXPECT_EQ(OutputsMade({video, Ended(StageKind::Picture, true, "/out/clip.JPG")}),
              (QStringList{"/out/clip.mp4", "/out/clip.JPG"}));
    // An intermediate or a failed stage's file is no output of the job's.
    EXPECT_EQ(OutputsMade({Ended(StageKind::Mencoder, true, "/tmp/j/clip.avi"), Ended(StageKind::PspVideo, false)}),
              QStringList{});
}

}  // namespace
}  // namespace clipora
