// A real window under test: its own program folder (fake or real converters), a desktop that
// answers without a person, and an output folder of its own.
#pragma once

#include "app/CliporaForm.h"
#include "support/EventLoop.h"
#include "support/FakeDesktop.h"
#include "support/FormTestAccess.h"
#include "support/OpenDescriptors.h"
#include "support/QtPrinters.h"
#include "support/ScopedTemporaryFolder.h"
#include "support/TestFiles.h"
#include "support/ToolFolder.h"

#include <QPushButton>
#include <QTimer>
#include <QTemporaryDir>
#include <cstdint>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace clipora::test {

class FormFixture : public ::testing::Test {
protected:
    explicit FormFixture(ToolFolder::Tools tools = ToolFolder::Tools::Fake) : Tools(tools) {}

    void SetUp() override { CreateForm(); }
    void TearDown() override { DestroyForm(); }

    void CreateForm()
    {
        FormEnvironment environment;
        environment.DesktopSeam = &Desk;
        environment.AppFolder = AppFolder.isEmpty() ? Tools.Path() : AppFolder;
        environment.Tools = Tools.Table();
        environment.HttpStallTimeout = StallTimeout;
        environment.ProbeTimeLimit = ProbeTimeLimit;
        environment.YtDlpSearchPath = YtDlpSearchPath;
        environment.YtDlpStallLimit = YtDlpStallLimit;
        environment.VolumeTimeLimit = VolumeTimeLimit;
        environment.OwnToolFolder = OwnToolFolder;
        environment.RecordFolder = RecordFolder;
        environment.ReleaseKeyring = ReleaseKeyring;
        environment.ReleaseFingerprint = ReleaseFingerprint;
        if (Now)
            environment.Now = Now;
        if (TempNameCounterStart)
            environment.TempNameCounterStart = TempNameCounterStart;
        // The desktop's notices are recorded, never sent to a session bus of the machine.
        environment.Notify = [this](const QString& summary) { Notices.append(summary); };
        Form = std::make_unique<TCliporaForm>(environment);
    }

    // Destroys the window as the program's end does, which writes the settings.
    void DestroyForm() { Form.reset(); }

    // Lets `count` monitor ticks come, as they come while a message box is open, and shows that
    // they came. A box that a tick opens holds up that tick's handler, and Qt fires no timer again
    // inside its own handler: there the ticks that a nested event loop may bring are made by
    // calling the handler.
    void RunTicksInBox(int count)
    {
        if (!FormTestAccess::TimerBusy(*Form)) {
            EXPECT_TRUE(RunTicks(*Form->Timer, count)) << "the monitor did not tick while the box was open";
            return;
        }
        for (int tick = 0; tick < count; ++tick) {
            Form->TimerTimer();
            RunFor(0);
        }
    }

    // Runs the event loop until the job has a converter of its own running (the prober and the
    // page's requests run beside the loop), or until the job has ended.
    bool WaitForConverterStart(int timeoutMs = 30000)
    {
        return RunUntil([&] {
            return !Form->JobRunning() || (FormTestAccess::ConverterStarted(*Form) && FormTestAccess::OutputFd(*Form) >= 0);
        }, timeoutMs);
    }

    // The output folder's path with a trailing "/".
    QString OutFolder() const { return Output.path() + "/"; }

    // Runs monitor ticks until the job has ended and the controls are back.
    bool WaitForJobEnd(int timeoutMs = 60000)
    {
        return RunUntil([&] { return !Form->JobRunning(); },
                        timeoutMs);
    }

    ToolFolder Tools;
    // The program folder the window is given; empty: the tools' folder.
    QString AppFolder;
    FakeDesktop Desk;
    QStringList Notices;
    QTemporaryDir Output;
    std::chrono::milliseconds StallTimeout{60000};
    std::chrono::milliseconds ProbeTimeLimit{10000};
    // A test has a yt-dlp only where it puts one: in the program folder, or on this path.
    QString YtDlpSearchPath;
    std::chrono::milliseconds YtDlpStallLimit{60000};
    std::chrono::milliseconds VolumeTimeLimit{3000};
    // Clipora's own yt-dlp and deno go into a folder of the test's, never the user's.
    QTemporaryDir DataHome;
    QString OwnToolFolder = DataHome.path() + "/Clipora/";
    // The record of what was converted into each folder, kept there too, beside the tools' folder
    // that tests find empty when nothing was fetched.
    QString RecordFolder = DataHome.path() + "/converted/";
    // Empty: the keyring next to the program. Empty clock: the window's own.
    QString ReleaseKeyring;
    QString ReleaseFingerprint;
    std::function<QDateTime()> Now;
    // Empty: the window's own clock.
    std::function<std::uint32_t()> TempNameCounterStart;
    std::unique_ptr<TCliporaForm> Form;
};

}  // namespace clipora::test
