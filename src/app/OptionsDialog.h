// The Options dialog: which sound track a job takes, when and in which language it draws
// subtitles, and whether it evens out the loudness. It only shows and edits the choices it is
// given; the window reads them before and saves them after an OK.
#pragma once

#include "media/MediaOptions.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QLabel;

namespace clipora {

inline const QString AsMarkedChoice = QStringLiteral("As the file marks it");
inline const QString DesktopLanguageChoice = QStringLiteral("As the desktop's language");

class OptionsDialog : public QDialog {
    Q_OBJECT

public:
    // Shows `options`; a language the lists do not offer is added to its list, so it shows too.
    explicit OptionsDialog(const MediaOptions& options, QWidget* parent = nullptr);

    // The choices as the dialog shows them now.
    MediaOptions Options() const;

    // The components, reachable by their names.
    QLabel* SoundLabel = nullptr;
    QComboBox* SoundComboBox = nullptr;
    QLabel* SubtitlesLabel = nullptr;
    QComboBox* SubtitlesComboBox = nullptr;
    QLabel* SubtitleLanguageLabel = nullptr;
    QComboBox* SubtitleLanguageComboBox = nullptr;
    QCheckBox* LoudnessCheckBox = nullptr;
    QDialogButtonBox* ButtonBox = nullptr;

private:
    void CreateComponents();
    void PlaceComponents();
    void SetTabOrder();
    void ShowOptions(const MediaOptions& options);
};

}  // namespace clipora
