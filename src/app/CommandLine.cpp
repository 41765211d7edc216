#include "app/CommandLine.h"

#include "base/Text.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QUrl>
#include <cstdio>

namespace clipora {

namespace {

const QCommandLineOption HelpOption({QStringLiteral("h"), QStringLiteral("help")},
                                    QStringLiteral("Show this help and exit."));
const QCommandLineOption VersionOption({QStringLiteral("v"), QStringLiteral("version")},
                                       QStringLiteral("Show the version and exit."));

void Describe(QCommandLineParser& parser)
{
    // X programs take options after one dash ("-help"), and an error then names the word typed
    // rather than each of its letters.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setApplicationDescription(QStringLiteral(
        "Turns videos into files a Sony PSP plays: a PSP MP4 (H.264, 480 x 272, AAC) or an MP3.\n"
        "Files named here fill the window's Open box (several become a row converted one after\n"
        "another); an http or https address fills the web page box. Nothing starts before Convert."));
    parser.addOption(HelpOption);
    parser.addOption(VersionOption);
    parser.addPositionalArgument(QStringLiteral("FILE|ADDRESS"),
                                 QStringLiteral("A video or sound file, or the address of a video web page."),
                                 QStringLiteral("[FILE|ADDRESS...]"));
}

// A file manager hands over paths, a browser or a terminal may hand over addresses; a drop
// carries both as addresses.
QUrl AddressOf(const QString& argument, const QString& workingFolder)
{
    const QUrl url(argument);
    const QString scheme = AsciiLower(url.scheme());
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("file"))
        return url;
    return QUrl::fromLocalFile(QDir::cleanPath(QDir(workingFolder).absoluteFilePath(argument)));
}

}  // namespace

CommandLine ReadCommandLine(const QStringList& arguments, const QString& workingFolder)
{
    QCommandLineParser parser;
    Describe(parser);
    CommandLine line;
    if (!parser.parse(arguments)) {
        line.Request = CommandLineRequest::Mistake;
        line.Mistake = parser.errorText();
        return line;
    }
    if (parser.isSet(HelpOption)) {
        line.Request = CommandLineRequest::Help;
        return line;
    }
    if (parser.isSet(VersionOption)) {
        line.Request = CommandLineRequest::Version;
        return line;
    }
    for (const QString& argument : parser.positionalArguments())
        line.Given.Urls.append(AddressOf(argument, workingFolder));
    return line;
}

int AnswerOnTerminal(const CommandLine& line)
{
    QCommandLineParser parser;
    Describe(parser);
    switch (line.Request) {
    case CommandLineRequest::Help:
        std::fputs(parser.helpText().toLocal8Bit().constData(), stdout);
        return 0;
    case CommandLineRequest::Version:
        std::fputs((QCoreApplication::applicationName() + ' ' + QCoreApplication::applicationVersion() + '\n')
                       .toLocal8Bit().constData(), stdout);
        return 0;
    case CommandLineRequest::Mistake:
        std::fputs(QStringLiteral("clipora: %1\nclipora --help lists the options.\n").arg(line.Mistake)
                       .toLocal8Bit().constData(), stderr);
        return 2;
    case CommandLineRequest::OpenWindow:
        break;
    }
    return 0;
}

}  // namespace clipora
