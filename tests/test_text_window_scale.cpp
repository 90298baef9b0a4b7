// The console's characters at a fractional scale (run with
// QT_SCALE_FACTOR=1.5): each cell is the glyph as Qt draws it at the
// screen's own device pixel ratio, from the device pixel nearest its logical
// place, not a glyph drawn at 2x and scaled down.
#include "console/output_record.h"
#include "tests/support/qt_test_host.h"

#include <QApplication>
#include <QPainter>
#include <QPixmap>

#include <cmath>

using namespace herd;

namespace {

class FractionalScale : public herd::test::QtHostFixture {};

TEST_F(FractionalScale, CellsAreTheGlyphsAtTheScreensOwnScale)
{
    TextWindow* text = host->text_window();
    const qreal scale = text->viewport()->devicePixelRatioF();
    ASSERT_DOUBLE_EQ(scale, 1.5) << "run with QT_SCALE_FACTOR=1.5";
    const std::string line = "MW@g|";
    console().console_write(line.data(), static_cast<int>(line.size()));
    text->flush();

    const QImage shown = text->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(shown.width(), static_cast<int>(std::ceil(text->viewport()->width() * scale)));
    const int cw = text->char_width();
    const int lh = text->line_height();
    const int ascent = QFontMetrics(text->font()).ascent();
    const auto px = [scale](int logical) { return static_cast<int>(std::lround(logical * scale)); };
    const int row = console().store().line_count() - 1 - console().first_row();
    for (int col = 0; col < static_cast<int>(line.size()); ++col) {
        SCOPED_TRACE(std::string("character ") + line[static_cast<std::size_t>(col)]);
        const QRect slot(QPoint(px(col * cw), px(row * lh)), QPoint(px((col + 1) * cw) - 1, px((row + 1) * lh) - 1));
        QImage glyph(static_cast<int>(std::ceil(cw * scale)), static_cast<int>(std::ceil(lh * scale)), QImage::Format_RGB32);
        glyph.fill(Qt::white);
        {
            QPainter p(&glyph);
            p.scale(scale, scale);
            p.setFont(text->font());
            p.setPen(Qt::black);
            p.drawText(QPoint(0, ascent), QString(QLatin1Char(line[static_cast<std::size_t>(col)])));
        }
        int differing = 0;
        int inked = 0;
        for (int y = 0; y < slot.height(); ++y)
            for (int x = 0; x < slot.width(); ++x) {
                const QRgb want = glyph.pixel(x, y);
                differing += shown.pixel(slot.left() + x, slot.top() + y) != want ? 1 : 0;
                inked += qGray(want) < 128 ? 1 : 0;
            }
        EXPECT_GT(inked, 0);  // the glyph is there to compare
        EXPECT_EQ(differing, 0) << "of " << slot.width() * slot.height() << " pixels";
    }
}

}  // namespace
