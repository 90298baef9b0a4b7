// The console's single bytes and Qt's text.
#include "qt_console/latin1.h"

#include <gtest/gtest.h>

using namespace herd;

TEST(Latin1, ClipboardTextBecomesSingleBytes)
{
    EXPECT_EQ(to_latin1(QString::fromUtf8("a\xc3\xa9\xe2\x82\xac\xf0\x9f\x90\x84z")), "a\xe9??z");
}
