// What the platform's input method hands the console's text window: text it
// has composed (dead keys, compose sequences) is typed, Latin-1 kept and
// anything else as "?"; text still being composed is never stored.
#include "console/output_record.h"
#include "tests/support/qt_test_host.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QInputMethodQueryEvent>
#include <QKeyEvent>
#include <QWindow>

#include <string>

using namespace herd;

namespace {

class InputMethod : public herd::test::QtHostFixture {
protected:
    void send(const QString& preedit, const QString& commit)
    {
        QInputMethodEvent event(preedit, {});
        if (!commit.isNull())
            event.setCommitString(commit);
        QCoreApplication::sendEvent(host->text_window(), &event);
    }
    // The line being typed; empty on a fresh line.
    std::string typed()
    {
        if (console().fresh_line())
            return {};
        return std::string(console().store().line(console().store().line_count() - 1));
    }
};

TEST_F(InputMethod, CommittedTextIsTypedAndPreEditNeverStored)
{
    struct Case {
        const char* label;
        const char* preedit;  // UTF-8
        const char* commit;   // UTF-8; nullptr: nothing committed
        std::string line;     // the line being typed afterwards
    };
    const Case cases[] = {
        {"dead key pressed, composing", "^", nullptr, ""},
        {"dead key then a", "", "\xc3\xa2", "\xe2"},
        {"two characters at once", "", "\xc3\xa9\xc3\xbc", "\xe9\xfc"},
        {"outside Latin-1", "", "\xe2\x82\xac", "?"},
        {"outside the first plane", "", "\xf0\x9f\x90\x84", "?"},
        {"composing after committed text", "~", "n", "n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        host = nullptr;
        create_windows();
        ASSERT_FALSE(HasFatalFailure());
        send(QString::fromUtf8(c.preedit), c.commit ? QString::fromUtf8(c.commit) : QString());
        EXPECT_EQ(typed(), c.line);
        EXPECT_EQ(console().caret_pos(), static_cast<int>(c.line.size()));
    }
}

TEST_F(InputMethod, TheWindowAsksForTheInputMethodAndPlacesItAtTheCaret)
{
    TextWindow* text = host->text_window();
    EXPECT_TRUE(text->testAttribute(Qt::WA_InputMethodEnabled));
    send({}, QStringLiteral("12"));

    QInputMethodQueryEvent query(Qt::ImEnabled | Qt::ImCursorRectangle | Qt::ImCursorPosition | Qt::ImSurroundingText);
    QCoreApplication::sendEvent(text, &query);
    EXPECT_TRUE(query.value(Qt::ImEnabled).toBool());
    EXPECT_EQ(query.value(Qt::ImCursorPosition).toInt(), 2);
    EXPECT_EQ(query.value(Qt::ImSurroundingText).toString(), QStringLiteral("12"));
    // The caret's cell, in the window's own coordinates.
    const QRect caret = query.value(Qt::ImCursorRectangle).toRectF().toRect();
    const QPoint cell = text->viewport()->pos() +
                        QPoint(2 * text->char_width(), (console().caret_row() - console().first_row()) * text->line_height());
    EXPECT_EQ(caret, QRect(cell, QSize(text->char_width(), text->line_height())));
}

TEST_F(InputMethod, ComposedTextBehindTheEnterThatReleasesAReadWaitsItsTurn)
{
    // Everything below reaches Qt in one batch, as a quick typist's keys do:
    // "1", Enter, then a dead key and a letter that the input method turns
    // into "â". The read takes "1"; the "â" is typed at the next attend
    // point, on a line of its own, not into the line the read takes.
    write_free_form(console(), {Item::of_text(" ENTER No. OF TIME STEPS")});
    QWindow* window = host->frame()->windowHandle();
    for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
        QCoreApplication::postEvent(window, new QKeyEvent(type, Qt::Key_1, Qt::NoModifier, QStringLiteral("1")));
    }
    for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
        QCoreApplication::postEvent(window, new QKeyEvent(type, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r")));
    }
    auto* composed = new QInputMethodEvent;
    composed->setCommitString(QString::fromUtf8("\xc3\xa2"));
    QCoreApplication::postEvent(host->text_window(), composed);

    char buf[Console::READ_ROOM];
    const int n = console().console_read_line(buf);
    EXPECT_EQ(std::string(buf, static_cast<std::size_t>(n)), "1\r\n");
    EXPECT_TRUE(console().fresh_line());
    host->attend_to_events();
    EXPECT_EQ(typed(), "\xe2");
}

}  // namespace
