// A real window under test: its own program folder (fake or real converters), a desktop that
// answers without a person, and an output folder of its own.
#pragma once

#include "app/CliporaForm.h"
#include "support/FakeDesktop.h"
#include "support/FormTestAccess.h"
#include "support/QtPrinters.h"
#include "support/ToolFolder.h"

#include <QPushButton>
#include <QTemporaryDir>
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
        Form = std::make_unique<TCliporaForm>(environment);
    }

    // Destroys the window as the program's end does, which writes the settings.
    void DestroyForm() { Form.reset(); }

    // The output folder's path with a trailing "/".
    QString OutFolder() const { return Output.path() + "/"; }

    // Runs monitor ticks until the job has ended and the controls are back.
    bool WaitForJobEnd(int timeoutMs = 60000)
    {
        return RunUntil([&] { return Form->ConvertButton->isEnabled() && !FormTestAccess::TimerBusy(*Form); },
                        timeoutMs);
    }

    ToolFolder Tools;
    // The program folder the window is given; empty: the tools' folder.
    QString AppFolder;
    FakeDesktop Desk;
    QTemporaryDir Output;
    std::chrono::milliseconds StallTimeout{60000};
    std::unique_ptr<TCliporaForm> Form;
};

}  // namespace clipora::test
