// A real window under test: its own program folder (fake or real converters), a desktop that
// answers without a person, and an output folder of its own.
#pragma once

#include "app/CliporaForm.h"
#include "support/EventLoop.h"
#include "support/FakeDesktop.h"
#include "support/FormTestAccess.h"
#include "support/OpenDescriptors.h"
#include "support/ProcessChecks.h"
#include "support/QtPrinters.h"
#include "support/ScopedTemporaryFolder.h"
#include "support/TestFiles.h"
#include "support/ToolFolder.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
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
        environment.Cores = [this] { return Cores; };
        environment.OwnToolFolder = OwnToolFolder;
        environment.RecordFolder = RecordFolder;
        environment.Volume = Volume;
        environment.Prober = Prober;
        environment.ReleaseKeyring = ReleaseKeyring;
        environment.ReleaseFingerprint = ReleaseFingerprint;
        if (Now)
            environment.Now = Now;
        if (TempNameCounterStart)
            environment.TempNameCounterStart = TempNameCounterStart;
        // The desktop's notices are recorded, never sent to a session bus of the machine.
        environment.Notify = [this](const QString& summary) { Notices.append(summary); };
        Form = std::make_unique<TCliporaForm>(environment);
        Heartbeat.setInterval(100);
        Heartbeat.start();
    }

    // Destroys the window as the program's end does, which writes the settings.
    void DestroyForm() { Form.reset(); }

    // Lets the event loop turn `count` times of the heartbeat while a box is open, and shows that it
    // did: whatever could act behind the box had its chance.
    void RunTicksInBox(int count)
    {
        EXPECT_TRUE(RunTicks(Heartbeat, count)) << "the event loop did not turn while the box was open";
    }

    // Runs the event loop until the job has a converter of its own running (the prober and the
    // page's requests run beside the loop), or until the job has ended.
    bool WaitForConverterStart(int timeoutMs = 30000)
    {
        return RunUntil([&] {
            return !Form->JobRunning() || (FormTestAccess::ConverterStarted(*Form) && FormTestAccess::OutputFd(*Form) >= 0);
        }, timeoutMs);
    }

    // Converts the local file `input` into the output folder as the user does, with Convert.
    void ClickConvert(const QString& input, bool mp3 = false)
    {
        Form->OpenRadioButton->setChecked(true);
        Form->OpenEdit->setText(input);
        Form->FolderEdit->setText(Output.path());
        Form->AudioCheckBox->setChecked(mp3);
        Form->ConvertButton->click();
    }

    // Runs the event loop until the Convert click has its answers about its files and folder from
    // their volumes, and with them its refusal or its job.
    bool WaitForClickAnswer(int timeoutMs = 20000)
    {
        return RunUntil([&] { return !FormTestAccess::ClickAwaitsVolumes(*Form); }, timeoutMs);
    }

    // The output folder's path with a trailing "/".
    QString OutFolder() const { return Output.path() + "/"; }

    // Runs the event loop until the job has ended and the controls are back, and what it left to
    // delete on the output volume is deleted.
    bool WaitForJobEnd(int timeoutMs = 60000)
    {
        return RunUntil([&] { return !Form->JobRunning(); }, timeoutMs) && SettleVolumes();
    }

    // Waits until nothing is left to do on the output volumes: what a stopped or failed job had
    // deleted there beside the window is gone.
    bool SettleVolumes() { return Volume->Settle(std::chrono::seconds(20)); }

    // The children of this process that are a job's: all but the program's kept prober, which
    // outlives every job.
    QList<pid_t> JobChildren() const { return test::ChildrenOfThisProcessBut(Prober->ServerId()); }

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
    // The processors the window's rows may use: four, however many this machine has, so that a row
    // converts alike on every machine the tests run on.
    int Cores = 4;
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
    // The door to the output volumes, shared by every window the test makes.
    std::shared_ptr<VolumeDoor> Volume = std::make_shared<VolumeDoor>(FoldedOnFat);
    // The prober kept for the fixture's windows, as the program keeps one for its life.
    std::shared_ptr<ProbeService> Prober = std::make_shared<ProbeService>();
    std::unique_ptr<TCliporaForm> Form;
    // Ticks every 100 ms while the test runs: a test that counts its ticks knows the event loop
    // turned, and so that whatever was due in it had its chance.
    QTimer Heartbeat;
};

}  // namespace clipora::test
