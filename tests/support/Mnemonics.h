// The letters that Alt and a letter lead to in a window: a button's "&" in its caption, and a
// label's "&" for its buddy.
#pragma once

#include <QAbstractButton>
#include <QLabel>
#include <QStringList>
#include <QWidget>
#include <map>
#include <optional>

namespace clipora::test {

// The letter after the caption's "&", in lower case; none for a caption without one ("&&" stands
// for a plain "&").
inline std::optional<QChar> MnemonicOf(const QString& caption)
{
    for (qsizetype i = 0; i + 1 < caption.size(); ++i) {
        if (caption.at(i) != u'&')
            continue;
        if (caption.at(i + 1) != u'&')
            return caption.at(i + 1).toLower();
        ++i;
    }
    return std::nullopt;
}

// Every caption below `root` that marks a letter, by that letter.
inline std::map<char16_t, QStringList> CaptionsByMnemonic(const QWidget& root)
{
    std::map<char16_t, QStringList> captions;
    const auto add = [&captions](const QString& caption) {
        if (const std::optional<QChar> letter = MnemonicOf(caption))
            captions[letter->unicode()].append(caption);
    };
    for (const QAbstractButton* button : root.findChildren<QAbstractButton*>())
        add(button->text());
    for (const QLabel* label : root.findChildren<QLabel*>()) {
        if (label->buddy())
            add(label->text());
    }
    return captions;
}

}  // namespace clipora::test
