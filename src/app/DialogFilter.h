// The file-open dialog's filter, kept in its "description|patterns|..." form as the one source of
// truth and turned into what the dialog needs.
#pragma once

#include <QString>
#include <QStringList>

namespace clipora {

inline const QString OpenDialogFilter = QStringLiteral(
    "All support videos|*.avi;*.rm;*.mp4;*.wmv;*.mov;*.flv;*swf|AVI videos (*.avi)|*.avi|"
    "WMV videos (*.wmv)|*.wmv|RM videos (*.rm)|*.rm|MP4 videos (*.mp4)|*.mp4|"
    "MOV videos (*.mov)|*.mov|Flash videos(*.flv,*.swf)|*.flv;*swf|All files (*.*)|*.*");

struct DialogFilterEntry {
    QString Description;
    QStringList Patterns;   // as written, e.g. "*.avi", "*swf"
};

// Splits the pair string; a trailing description without patterns is dropped.
QList<DialogFilterEntry> ParseDialogFilter(const QString& filter);

// Qt's filter texts, "Description (pat1 pat2)", with each pattern widened to match any letter
// case ("*.avi" -> "*.[aA][vV][iI]"), since names on Windows match patterns without regard to case.
QStringList QtNameFilters(const QList<DialogFilterEntry>& entries);

// Whether `fileName` matches one of the patterns, ignoring ASCII letter case.
bool MatchesDialogPatterns(const QString& fileName, const QStringList& patterns);

}  // namespace clipora
