#include "support/WebClips.h"

#include "support/ToolRun.h"

#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>

namespace clipora::test {

bool MakeWebClip(const QString& path, const QString& size, int seconds)
{
    const QString duration = QString::number(seconds);
    return RunTool("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i",
                              "testsrc=size=" + size + ":rate=25:duration=" + duration, "-f", "lavfi", "-i",
                              "sine=duration=" + duration, "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt",
                              "yuv420p", "-c:a", "aac", path})
        .has_value();
}

QString SystemYtDlpFolder()
{
    const QString system = QStandardPaths::findExecutable("yt-dlp");
    return system.isEmpty() ? QString() : QFileInfo(system).absolutePath();
}

}  // namespace clipora::test
