// The About box and the machine values it shows.
#include "frame/about_box.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <memory>

using namespace herd;

TEST(AboutBox, ShowsTheMachinesValues)
{
    EXPECT_EQ(format_address(0x10000), "0x00010000");
    EXPECT_EQ(format_address(0xABC), "0x00000abc");
    EXPECT_EQ(format_address(0x7ffffffeffffULL), "0x7ffffffeffff");

    const MachineInfo m = machine_info();
    EXPECT_EQ(m.page_size, sysconf(_SC_PAGESIZE));
    EXPECT_GT(m.maximum_address, m.minimum_address);
    EXPECT_GE(m.processors, 1u);
    // Our own code lies in the range offered to programs.
    const auto here = reinterpret_cast<std::uintptr_t>(&machine_info);
    EXPECT_GE(here, m.minimum_address);
    EXPECT_LE(here, m.maximum_address);
    // The top of user space, not of what the processor could address: the
    // next page is one the kernel will not map for us.
    const auto page = static_cast<std::uintptr_t>(m.page_size);
    EXPECT_EQ((m.maximum_address + 1) % page, 0u);
    int dummy = 0;
    EXPECT_GT(m.maximum_address, reinterpret_cast<std::uintptr_t>(&dummy));  // the stack is below it
#if defined(__x86_64__)
    EXPECT_EQ(format_address(m.maximum_address), "0x7fffffffefff");
#endif

    const std::unique_ptr<QDialog> box = make_about_box(nullptr);
    EXPECT_EQ(box->windowTitle(), "About VORL");
    QStringList texts;
    for (QLabel* l : box->findChildren<QLabel*>())
        texts << l->text();
    for (const char* t : {"VORL Application Framework", "Page Size", "Minimum Address", "Maximum Address",
                          "Processor Type", "Number of Processors"})
        EXPECT_TRUE(texts.contains(QString::fromLatin1(t))) << t;
    const QRegularExpression address("^0x[0-9a-f]{8,}$");
    for (const char* name : {"Minimum Address", "Maximum Address"}) {
        auto* v = box->findChild<QLabel*>(QString::fromLatin1(name));
        ASSERT_NE(v, nullptr);
        EXPECT_TRUE(address.match(v->text()).hasMatch()) << v->text().toStdString();
    }
    EXPECT_EQ(box->findChild<QLabel*>("Page Size")->text(), QString::number(sysconf(_SC_PAGESIZE)));
    EXPECT_EQ(box->findChild<QLabel*>("Processor Type")->text(), QString::number(m.processor_type));

    // Continue closes it.
    QPushButton* ok = nullptr;
    for (QPushButton* b : box->findChildren<QPushButton*>())
        if (b->text() == "Continue")
            ok = b;
    ASSERT_NE(ok, nullptr);
    box->show();
    ok->click();
    EXPECT_FALSE(box->isVisible());
    EXPECT_EQ(box->result(), QDialog::Accepted);
}

TEST(AboutBox, KeepsItsSizeWithTheSameRoomOnEitherSide)
{
    const std::unique_ptr<QDialog> box = make_about_box(nullptr);
    box->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(box.get()));
    const QSize shown = box->size();
    // Fixed: the window system is told it cannot be resized, so a window
    // manager offers neither resizing nor maximising.
    EXPECT_EQ(box->minimumSize(), shown);
    EXPECT_EQ(box->maximumSize(), shown);
    EXPECT_FALSE(box->windowFlags() & Qt::WindowMaximizeButtonHint);
    box->resize(900, 600);
    QCoreApplication::processEvents();
    EXPECT_EQ(box->size(), shown);

    // The labels' column as far from the left edge as the values' column
    // from the right one.
    int left = box->width();
    int right = box->width();
    for (const char* label : {"Page Size", "Minimum Address", "Maximum Address", "Processor Type", "Number of Processors"}) {
        const QLabel* value = box->findChild<QLabel*>(QString::fromLatin1(label));
        ASSERT_NE(value, nullptr);
        right = std::min(right, box->width() - 1 - value->geometry().right());
    }
    for (const QLabel* l : box->findChildren<QLabel*>())
        if (l->buddy() != nullptr)
            left = std::min(left, l->geometry().left());
    EXPECT_GT(left, 0);
    EXPECT_EQ(left, right);
}
