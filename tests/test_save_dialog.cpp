// The file-save dialog: it never opens a file to decorate its list, and it
// leaves nothing on the disk. Run with HOME and XDG_CONFIG_HOME in a fresh
// folder (see main), so that any settings file would show up there.
#include "frame/save_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCompleter>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include <sys/inotify.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>

using namespace herd;

namespace {

QTemporaryDir* home = nullptr;

const QStringList TEXT_FILTERS = {QStringLiteral("Text Files (*.txt)"), QStringLiteral("All Files (*.*)")};

std::unique_ptr<QFileDialog> open_dialog(const std::string& initial = {})
{
    auto dialog = std::make_unique<QFileDialog>();
    set_up_save_dialog(*dialog, TEXT_FILTERS, QStringLiteral("txt"), initial);
    dialog->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    return dialog;
}

QLineEdit* name_field(QFileDialog& dialog)
{
    return dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
}

// Only a hang runs into this: every wait below ends on an event.
constexpr int HANG_MS = 60000;

// Whether the dialog's list has taken in `path`: its type is named only
// once the folder's listing has come back with whatever was read for it.
bool looked_at(QFileDialog& dialog, const QString& path)
{
    auto* model = dialog.findChild<QFileSystemModel*>();
    if (model == nullptr)
        return false;
    const QModelIndex at = model->index(path);
    return at.isValid() && !model->type(at).isEmpty();
}

// Everything below `dir`, as paths relative to it.
QStringList files_below(const QString& dir)
{
    QStringList out;
    QDirIterator it(dir, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        out << QDir(dir).relativeFilePath(it.next());
    return out;
}

}  // namespace

TEST(SaveDialog, KindsNameTheTypeWithoutLookingInside)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile(dir.filePath("notes.txt")).open(QIODevice::WriteOnly);
    QFile(dir.filePath("README")).open(QIODevice::WriteOnly);
    QFile::link(dir.filePath("gone"), dir.filePath("dangling"));
    const KindIconProvider provider;
    const std::pair<QString, const char*> cases[] = {
        {QStringLiteral("/"), "Drive"},
        {dir.path(), "Folder"},
        {dir.filePath("notes.txt"), "txt File"},
        {dir.filePath("README"), "File"},
        {dir.filePath("dangling"), "Broken Link"},
        // Reading this one blocks until the kernel logs something.
        {QStringLiteral("/proc/kmsg"), "File"},
    };
    for (const auto& [path, type] : cases) {
        EXPECT_EQ(provider.type(QFileInfo(path)), type) << path.toStdString();
        EXPECT_FALSE(provider.icon(QFileInfo(path)).isNull()) << path.toStdString();
    }
}

TEST(SaveDialog, SetUpForSaving)
{
    auto dialog = open_dialog("/tmp/run1.txt");
    EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
    EXPECT_EQ(dialog->nameFilters(), TEXT_FILTERS);
    EXPECT_EQ(dialog->selectedNameFilter(), TEXT_FILTERS.first());
    EXPECT_EQ(dialog->defaultSuffix(), "txt");
    EXPECT_EQ(name_field(*dialog)->text(), "run1.txt");
    EXPECT_NE(dynamic_cast<const KindIconProvider*>(dialog->iconProvider()), nullptr);
}

TEST(SaveDialog, ListsAFolderWithoutOpeningItsFiles)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Files whose contents would tell a type apart from their names.
    const std::pair<const char*, const char*> files[] = {
        {"paper", "%PDF-1.4\n"}, {"script", "#!/bin/sh\n"}, {"notes.txt", "text\n"}, {"picture", "\x89PNG\r\n\x1a\n"},
    };
    for (const auto& [name, contents] : files) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(contents);
    }
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, dir.path().toLocal8Bit().constData(), IN_OPEN), 0);
    {
        auto dialog = open_dialog(dir.filePath("new.txt").toStdString());
        dialog->setViewMode(QFileDialog::Detail);  // the Type column too
        dialog->selectNameFilter(TEXT_FILTERS.last());
        // Names the filter leaves out are listed greyed, so every file is.
        dialog->findChild<QFileSystemModel*>()->setNameFilterDisables(true);
        for (const auto& [name, contents] : files)
            ASSERT_TRUE(QTest::qWaitFor([&] { return looked_at(*dialog, dir.filePath(name)); }, HANG_MS)) << name;
        QTest::keyClicks(name_field(*dialog), "x");
        // The listing is taken in turn: once a folder made after the key is
        // in, whatever the key gave the dialog to look at is done.
        ASSERT_TRUE(QDir(dir.path()).mkdir("later"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return looked_at(*dialog, dir.filePath("later")); }, HANG_MS));
        dialog->reject();
    }
    std::vector<std::string> opened;
    alignas(inotify_event) char buffer[4096];
    for (ssize_t n; (n = read(watch, buffer, sizeof buffer)) > 0;)
        for (char* p = buffer; p < buffer + n;) {
            const auto* e = reinterpret_cast<const inotify_event*>(p);
            if (!(e->mask & IN_ISDIR) && e->len > 0)
                opened.emplace_back(e->name);
            p += sizeof(inotify_event) + e->len;
        }
    close(watch);
    EXPECT_EQ(opened, std::vector<std::string>());
}

TEST(SaveDialog, CompletionOverProcReturns)
{
    // A dialog that reads /proc/kmsg hangs for good once the kernel's log
    // has been read; the alarm turns that into a failure, not a stuck run.
    alarm(60);
    {
        auto dialog = open_dialog();
        QLineEdit* field = name_field(*dialog);
        ASSERT_NE(field, nullptr);
        field->setFocus();
        QTest::keyClicks(field, "/pro");
        QCompleter* completer = field->completer();
        ASSERT_NE(completer, nullptr);
        QElapsedTimer waited;
        waited.start();
        // The completer answers once the model has read the folder; it looks
        // again at every prefix it is given.
        while (completer->currentCompletion() != "/proc" && waited.elapsed() < 20000) {
            QTest::qWait(50);
            completer->setCompletionPrefix(field->text());
        }
        EXPECT_EQ(completer->currentCompletion(), "/proc");
        QTest::keyClicks(field, "c/nope");
        // The list has taken in the file that blocks whoever reads it.
        EXPECT_TRUE(QTest::qWaitFor([&] { return looked_at(*dialog, QStringLiteral("/proc/kmsg")); }, HANG_MS));
        EXPECT_EQ(field->text(), "/proc/nope");
        // Closing waits for the dialog's file-information thread.
        dialog->reject();
    }
    alarm(0);
}

TEST(SaveDialog, LeavesNoFileBehind)
{
    {
        auto dialog = open_dialog();
        QTemporaryDir target;
        ASSERT_TRUE(target.isValid());
        name_field(*dialog)->setText(target.filePath("chosen"));
        static_cast<QDialog*>(dialog.get())->accept();  // QFileDialog::accept, as the Save button does
        EXPECT_EQ(dialog->result(), QDialog::Accepted) << name_field(*dialog)->text().toStdString() << " " << dialog->selectedFiles().join(",").toStdString();
    }
    {
        auto dialog = open_dialog();
        dialog->reject();
    }
    EXPECT_EQ(files_below(home->path()).join(QStringLiteral(", ")).toStdString(), "");
}

int main(int argc, char** argv)
{
    // A home of our own before Qt looks up where settings live.
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/herd-home-XXXXXX"));
    if (!dir.isValid())
        return 1;
    home = &dir;
    setenv("HOME", dir.path().toLocal8Bit().constData(), 1);
    setenv("XDG_CONFIG_HOME", dir.filePath(".config").toLocal8Bit().constData(), 1);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
