#include "app/CliporaForm.h"
#include "app/TerminationSignals.h"

#include <QApplication>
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

}  // namespace

namespace clipora {
TCliporaForm* CliporaForm = nullptr;
}

int main(int argc, char* argv[])
{
    if (!DisplayAvailable()) {
        std::fputs("Clipora needs a graphical display: neither DISPLAY nor WAYLAND_DISPLAY is set.\n", stderr);
        return 1;
    }
    QApplication application(argc, argv);
    // The application title, which captions the message boxes. No display name is set: under X11
    // and Wayland Qt would append it to every window's title ("Clipora 1.0 — Clipora").
    QApplication::setApplicationName(QStringLiteral("Clipora"));
    // Lets the desktop match the window with the menu entry (and its icon) of an installed Clipora.
    QApplication::setDesktopFileName(QStringLiteral("clipora"));
    clipora::UseClassicLook();
    auto form = std::make_unique<clipora::TCliporaForm>();
    clipora::CliporaForm = form.get();
    clipora::EndOnTerminationSignals(*form);
    form->show();
    const int result = QApplication::exec();
    clipora::CliporaForm = nullptr;
    form.reset();
    return result;
}
