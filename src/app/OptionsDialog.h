// The Options dialog: which sound track a job takes, when and in which language it draws
// subtitles, whether it evens out the loudness, and whose cookies yt-dlp shows a site that asks
// who is watching. It only shows and edits the choices it is given; the window reads them before
// and saves them after an OK.
#pragma once

#include "media/MediaOptions.h"
#include "ytdlp/CookieSource.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QLabel;

namespace clipora {

inline const QString AsMarkedChoice = QStringLiteral("As the file marks it");
inline const QString DesktopLanguageChoice = QStringLiteral("As the desktop's language");
inline const QString NoBrowserChoice = QStringLiteral("No browser");
inline const QString CookiesFileChoice = QStringLiteral("Cookies file...");
inline const QString CookiesFileTitle = QStringLiteral("Choose a cookies file");

class Desktop;

class OptionsDialog : public QDialog {
    Q_OBJECT

public:
    // Shows `options` and `cookies`; a language the lists do not offer is added to its list, so it
    // shows too, as does a cookies file. The file picker is asked of `desktop`.
    OptionsDialog(const MediaOptions& options, const CookieSource& cookies, Desktop& desktop,
                  QWidget* parent = nullptr);

    // The choices as the dialog shows them now.
    MediaOptions Options() const;
    CookieSource Cookies() const;

    // The components, reachable by their names.
    QLabel* SoundLabel = nullptr;
    QComboBox* SoundComboBox = nullptr;
    QLabel* SubtitlesLabel = nullptr;
    QComboBox* SubtitlesComboBox = nullptr;
    QLabel* SubtitleLanguageLabel = nullptr;
    QComboBox* SubtitleLanguageComboBox = nullptr;
    QCheckBox* LoudnessCheckBox = nullptr;
    QLabel* CookiesLabel = nullptr;
    // "No browser", the browsers, the cookies file when there is one, and last CookiesFileChoice,
    // which asks for a file.
    QComboBox* CookiesComboBox = nullptr;
    QDialogButtonBox* ButtonBox = nullptr;

private:
    void CreateComponents();
    void PlaceComponents();
    void SetTabOrder();
    void ShowOptions(const MediaOptions& options);
    void ShowCookies(const CookieSource& cookies);
    void ShowCookiesFile(const QString& file);
    void CookiesChosen(int index);

    Desktop& Seam;
    // The entry of the choice in force: CookiesFileChoice itself never is one.
    int CookiesIndex = 0;
};

}  // namespace clipora
