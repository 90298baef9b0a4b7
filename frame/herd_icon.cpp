#include "frame/herd_icon.h"

#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace herd {

namespace {

// data/herd.svg, shape for shape, on its 64 by 64 grid.
void draw_herd(QPainter& p, const QRectF& into)
{
    const QColor grass(0x2f, 0x6b, 0x3a);
    const QColor cream(0xf4, 0xec, 0xd8);
    const QColor hide(0x8b, 0x5a, 0x2b);
    const QColor muzzle(0xe8, 0xa9, 0xa0);

    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(into.topLeft());
    p.scale(into.width() / 64.0, into.height() / 64.0);
    p.setPen(Qt::NoPen);
    p.setBrush(grass);
    p.drawRoundedRect(QRectF(2, 2, 60, 60), 10, 10);
    p.setBrush(cream);
    p.drawRect(QRectF(10, 40, 12, 16));
    p.drawRect(QRectF(26, 30, 12, 26));
    p.drawRect(QRectF(42, 18, 12, 38));

    QPen horn(cream, 3);
    horn.setCapStyle(Qt::RoundCap);
    p.setPen(horn);
    p.setBrush(Qt::NoBrush);
    QPainterPath horns;
    horns.moveTo(10, 16);
    horns.quadTo(8, 8, 14, 6);
    horns.moveTo(26, 16);
    horns.quadTo(28, 8, 22, 6);
    p.drawPath(horns);

    p.setPen(Qt::NoPen);
    p.setBrush(hide);
    p.drawEllipse(QPointF(18, 22), 7, 8);
    p.setBrush(muzzle);
    p.drawEllipse(QPointF(18, 27), 5, 3);
    p.restore();
}

class HerdIconEngine : public QIconEngine {
public:
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override
    {
        draw_herd(*painter, rect);
        // A disabled icon looks it, as the platform's own icons do.
        if (mode == QIcon::Disabled) {
            painter->save();
            painter->setCompositionMode(QPainter::CompositionMode_SourceAtop);
            painter->fillRect(rect, QColor(128, 128, 128, 160));
            painter->restore();
        }
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        QPixmap pm(size);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        paint(&p, QRect(QPoint(0, 0), size), mode, state);
        return pm;
    }

    // The sizes a window manager is handed for the frame (without them Qt's
    // X11 window draws and sends it up to 128 pixels wide before the first
    // frame); any other size is still drawn when asked for.
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override
    {
        return {QSize(16, 16), QSize(24, 24), QSize(32, 32), QSize(48, 48)};
    }

    QIconEngine* clone() const override { return new HerdIconEngine; }
    QString key() const override { return QStringLiteral("herd"); }
};

}  // namespace

QIcon herd_icon()
{
    return QIcon(new HerdIconEngine);
}

}  // namespace herd
