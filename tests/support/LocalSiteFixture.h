// A real window whose site is a server of the test's own on 127.0.0.1, answering as the test says,
// with every job's intermediate files in a temporary folder of the test's own; with the real tools
// and the system's yt-dlp (Debian's) where the test asks for them, and skipped where that yt-dlp
// is missing.
#pragma once

#include "support/FormFixture.h"
#include "support/LocalHttpServer.h"
#include "support/WebClips.h"

#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace clipora::test {

class LocalSiteFixture : public FormFixture {
protected:
    enum class YtDlp { None, System };

    explicit LocalSiteFixture(ToolFolder::Tools tools = ToolFolder::Tools::Fake, YtDlp ytDlp = YtDlp::None)
        : FormFixture(tools), SystemYtDlp(ytDlp == YtDlp::System)
    {
    }

    // The window reads its site from the settings when it is made. A test that prepares more
    // calls this first and returns when the test is skipped.
    void SetUp() override
    {
        if (SystemYtDlp) {
            YtDlpSearchPath = SystemYtDlpFolder();
            if (YtDlpSearchPath.isEmpty())
                GTEST_SKIP() << NoSystemYtDlp;
        }
        TmpDir.emplace(TempFolder());
        Tools.WriteSettings(SiteSettings());
        FormFixture::SetUp();
    }

    void TearDown() override
    {
        FormFixture::TearDown();
        Server.Stop();
        TmpDir.reset();
    }

    // The settings that make the local server the window's site; `more` follows in the same
    // section.
    QString SiteSettings(const QString& more = {}) const
    {
        return QStringLiteral("[convert]\nsite=http://127.0.0.1:%1\n").arg(Server.Port()) + more;
    }

    // The address of `target` ("/watch?v=x") on the site.
    QString SiteUrl(const std::string& target) const { return QString::fromStdString(Server.Url(target)); }

    // Where the jobs' intermediate files go: `Temp`, unless the test keeps them elsewhere.
    virtual QString TempFolder() const { return Temp.path(); }

    QTemporaryDir Temp;
    std::optional<ScopedTemporaryFolder> TmpDir;
    // How the site answers; the test sets it in its constructor, or before it makes a request.
    SharedHandler SiteAnswer{
        [](const ReceivedRequest&, ServerConnection& c) { c.Send(Response(404, "Not Found", {}, "")); }};
    LocalHttpServer Server{[this](const ReceivedRequest& request, ServerConnection& c) { SiteAnswer(request, c); }};

private:
    bool SystemYtDlp;
};

}  // namespace clipora::test
