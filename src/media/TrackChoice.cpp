#include "media/TrackChoice.h"

#include "base/Languages.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

namespace clipora {

namespace {

// The sound track in the language asked for; else the one the source marks as default; else the first.
const AudioTrack* ChooseAudio(const std::vector<AudioTrack>& tracks, const QString& wanted)
{
    if (tracks.empty())
        return nullptr;
    for (const AudioTrack& track : tracks) {
        if (SameLanguage(track.Language, wanted))
            return &track;
    }
    for (const AudioTrack& track : tracks) {
        if (track.Default)
            return &track;
    }
    return &tracks.front();
}

// A forced track in the sound's language (the foreign parts of a film), drawn whatever the setting;
// else, when the setting calls for subtitles, a full track in the subtitle language, a forced one in
// it, or the one marked as default; and, always wanted, the first when no track says its language.
std::optional<SubtitleTrack> ChooseSubtitle(const std::vector<SubtitleTrack>& tracks, const MediaOptions& options,
                                            const QString& soundLanguage, const QString& subtitleLanguage)
{
    for (const SubtitleTrack& track : tracks) {
        if (track.Forced && SameLanguage(track.Language, soundLanguage))
            return track;
    }
    const bool wanted = options.Subtitles == SubtitleMode::Always ||
                        (options.Subtitles == SubtitleMode::Foreign && !LanguageCode(soundLanguage).isEmpty() &&
                         !SameLanguage(soundLanguage, subtitleLanguage));
    if (!wanted)
        return std::nullopt;
    for (const bool forced : {false, true}) {
        for (const SubtitleTrack& track : tracks) {
            if (track.Forced == forced && SameLanguage(track.Language, subtitleLanguage))
                return track;
        }
    }
    for (const SubtitleTrack& track : tracks) {
        if (track.Default)
            return track;
    }
    // Tracks none of which says its language (a DVD's own VOB: its languages are in the IFO beside
    // it) may each be in the one wanted; asked for subtitles always, the user gets the first.
    const bool noneSaysItsLanguage = std::all_of(tracks.begin(), tracks.end(), [](const SubtitleTrack& track) {
        return LanguageCode(track.Language).isEmpty();
    });
    if (options.Subtitles == SubtitleMode::Always && noneSaysItsLanguage && !tracks.empty())
        return tracks.front();
    return std::nullopt;
}

QString SoundPart(const SourceStreams& streams, const QString& soundLanguage)
{
    if (streams.AudioTracks.empty())
        return QStringLiteral("No sound");
    QString part = QStringLiteral("Sound: ") + LanguageName(soundLanguage);
    if (streams.AudioTracks.size() > 1)
        part += QStringLiteral(" (%1 tracks)").arg(streams.AudioTracks.size());
    return part;
}

}  // namespace

SubtitleDrawing DrawingOf(const QString& codec)
{
    // The text codecs FFmpeg decodes into what libass draws, and the picture codecs it decodes.
    static const QStringList text = {"subrip", "srt", "ass", "ssa", "webvtt", "mov_text", "text", "microdvd",
                                     "mpl2", "sami", "subviewer", "subviewer1", "vplayer", "realtext", "stl"};
    static const QStringList bitmap = {"hdmv_pgs_subtitle", "dvd_subtitle", "dvb_subtitle", "xsub"};
    if (text.contains(codec))
        return SubtitleDrawing::Text;
    if (bitmap.contains(codec))
        return SubtitleDrawing::Bitmap;
    return SubtitleDrawing::None;
}

TrackChoice ChooseTracks(const SourceStreams& streams, const std::vector<SubtitleTrack>& sidecars,
                         const MediaOptions& options, const QString& desktopLanguage, const QString& soundLanguage,
                         bool audioOnly)
{
    TrackChoice choice;
    choice.Selection.EvenLoudness = options.EvenLoudness;
    QString sound = soundLanguage;
    if (const AudioTrack* audio = ChooseAudio(streams.AudioTracks, options.Sound)) {
        // A source of one sound track keeps the forms it always had.
        if (streams.AudioTracks.size() > 1)
            choice.Selection.Audio = audio->Index;
        choice.Selection.SampleRate = audio->SampleRate;
        if (!LanguageCode(audio->Language).isEmpty())
            sound = audio->Language;
    }
    if (audioOnly) {
        // The MP3 names the cover it keeps: no picture of a film, only the one made for the sound.
        if (streams.CoverArt)
            choice.Selection.Cover = streams.CoverIndex;
        if (streams.AudioTracks.size() > 1)
            choice.Line = SoundPart(streams, sound) + ".";
        return choice;
    }

    // A file the user (or yt-dlp) put beside the video was put there for this.
    std::vector<SubtitleTrack> subtitles = sidecars;
    subtitles.insert(subtitles.end(), streams.Subtitles.begin(), streams.Subtitles.end());
    const QString subtitleLanguage = options.SubtitleLanguage.isEmpty() ? desktopLanguage : options.SubtitleLanguage;
    std::optional<SubtitleTrack> subtitle = ChooseSubtitle(subtitles, options, sound, subtitleLanguage);
    if (subtitle && DrawingOf(subtitle->Codec) == SubtitleDrawing::None) {
        choice.UndrawableLine = QStringLiteral("The %1 subtitles (%2) cannot be drawn into the picture; the video is "
                                               "converted without them.")
                                    .arg(LanguageName(subtitle->Language), subtitle->Codec);
        subtitle.reset();
    }
    choice.Selection.Subtitle = subtitle;
    if (streams.AudioTracks.size() > 1 || !subtitles.empty()) {
        choice.Line = SoundPart(streams, sound) + "; " +
                      (subtitle ? QStringLiteral("subtitles: %1, drawn into the picture.").arg(LanguageName(subtitle->Language))
                                : QStringLiteral("no subtitles."));
    }
    return choice;
}

std::vector<SubtitleTrack> SidecarSubtitles(const QString& video)
{
    const QFileInfo source(video);
    const QString base = source.completeBaseName();
    std::vector<SubtitleTrack> found;
    const QDir folder = source.absoluteDir();
    // A name filter would read "[" or "*" of the base name as a pattern.
    const QStringList names = folder.entryList(QDir::Files | QDir::Readable, QDir::Name);
    for (const QString& name : names) {
        if (!name.startsWith(base + '.') || name == source.fileName())
            continue;
        // "film.en.forced.srt": between the base name and the extension, only a language and "forced".
        QStringList parts = name.mid(base.size() + 1).split('.');
        const QString extension = parts.takeLast().toLower();
        const QString codec = extension == "srt"                    ? QStringLiteral("subrip")
                              : extension == "ass" || extension == "ssa" ? QStringLiteral("ass")
                              : extension == "vtt"                  ? QStringLiteral("webvtt")
                                                                    : QString();
        if (codec.isEmpty())
            continue;
        SubtitleTrack track;
        track.File = folder.filePath(name);
        track.Codec = codec;
        // Whoever put it there meant it for this video: it stands as the track marked default.
        track.Default = true;
        bool understood = true;
        for (const QString& part : parts) {
            if (part.compare(QStringLiteral("forced"), Qt::CaseInsensitive) == 0)
                track.Forced = true;
            else if (!LanguageCode(part).isEmpty() && track.Language.isEmpty())
                track.Language = LanguageCode(part);
            else
                understood = false;
        }
        // "film.part2.srt" belongs to another video.
        if (understood)
            found.push_back(track);
    }
    return found;
}

}  // namespace clipora
