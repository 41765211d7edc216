// Speed and memory of a stream download: 256 MB from a server on 127.0.0.1 into a file through the
// window's HTTP client, against `curl -o` from the same server, runs alternated. The client must
// reach 90% of curl's median throughput and may grow the process's peak memory by less than
// 16 MB while it downloads (the stream goes to the file, never whole into memory).
// Exits with 1 when a target is not met, 2 when the benchmark cannot run.
#include "support/LocalHttpServer.h"
#include "net/HttpClient.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

using clipora::test::LocalHttpServer;
using clipora::test::ReceivedRequest;
using clipora::test::ServerConnection;

constexpr std::size_t BlockSize = 1024 * 1024;
constexpr std::size_t StreamSize = 256 * BlockSize;
constexpr int Runs = 5;
constexpr double RatioTarget = 0.90;
constexpr double GrowthTargetMb = 16.0;

// A value of /proc/self/status in kB ("VmRSS", "VmHWM"), -1 when missing.
long StatusKb(const std::string& key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(key + ":", 0) == 0)
            return std::stol(line.substr(key.size() + 1));
    }
    return -1;
}

// Sets the peak (VmHWM) back to the present size, so the next peak is the download's.
bool ResetPeak()
{
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    clear.flush();
    return static_cast<bool>(clear);
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

struct Run {
    double MegabytesPerSecond = 0;
    double GrowthMb = 0;
};

bool CheckSize(const QString& path)
{
    const bool whole = QFileInfo(path).size() == static_cast<qint64>(StreamSize);
    QFile::remove(path);
    if (!whole)
        std::fprintf(stderr, "download incomplete: %s\n", qPrintable(path));
    return whole;
}

bool ClientRun(const QString& url, const QString& path, Run& run)
{
    clipora::HttpClient client;
    // What the window does per event is not measured here, but the events are raised.
    long works = 0;
    client.SetEvents({[](const QString&) {}, [](std::int64_t) {}, [&works](std::int64_t) { ++works; }, [] {}});
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const bool peakReset = ResetPeak();
    const long before = StatusKb("VmRSS");
    const auto start = std::chrono::steady_clock::now();
    try {
        client.GetToDevice(url, file);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "client download failed: %s\n", error.what());
        return false;
    }
    file.close();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const long peak = StatusKb("VmHWM");
    run.MegabytesPerSecond = StreamSize / (1024.0 * 1024.0) / seconds;
    run.GrowthMb = peakReset && before >= 0 && peak >= 0 ? (peak - before) / 1024.0 : -1;
    return CheckSize(path);
}

// curl's own transfer time, so its start-up is not counted against it.
bool CurlRun(const QString& url, const QString& path, Run& run)
{
    QProcess curl;
    curl.start("curl", {"-s", "-S", "--noproxy", "*", "-o", path, "-w", "%{time_total}", url});
    if (!curl.waitForFinished(300000) || curl.exitStatus() != QProcess::NormalExit || curl.exitCode() != 0) {
        std::fprintf(stderr, "curl failed: %s\n", curl.readAllStandardError().constData());
        return false;
    }
    const double seconds = curl.readAllStandardOutput().trimmed().toDouble();
    if (seconds <= 0)
        return false;
    run.MegabytesPerSecond = StreamSize / (1024.0 * 1024.0) / seconds;
    return CheckSize(path);
}

}  // namespace

int main()
{
    // The body is made as it is sent, one block at a time.
    const std::string block(BlockSize, 'F');
    LocalHttpServer server([&block](const ReceivedRequest&, ServerConnection& connection) {
        if (!connection.Send("HTTP/1.1 200 OK\r\nContent-Type: video/x-flv\r\nContent-Length: " +
                             std::to_string(StreamSize) + "\r\n\r\n"))
            return;
        for (std::size_t sent = 0; sent < StreamSize; sent += BlockSize) {
            if (!connection.Send(block))
                return;
        }
    });
    const QString url = QString::fromStdString(server.Url("/get_video?video_id=bench&t=token"));
    QTemporaryDir folder;
    if (!folder.isValid())
        return 2;
    const QString path = folder.path() + "/stream.flv";

    std::vector<double> clientSpeeds;
    std::vector<double> curlSpeeds;
    double worstGrowth = 0;
    for (int i = 0; i < Runs; ++i) {
        Run curlRun;
        Run clientRun;
        if (!CurlRun(url, path, curlRun) || !ClientRun(url, path, clientRun))
            return 2;
        curlSpeeds.push_back(curlRun.MegabytesPerSecond);
        clientSpeeds.push_back(clientRun.MegabytesPerSecond);
        if (clientRun.GrowthMb < 0) {
            std::fprintf(stderr, "peak memory cannot be measured here\n");
            return 2;
        }
        worstGrowth = std::max(worstGrowth, clientRun.GrowthMb);
        std::printf("  run %d: curl %.0f MB/s, client %.0f MB/s, peak growth %.1f MB\n", i + 1,
                    curlRun.MegabytesPerSecond, clientRun.MegabytesPerSecond, clientRun.GrowthMb);
    }
    const double ratio = Median(clientSpeeds) / Median(curlSpeeds);
    std::printf("stream download: median client %.0f MB/s, median curl -o %.0f MB/s\n", Median(clientSpeeds),
                Median(curlSpeeds));
    std::printf("stream download throughput ratio: %.2f (target >= %.2f)\n", ratio, RatioTarget);
    std::printf("stream download peak memory growth: %.1f MB, worst of %d runs (target < %.0f MB)\n", worstGrowth,
                Runs, GrowthTargetMb);
    return ratio >= RatioTarget && worstGrowth < GrowthTargetMb ? 0 : 1;
}
