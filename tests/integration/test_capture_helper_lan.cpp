// Raw discovery for a user who is not root: an installed capture helper, root:group 0750 with the two
// capture rights, serves the members of its group; everybody else gets UDP search and the notice why.
// The user is a throwaway identity (an unused uid and gid with no account) on the simulated LAN.
#include "SimLanChild.h"

#include <QDir>
#include <QFileInfo>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kChildTimeoutMs = 180000;
constexpr uint kUserId = 64123;
// The helper's group; the user's own group is another one.
constexpr uint kGroupId = 64124;
const QString kUdpCamera = SimLanChild::cameraMac(0);
const QString kRawOnlyCamera = SimLanChild::cameraMac(1);
const char* const kUdpOnlyNotice = "only UDP search will run";

QByteArray fleet()
{
    QJsonObject rawOnly = SimLanChild::camera(1, true, QStringLiteral("Secret-123"));
    rawOnly.insert(QStringLiteral("faults"), QJsonObject{{QStringLiteral("rawSearchOnly"), true}});
    return SimLanChild::fleet(
        QJsonArray{SimLanChild::camera(0, true, QStringLiteral("Secret-123")), rawOnly});
}

bool run(const QString& program, const QStringList& args)
{
    return QProcess::execute(program, args) == 0;
}

// A copy of the program beside a helper installed as the package installs it, in a folder the user can
// read; the program is a hard link, so nothing large is copied.
class InstalledCopy
{
public:
    InstalledCopy() : m_dir(TestSupport::binDir() + QStringLiteral("/capture-user-XXXXXX"))
    {
        const QString bin = TestSupport::binDir();
        m_ok = m_dir.isValid() && ::chmod(QFile::encodeName(m_dir.path()).constData(), 0755) == 0 &&
               ::link(QFile::encodeName(bin + QStringLiteral("/kestrix-cli")).constData(),
                      QFile::encodeName(program()).constData()) == 0 &&
               QFile::copy(bin + QStringLiteral("/kestrix-capture"), helper()) &&
               run(QStringLiteral("chown"), {QStringLiteral("0:%1").arg(kGroupId), helper()}) &&
               run(QStringLiteral("chmod"), {QStringLiteral("0750"), helper()}) &&
               run(QStringLiteral("setcap"), {QStringLiteral("cap_net_raw,cap_net_admin+ep"), helper()}) &&
               QDir().mkpath(home()) && run(QStringLiteral("chown"), {QString::number(kUserId), home()});
    }

    bool ok() const { return m_ok; }
    QString program() const { return m_dir.filePath(QStringLiteral("kestrix-cli")); }
    QString helper() const { return m_dir.filePath(QStringLiteral("kestrix-capture")); }
    QString home() const { return m_dir.filePath(QStringLiteral("home")); }

    // The program as the throwaway user, with or without the helper's group.
    void start(QProcess& process, bool inGroup, const QStringList& args) const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), home());
        environment.insert(QStringLiteral("KESTRIX_HOME"), home());
        process.setProcessEnvironment(environment);
        const QString id = QString::number(kUserId);
        process.start(QStringLiteral("setpriv"),
                      QStringList{QStringLiteral("--reuid=") + id, QStringLiteral("--regid=") + id,
                                  inGroup ? QStringLiteral("--groups=%1").arg(kGroupId)
                                          : QStringLiteral("--clear-groups"),
                                  QStringLiteral("--"), program()} +
                          args);
    }

    // Searches the simulated LAN as the user; the found MACs in out, the notices in err.
    TestSupport::ProgramRun search(bool inGroup) const
    {
        QProcess process;
        start(process, inGroup,
              {QStringLiteral("search"), QStringLiteral("--adapter"), SimLanChild::adapters().value(0),
               QStringLiteral("--seconds"), QStringLiteral("4")});
        TestSupport::ProgramRun result;
        if (process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit)
            result.exitCode = process.exitCode();
        result.out = process.readAllStandardOutput();
        result.err = process.readAllStandardError();
        return result;
    }

    // Helpers started from this copy that are still running, and how many of them have opened their
    // adapter: those hold no rights any more (a helper that only answered whether it may capture still
    // holds them while it ends).
    int runningHelpers(int* opened = nullptr) const
    {
        int count = 0;
        for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
            if (QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget() != helper())
                continue;
            ++count;
            QFile status(QStringLiteral("/proc/%1/status").arg(pid));
            const QByteArray text = status.open(QIODevice::ReadOnly) ? status.readAll() : QByteArray();
            if (opened && text.contains("CapPrm:\t0000000000000000") &&
                text.contains("CapEff:\t0000000000000000"))
                ++*opened;
        }
        return count;
    }

private:
    QTemporaryDir m_dir;
    bool m_ok = false;
};

TEST(CaptureHelperOnLan, OutsideTheGroupOnlyUdpInsideItRawThroughTheHelper)
{
    if (!SimLanChild::inside()) {
        SimLanChild::runInside(fleet(), kChildTimeoutMs);
        return;
    }
    const InstalledCopy copy;
    ASSERT_TRUE(copy.ok());

    const TestSupport::ProgramRun outsider = copy.search(false);
    EXPECT_EQ(outsider.exitCode, 0) << outsider.err.toStdString();
    EXPECT_TRUE(outsider.err.contains(kUdpOnlyNotice)) << outsider.err.toStdString();
    EXPECT_TRUE(outsider.out.contains(kUdpCamera.toLatin1())) << outsider.out.toStdString();
    EXPECT_FALSE(outsider.out.contains(kRawOnlyCamera.toLatin1())) << outsider.out.toStdString();

    const TestSupport::ProgramRun member = copy.search(true);
    EXPECT_EQ(member.exitCode, 0) << member.err.toStdString();
    EXPECT_FALSE(member.err.contains(kUdpOnlyNotice)) << member.err.toStdString();
    EXPECT_TRUE(member.out.contains(kUdpCamera.toLatin1())) << member.out.toStdString();
    EXPECT_TRUE(member.out.contains(kRawOnlyCamera.toLatin1())) << member.out.toStdString();
}

TEST(CaptureHelperOnLan, KillingTheProgramEndsItsHelpers)
{
    if (!SimLanChild::inside()) {
        SimLanChild::runInside(fleet(), kChildTimeoutMs);
        return;
    }
    const InstalledCopy copy;
    ASSERT_TRUE(copy.ok());
    QProcess program;
    copy.start(program, true, {QStringLiteral("search"), QStringLiteral("--seconds"), QStringLiteral("60")});
    ASSERT_TRUE(program.waitForStarted());
    ASSERT_TRUE(SimLanChild::waitFor(
        [&] {
            int opened = 0;
            copy.runningHelpers(&opened);
            return opened > 0;
        },
        20000))
        << "no helper opened an adapter and gave up its rights";
    // setpriv runs the program in its own place, so this ends the program itself, with no chance to clean up.
    program.kill();
    program.waitForFinished();
    EXPECT_TRUE(SimLanChild::waitFor([&] { return copy.runningHelpers() == 0; }, 10000))
        << copy.runningHelpers() << " helpers left";
}

} // namespace
