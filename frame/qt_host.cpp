#include "frame/qt_host.h"

#include "frame/framework_name.h"
#include "frame/main_window.h"
#include "frame/no_close_button_style.h"
#include "frame/save_dialog.h"
#include "qt_console/clipboard_text.h"
#include "qt_console/latin1.h"
#include "qt_console/text_window.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QMessageBox>
#include <QMimeData>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <new>

namespace herd {

QtHost::QtHost() : gate_([this] { return console_.read_pending(); }) {}

QtHost::~QtHost()
{
    gate_.set_deadline_at(nullptr);  // the text window goes with the frame
}

bool QtHost::create_frame(Qt::WindowStates show_mode)
{
    // Before the first widget: the console's sub-window shows no close button.
    NoCloseButtonStyle::install();
    try {
        frame_ = std::make_unique<MainWindow>(console_);
    } catch (const std::bad_alloc&) {
        return false;
    }
    frame_->setWindowState(show_mode);
    frame_->show();
    return true;
}

bool QtHost::create_text_window()
{
    if (!frame_)
        return false;
    try {
        text_window_ = frame_->add_text_window();
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (text_window_ == nullptr)
        return false;
    // The paint's due time, asked at every attend point, read where the text
    // window keeps it; before there is a text window nothing is due.
    gate_.set_deadline_at(&text_window_->paint_due());
    return true;
}

void QtHost::attend_to_events()
{
    gate_.attend();
}

bool QtHost::wait_for_event()
{
    gate_.wait();
    return true;
}

void QtHost::console_changed(unsigned what, int first_line, int last_line)
{
    // Handled before the text window check, so menu commands stay current even without one.
    if ((what & CHANGE_COMMANDS) && frame_)
        frame_->update_command_states();
    if (!text_window_)
        return;
    if (what & CHANGE_CAPTION)
        text_window_->update_caption();
    text_window_->note_change(what, first_line, last_line);
}

std::string QtHost::clipboard_text()
{
    // A paste uses at most Console::PASTE_LIMIT characters.
    return clipboard_latin1(QClipboard::Clipboard, Console::PASTE_LIMIT);
}

void QtHost::set_clipboard_text(std::string_view text)
{
    set_clipboard_latin1(text, QClipboard::Clipboard);
}

namespace {

// The program's own boxes speak as the program does, whatever language Qt's
// dialogs were given: their buttons carry Qt's English texts, mnemonics and all.
void keep_english_buttons(QMessageBox& box)
{
    const struct {
        QMessageBox::StandardButton button;
        const char* text;
    } texts[] = {{QMessageBox::Yes, "&Yes"}, {QMessageBox::No, "&No"}, {QMessageBox::Cancel, "Cancel"},
                 {QMessageBox::Ok, "OK"}};
    for (const auto& t : texts)
        if (QAbstractButton* b = box.button(t.button))
            b->setText(QString::fromLatin1(t.text));
}

}  // namespace

SaveAnswer QtHost::ask_save_question()
{
    QMessageBox box(QMessageBox::Warning, framework_name(), QStringLiteral("Save the Input/Output window?"),
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, frame_.get());
    keep_english_buttons(box);
    box.setDefaultButton(QMessageBox::Yes);
    box.setEscapeButton(QMessageBox::Cancel);
    switch (box.exec()) {
    case QMessageBox::Yes:
        return SaveAnswer::yes;
    case QMessageBox::No:
        return SaveAnswer::no;
    default:
        return SaveAnswer::cancel;
    }
}

void QtHost::show_notice(std::string_view text)
{
    QMessageBox box(QMessageBox::Warning, framework_name(), from_latin1(text), QMessageBox::Ok);
    keep_english_buttons(box);
    box.exec();
}

std::optional<std::string> QtHost::ask_save_path(std::string_view initial_path)
{
    // No owner, the default title and start folder; replacing a file is
    // confirmed by the dialog itself.
    return ask_save_file(nullptr, {QStringLiteral("Text Files (*.txt)"), QStringLiteral("All Files (*.*)")},
                         QStringLiteral("txt"), initial_path);
}

void QtHost::end_process(int status)
{
    gate_.set_deadline_at(nullptr);
    text_window_ = nullptr;
    frame_.reset();
    std::exit(status);
}

}  // namespace herd
