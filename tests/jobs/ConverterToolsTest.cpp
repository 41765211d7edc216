// The command forms as the converters receive them.
#include "jobs/ConverterTools.h"

#include <gtest/gtest.h>

namespace clipora {
namespace {

QStringList Words(const QString& line)
{
    return line.split(' ');
}

TEST(ConverterToolsTest, FormsAreArgumentVectorsWithPathsUntouched)
{
    const QString in = "/v/a \"b\" c.flv";
    const QString out = "/o/x y.avi";
    EXPECT_EQ(MencoderAviForm("/app/", in, out),
              (QStringList{"/app/mencoder", in, "-o", out, "-vf", "pp=lb", "-oac", "mp3lame", "-ovc", "lavc"}));
    EXPECT_EQ(FfmpegAudioForm("/app/", in, out), (QStringList{"/app/ffmpeg", "-y", "-i", in, out}));
    EXPECT_EQ(FfmpegPspForm("/app/", "IN", "OUT"),
              Words("/app/ffmpeg -y -i IN -map 0:v:0 -map 0:a:0 -vf "
                    "scale=480:272:force_original_aspect_ratio=decrease:force_divisible_by=2,"
                    "pad=480:272:(ow-iw)/2:(oh-ih)/2,setsar=1 -r 30000/1001 -pix_fmt yuv420p -c:v libx264 "
                    "-profile:v main -level:v 2.1 -x264-params ref=2:bframes=1:b-pyramid=none:weightp=0 "
                    "-b:v 640k -maxrate 768k -bufsize 1536k -c:a aac -b:a 128k -ar 48000 -ac 2 -f psp OUT"));
}

}  // namespace
}  // namespace clipora
