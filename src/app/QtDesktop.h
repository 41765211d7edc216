#pragma once

#include "app/Desktop.h"

namespace clipora {

// The real desktop: Qt's message boxes, clipboard, browser hand-off and dialogs.
class QtDesktop : public Desktop {
public:
    void ShowMessage(QWidget* owner, const QString& text) override;
    void ReportError(QWidget* owner, const QString& text) override;
    QString ClipboardText() override;
    void OpenUrl(const QString& url) override;
    std::optional<QString> ChooseOpenFile(QWidget* owner, const QStringList& nameFilters,
                                          const QString& initialFile) override;
    std::optional<QString> ChooseFolder(QWidget* owner, const QString& title,
                                        const QString& startFolder) override;
};

}  // namespace clipora
