/*
 * Reads every header and source under src/, pulls out each #include target with a regular
 * expression, and checks each edge against the layer rules by the top folder of the including file
 * and of the target. violations gathers one message per broken rule, so one include can appear
 * more than once, and the first test prints them all on failure. The second test makes sure the
 * scan found the tree at all.
 */
#include "support/TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

// The layers point one way: foundation <- subsystems' core <- their ui/ and the shared widgets <- shell.
// A wrong include compiles today and couples the layers for good, so it fails here instead.
namespace {

struct Include
{
    QString file; // relative to src/
    // As written between the quotes or angle brackets, for example base/IniFile.h or QWidget.
    QString target;
};

QList<Include> projectIncludes()
{
    const QString srcRoot = TestSupport::sourceDir() + QStringLiteral("/src");
    // Multiline mode lets ^ match at each line start, so only directives that begin a line, after
    // optional spaces, count; files that cannot be opened are skipped.
    const QRegularExpression includeLine(QStringLiteral(R"(^\s*#\s*include\s*[<"]([^">]+)[">])"),
                                         QRegularExpression::MultilineOption);
    QList<Include> includes;
    QDirIterator it(srcRoot, {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QString text = QString::fromUtf8(file.readAll());
        auto matches = includeLine.globalMatch(text);
        while (matches.hasNext())
            includes.append({QDir(srcRoot).relativeFilePath(path), matches.next().captured(1)});
    }
    return includes;
}

// Text before the first slash; a target with no slash, such as QWidget, comes back whole.
QString topFolder(const QString& path)
{
    return path.section(QLatin1Char('/'), 0, 0);
}
// True when any path segment is exactly ui, at any depth.
bool inUiFolder(const QString& path)
{
    return path.split(QLatin1Char('/')).contains(QStringLiteral("ui"));
}
bool isWidgetsHeader(const QString& target)
{
    return target.startsWith(QStringLiteral("QtWidgets/")) || target.startsWith(QStringLiteral("QtGui/")) ||
           QStringList{
               QStringLiteral("QWidget"),     QStringLiteral("QDialog"),  QStringLiteral("QApplication"),
               QStringLiteral("QMessageBox"), QStringLiteral("QLabel"),   QStringLiteral("QPushButton"),
               QStringLiteral("QTableView"),  QStringLiteral("QPainter"), QStringLiteral("QPixmap"),
               QStringLiteral("QImage"),      QStringLiteral("QIcon"),    QStringLiteral("QFont")}
               .contains(target);
}

// FFmpeg's libraries by their include folders.
bool isFfmpegHeader(const QString& target)
{
    return QStringList{QStringLiteral("libavformat/"), QStringLiteral("libavcodec/"),
                       QStringLiteral("libavutil/"), QStringLiteral("libswscale/")}
        .contains(target.section(QLatin1Char('/'), 0, 0) + QLatin1Char('/'));
}

QStringList violations()
{
    // The layer names are the folders directly under src/.
    const QStringList layers =
        QDir(TestSupport::sourceDir() + QStringLiteral("/src")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    QStringList found;
    for (const Include& inc : projectIncludes()) {
        const QString from = topFolder(inc.file);
        const QString to = topFolder(inc.target);
        // Only a target with a slash whose first folder is one of those layers counts as project
        // code: base/IniFile.h does, vector and QWidget do not.
        const bool targetIsProject = inc.target.contains(QLatin1Char('/')) && layers.contains(to);
        const auto flag = [&](const char* why) {
            found << QStringLiteral("%1 includes %2: %3").arg(inc.file, inc.target, QLatin1String(why));
        };
        // The FFmpeg and GStreamer rules come before the shell's exemption, so they bind app/ too.
        if (isFfmpegHeader(inc.target) && from != QLatin1String("sdk"))
            flag("FFmpeg stays behind the camera library");
        if (inc.target.startsWith(QStringLiteral("gst/")))
            flag("GStreamer belongs to the device simulator only");
        if (from == QLatin1String("app"))
            continue; // the shell may use everything
        if (targetIsProject && to == QLatin1String("app"))
            flag("nothing below the shell includes it");
        if (from == QLatin1String("base") && targetIsProject && to != QLatin1String("base"))
            flag("the foundation uses no subsystem");
        // Core code is any file outside a ui folder; it may include neither project ui headers nor
        // widget headers.
        if (!inUiFolder(inc.file) &&
            ((targetIsProject && inUiFolder(inc.target)) || isWidgetsHeader(inc.target)))
            flag("core code uses no widgets");
        if (from == QLatin1String("widgets") && targetIsProject && to != QLatin1String("widgets") &&
            to != QLatin1String("base"))
            flag("the shared widgets use no subsystem");
        if (inUiFolder(inc.file) && targetIsProject && inUiFolder(inc.target) && to != from &&
            to != QLatin1String("widgets"))
            flag("a subsystem's ui/ uses no other subsystem's ui/");
    }
    return found;
}

TEST(Layering, IncludesPointDownOnly)
{
    const QStringList found = violations();
    EXPECT_TRUE(found.isEmpty()) << found.join(QLatin1Char('\n')).toStdString();
}

TEST(Layering, GuardSeesTheTree)
{
    // A guard that reads no files passes vacuously; make sure it saw the layers it guards.
    const QList<Include> includes = projectIncludes();
    // More than 200 directives, some from base/ and an FFmpeg include from sdk/, show that the
    // source path and the pattern both work.
    EXPECT_GT(includes.size(), 200);
    EXPECT_TRUE(std::any_of(includes.begin(), includes.end(),
                            [](const Include& inc) { return inc.file.startsWith(QStringLiteral("base/")); }));
    EXPECT_TRUE(std::any_of(includes.begin(), includes.end(), [](const Include& inc) {
        return inc.file.startsWith(QStringLiteral("sdk/")) && isFfmpegHeader(inc.target);
    }));
}

} // namespace
