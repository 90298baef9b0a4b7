// Qt's own dialogs speak the user's language once herd has loaded Qt's
// translations; the keys in the menus keep their English names. Run under
// de_DE (Qt's German catalogue installed) and under C, where nothing loads.
#include "app/qt_translations.h"
#include "tests/support/qt_test_host.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLibraryInfo>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QTimer>
#include <QPrintDialog>
#include <QPrinter>

using namespace herd;

namespace {

// Compares the language alone, so a German locale of whatever country counts. The tests choose
// their expectations by this and not by loaded_, so under German a catalogue that fails to load
// shows up as a failure.
bool german() { return QLocale().language() == QLocale::German; }

// Looks the label up by its object name. When there is none, the returned text carries that name,
// so a failed comparison says which label was wanted.
QString label_text(const QWidget& dialog, const char* name)
{
    const auto* label = dialog.findChild<QLabel*>(QString::fromLatin1(name));
    return label ? label->text() : QStringLiteral("(no label %1)").arg(QString::fromLatin1(name));
}

// The search goes through nested children too, and the texts come in child order with their
// mnemonic ampersands. Callers therefore test with contains() or sort first.
QStringList button_texts(const QWidget& dialog)
{
    QStringList texts;
    for (const QAbstractButton* b : dialog.findChildren<QAbstractButton*>())
        texts << b->text();
    return texts;
}

class QtTranslations : public herd::test::QtHostFixture {
protected:
    void SetUp() override
    {
        // The static makes the load happen once per process, in the first test to get here; later
        // tests copy the same result into their own loaded_.
        static const bool loaded = load_qt_translations();
        loaded_ = loaded;
    }
    bool loaded_ = false;
};

TEST_F(QtTranslations, QtsDialogsSpeakTheLocalesLanguage)
{
    if (german()) {
        const QString catalogue = QLibraryInfo::path(QLibraryInfo::TranslationsPath) + QStringLiteral("/qtbase_de.qm");
        ASSERT_TRUE(QFile::exists(catalogue)) << catalogue.toStdString() << " is missing: install qt6-translations-l10n";
        ASSERT_TRUE(loaded_);
    } else {
        ASSERT_FALSE(loaded_) << "no catalogue for " << QLocale().name().toStdString();
    }

    QFileDialog files;
    // The labels and buttons can be found as child widgets only in the dialog Qt draws itself.
    files.setOption(QFileDialog::DontUseNativeDialog);
    files.setAcceptMode(QFileDialog::AcceptSave);
    const struct {
        const char* label;
        const char* english;
    } labels[] = {{"lookInLabel", "Look in:"}, {"fileNameLabel", "File &name:"}, {"fileTypeLabel", "Files of type:"}};
    for (const auto& l : labels) {
        SCOPED_TRACE(l.label);
        if (german())
            EXPECT_NE(label_text(files, l.label).toStdString(), l.english);
        else
            EXPECT_EQ(label_text(files, l.label).toStdString(), l.english);
    }
    const QStringList file_buttons = button_texts(files);
    // Cancel may come with or without its mnemonic, so either form counts as English. The
    // comparison works both ways: under German neither may be present (false == false), otherwise
    // one must be.
    EXPECT_EQ(file_buttons.contains(QStringLiteral("&Cancel")) || file_buttons.contains(QStringLiteral("Cancel")),
              !german())
        << file_buttons.join(QStringLiteral(", ")).toStdString();

    QPrinter printer;
    QPrintDialog print(&printer);
    const QStringList print_buttons = button_texts(print);
    for (const char* english : {"&Print", "&Options >>"}) {
        SCOPED_TRACE(english);
        EXPECT_EQ(print_buttons.contains(QString::fromLatin1(english)), !german())
            << print_buttons.join(QStringLiteral(", ")).toStdString();
    }
}

TEST_F(QtTranslations, TheMenusKeepTheirTextsAndKeyNames)
{
    create_windows();
    // A fatal assertion inside a helper returns only from that helper, so this stops the test
    // before host is used.
    ASSERT_FALSE(HasFatalFailure());
    const struct {
        MenuAction action;
        const char* text;
        const char* key;
    } items[] = {
        {MenuAction::undo, "&Undo", "Ctrl+Z"},
        {MenuAction::paste, "&Paste", "Ctrl+V"},
        {MenuAction::cascade, "&Cascade", "Shift+F5"},
        {MenuAction::tile, "&Tile", "Shift+F4"},
        {MenuAction::save_as, "Save As...", ""},
    };
    // The expected texts are the same under both locales. NativeText is the form in which Qt
    // translates key names, where German would give "Strg" for "Ctrl". An empty key means the
    // action has no shortcut.
    for (const auto& item : items) {
        SCOPED_TRACE(item.text);
        const QAction* act = host->frame()->action(item.action);
        ASSERT_NE(act, nullptr);
        EXPECT_EQ(act->text().toStdString(), item.text);
        // What the menu writes after the tab.
        EXPECT_EQ(act->shortcut().toString(QKeySequence::NativeText).toStdString(), item.key);
    }
}

TEST_F(QtTranslations, TheProgramsOwnBoxesKeepTheirEnglishButtons)
{
    create_windows();
    ASSERT_FALSE(HasFatalFailure());
    QStringList question, notice;
    // Read each box as it opens, then answer it as a user would.
    auto read_and_close = [](QStringList& into) {
        // Must be scheduled before the call that opens the box, since that call blocks: the timer
        // fires inside the box's own event loop. The list is captured by reference and has to
        // outlive the box.
        QTimer::singleShot(0, [&into] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr)
                return;
            into = button_texts(*box);
            box->reject();
        });
    };
    read_and_close(question);
    EXPECT_EQ(host->ask_save_question(), SaveAnswer::cancel);
    read_and_close(notice);
    host->show_notice("Cannot create file");
    // Sorting makes the result independent of child order; '&' sorts before 'C', which puts "&No"
    // and "&Yes" ahead of "Cancel".
    question.sort();
    EXPECT_EQ(question.join(QLatin1Char(' ')).toStdString(), "&No &Yes Cancel");
    EXPECT_EQ(notice.join(QLatin1Char(' ')).toStdString(), "OK");
}

}  // namespace
