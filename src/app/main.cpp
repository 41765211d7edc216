#include "app/CliporaForm.h"
#include "app/CommandLine.h"
#include "app/TerminationSignals.h"

#include <QApplication>
#include <QDir>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

// Without a display Qt would abort with a long diagnostic; one clear line serves better.
bool DisplayAvailable()
{
    const auto set = [](const char* name) {
        const char* value = std::getenv(name);
        return value && *value;
    };
    return set("QT_QPA_PLATFORM") || set("DISPLAY") || set("WAYLAND_DISPLAY");
}

QStringList ArgumentsOf(int argc, char* argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    return arguments;
}

}  // namespace

namespace clipora {
TCliporaForm* CliporaForm = nullptr;
}

int main(int argc, char* argv[])
{
    // The application title, which captions the message boxes. No display name is set: under X11
    // and Wayland Qt would append it to every window's title ("Clipora 1.0 — Clipora").
    QApplication::setApplicationName(QStringLiteral("Clipora"));
    QApplication::setApplicationVersion(QStringLiteral(CLIPORA_VERSION));

    // Help and version need no display, so they are answered before Qt connects to one. Qt's own
    // options (-platform, -style ...) are known only once QApplication has taken them out: what
    // reads as a mistake now is read again then, unless there is no display to get that far.
    const bool display = DisplayAvailable();
    const clipora::CommandLine early = clipora::ReadCommandLine(ArgumentsOf(argc, argv), QDir::currentPath());
    if (early.Request == clipora::CommandLineRequest::Help || early.Request == clipora::CommandLineRequest::Version ||
        (early.Request == clipora::CommandLineRequest::Mistake && !display)) {
        const QCoreApplication answering(argc, argv);
        return clipora::AnswerOnTerminal(early);
    }
    if (!display) {
        std::fputs("Clipora needs a graphical display: neither DISPLAY nor WAYLAND_DISPLAY is set.\n", stderr);
        return 1;
    }
    QApplication application(argc, argv);
    const clipora::CommandLine line = clipora::ReadCommandLine(QApplication::arguments(), QDir::currentPath());
    if (line.Request != clipora::CommandLineRequest::OpenWindow)
        return clipora::AnswerOnTerminal(line);
    // Lets the desktop match the window with the menu entry (and its icon) of an installed Clipora.
    QApplication::setDesktopFileName(QStringLiteral("clipora"));
    clipora::UseClassicLook();
    clipora::FormEnvironment environment;
    // The door to the output volumes outlives the window: what a job left to delete there when the
    // window closed is deleted once the volume answers, if it does so soon.
    const std::shared_ptr<clipora::VolumeDoor> volumes = environment.Volume;
    auto form = std::make_unique<clipora::TCliporaForm>(environment);
    clipora::CliporaForm = form.get();
    clipora::EndOnTerminationSignals(*form);
    form->show();
    // After show, so that the edit filled takes the focus as it does after a drop.
    form->TakeFromCommandLine(line.Given);
    const int result = QApplication::exec();
    clipora::CliporaForm = nullptr;
    form.reset();
    volumes->Settle(environment.VolumeTimeLimit);
    return result;
}
