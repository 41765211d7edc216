/*
 * Converts between a list of inputs and the single text an edit holds. ParseFileList and
 * FormatFileList both ask QuotedPaths whether a text is in the quoted form, so writing and reading
 * agree on it; a change to that test affects both directions. ParseAddressList needs no quoting
 * and just splits at white space.
 */
#include "app/FileList.h"

#include <QRegularExpression>

#include <optional>

namespace clipora {

namespace {

constexpr QChar Quote = u'"';
constexpr QChar Blank = u' ';

qsizetype SkipBlanks(const QString& text, qsizetype at)
{
    while (at < text.size() && text[at] == Blank)
        ++at;
    return at;
}

// The paths of text in the quoted form; nothing when the text is not wholly in that form.
std::optional<QStringList> QuotedPaths(const QString& text)
{
    QStringList paths;
    qsizetype at = SkipBlanks(text, 0);
    // An empty or all-blank text is not the quoted form, so ParseFileList returns it as one path
    // instead of an empty list.
    if (at == text.size())
        return std::nullopt;
    while (at < text.size()) {
        if (text[at] != Quote)
            return std::nullopt;
        QString path;
        ++at;
        for (;;) {
            if (at == text.size())
                return std::nullopt;  // the quote never closes
            if (text[at] == Quote) {
                // A doubled quote is one quote of the path: "a""b" reads as a"b. A single one ends
                // the path.
                if (at + 1 < text.size() && text[at + 1] == Quote) {
                    path += Quote;
                    at += 2;
                    continue;
                }
                ++at;
                break;
            }
            path += text[at++];
        }
        paths.append(path);
        const qsizetype next = SkipBlanks(text, at);
        if (next == at && next < text.size())
            return std::nullopt;  // "a"b: the closing quote belongs to a name
        at = next;
    }
    return paths;
}

QString Quoted(QString path)
{
    return Quote + path.replace(Quote, QStringLiteral("\"\"")) + Quote;
}

}  // namespace

QStringList ParseFileList(const QString& text)
{
    if (std::optional<QStringList> paths = QuotedPaths(text))
        return *paths;
    return {text};
}

QString FormatFileList(const QStringList& paths)
{
    // A lone path spelled "a", quotes included, would read back as a, so it is written as """a""".
    if (paths.size() == 1 && !QuotedPaths(paths.front()))
        return paths.front();
    QStringList quoted;
    quoted.reserve(paths.size());
    for (const QString& path : paths)
        quoted.append(Quoted(path));
    return quoted.join(Blank);
}

QStringList ParseAddressList(const QString& text)
{
    const QStringList addresses = text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    return addresses.isEmpty() ? QStringList{QString()} : addresses;
}

}  // namespace clipora
