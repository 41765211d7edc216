// Everything the window asks of the desktop: message boxes, the error report, the clipboard,
// the browser and the pickers. Tests put their own answers behind it.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

class QWidget;

namespace clipora {

// An entry a picker adds to its side bar, after the usual ones: a folder and the text it is shown
// with.
struct SidebarPlace {
    QString Folder;
    QString Label;
};

class Desktop {
public:
    virtual ~Desktop() = default;

    // A modal box with an OK button, captioned with the application title.
    virtual void ShowMessage(QWidget* owner, const QString& text) = 0;
    // A modal question with Yes and No buttons, captioned as the message boxes are; `defaultYes`
    // makes Yes the button Enter presses. True for Yes; closing the box counts as No.
    virtual bool AskQuestion(QWidget* owner, const QString& text, bool defaultYes) = 0;
    // The application's report of an error that left an event handler.
    virtual void ReportError(QWidget* owner, const QString& text) = 0;
    // The clipboard's text; empty when it holds none.
    virtual QString ClipboardText() = 0;
    virtual void OpenUrl(const QString& url) = 0;
    // A modal file-open dialog in which several files may be chosen; the chosen paths, or none
    // when cancelled.
    virtual QStringList ChooseOpenFiles(QWidget* owner, const QStringList& nameFilters,
                                        const QString& initialFile) = 0;
    // A modal file-open dialog titled `title` in which one existing file is chosen; its path, or
    // nothing when cancelled.
    virtual std::optional<QString> ChooseOpenFile(QWidget* owner, const QString& title, const QStringList& nameFilters,
                                                  const QString& initialFile) = 0;
    // A modal folder picker; the chosen folder's path, or nothing when cancelled or when the
    // choice has no file-system path. `places` join the side bar.
    virtual std::optional<QString> ChooseFolder(QWidget* owner, const QString& title, const QString& startFolder,
                                                const QList<SidebarPlace>& places) = 0;
};

}  // namespace clipora
