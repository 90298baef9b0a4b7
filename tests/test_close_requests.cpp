// Close requests that come while closing is being asked: the frame's close
// box, SIGTERM and SIGHUP (through the signal pipe, as herd takes them) and
// File, Exit. A second one is folded into the question already put: one
// prompt, and Cancel leaves the frame on screen as it was.
#include "app/close_signals.h"
#include "console/console_parts.h"
#include "tests/support/qt_test_host.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCloseEvent>
#include <QMessageBox>
#include <QTest>
#include <QWindow>

#include <csignal>
#include <functional>
#include <string>
#include <vector>

using namespace herd;

namespace {

using CloseRequests = herd::test::QtHostFixture;

// The save prompts on screen.
std::vector<QMessageBox*> prompts()
{
    std::vector<QMessageBox*> out;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible() &&
                                                       box->text() == "Save the Input/Output window?")
            out.push_back(box);
    return out;
}

struct Request {
    const char* name;
    std::function<void(QtHost&)> make;
    // Comes as a close event to the frame's window (the close box, a
    // signal); otherwise handled at once, as a menu command is.
    bool through_window = true;
};

// The close box: a window manager's close reaches the frame's window.
const Request CLOSE_BOX{"the close box", [](QtHost& h) {
                            QCloseEvent close;
                            QCoreApplication::sendEvent(h.frame()->windowHandle(), &close);
                        }};
const Request TERM{"SIGTERM", [](QtHost&) { ::raise(SIGTERM); }};
const Request HUP{"SIGHUP", [](QtHost&) { ::raise(SIGHUP); }};
const Request EXIT{"File, Exit", [](QtHost& h) { h.console().command(Command::exit); }, false};

// Puts the second request once the first prompt is shown, and looks at the
// screen once that request has been handled: as a call queued behind it, so
// that a prompt it brought up would be showing then. Then Cancel for every
// prompt there is, the newest first.
class SecondRequest : public QObject {
public:
    SecondRequest(QtHost& host, const Request& second) : host_(host), second_(second)
    {
        qApp->installEventFilter(this);
        host_.frame()->windowHandle()->installEventFilter(this);
    }
    ~SecondRequest() override
    {
        qApp->removeEventFilter(this);
        if (QWindow* w = host_.frame()->windowHandle())
            w->removeEventFilter(this);
    }
    std::size_t most_prompts = 0;
    bool done = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && !put_ && qobject_cast<QMessageBox*>(watched)) {
            put_ = true;
            QMetaObject::invokeMethod(
                this,
                [this] {
                    if (second_.through_window) {
                        waiting_ = true;
                        second_.make(host_);
                    } else {
                        look_later();
                        second_.make(host_);
                    }
                },
                Qt::QueuedConnection);
        } else if (event->type() == QEvent::Close && watched == host_.frame()->windowHandle() && waiting_) {
            waiting_ = false;
            look_later();
        }
        return false;
    }

private:
    void look_later()
    {
        QMetaObject::invokeMethod(
            this,
            [this] {
                std::vector<QMessageBox*> up = prompts();
                most_prompts = up.size();
                done = true;
                for (auto it = up.rbegin(); it != up.rend(); ++it)
                    (*it)->reject();
            },
            Qt::QueuedConnection);
    }

    QtHost& host_;
    const Request& second_;
    bool put_ = false;
    bool waiting_ = false;
};

TEST_F(CloseRequests, ASecondRequestUnderThePromptIsFoldedIntoIt)
{
    ASSERT_TRUE(close_on_signals(host->frame()));
    const struct {
        const Request& first;
        const Request& second;
    } cases[] = {
        {TERM, TERM}, {TERM, HUP}, {CLOSE_BOX, TERM}, {CLOSE_BOX, CLOSE_BOX}, {EXIT, TERM}, {EXIT, CLOSE_BOX},
        {HUP, EXIT},
    };
    for (const auto& c : cases) {
        const std::string label = std::string(c.first.name) + ", then " + c.second.name + " under its prompt";
        write("unsaved");
        {
            SecondRequest second(*host, c.second);
            c.first.make(*host);
            // A signal's close is posted: its prompt comes when it is taken.
            EXPECT_TRUE(QTest::qWaitFor([&] { return second.done; }, 10000)) << label << ": no prompt";
            EXPECT_EQ(second.most_prompts, 1u) << label << ": prompts stacked";
        }
        QCoreApplication::processEvents();
        QWindow* window = host->frame()->windowHandle();
        ASSERT_NE(window, nullptr) << label;
        EXPECT_TRUE(host->frame()->isVisible()) << label;
        EXPECT_TRUE(window->isVisible()) << label;
        EXPECT_NE(window->handle(), nullptr) << label << ": the frame's window is gone";
        EXPECT_TRUE(prompts().empty()) << label;
        EXPECT_FALSE(ConsoleParts::close_confirmed(console())) << label;
    }
}

}  // namespace
