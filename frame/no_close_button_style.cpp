#include "frame/no_close_button_style.h"

#include "frame/herd_icon.h"

#include <QApplication>
#include <QIconEngine>
#include <QMdiSubWindow>
#include <QPainter>
#include <QPointer>
#include <QStyleOptionTitleBar>

namespace herd {

namespace {

bool close_button_left_out(Qt::WindowFlags flags)
{
    return flags.testFlag(Qt::CustomizeWindowHint) && !flags.testFlag(Qt::WindowCloseButtonHint);
}

// Stands for one of the style's icons and fetches it the first time it is
// needed for anything.
class DeferredIcon : public QIconEngine {
public:
    DeferredIcon(const QStyle* style, QStyle::StandardPixmap which, const QWidget* widget)
        : style_(style), which_(which), widget_(const_cast<QWidget*>(widget))
    {
    }

    void paint(QPainter* p, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        icon().paint(p, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon().pixmap(size, mode, state);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        return icon().pixmap(size, scale, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon().actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return icon().availableSizes(mode, state);
    }
    bool isNull() override { return icon().isNull(); }
    QString key() const override { return QStringLiteral("herd-deferred"); }
    QIconEngine* clone() const override { return new DeferredIcon(*this); }

private:
    const QIcon& icon()
    {
        if (!fetched_) {
            icon_ = style_->standardIcon(which_, nullptr, widget_.data());
            fetched_ = true;
        }
        return icon_;
    }

    const QStyle* style_;  // the application's, which outlives every icon shown
    QStyle::StandardPixmap which_;
    QPointer<QWidget> widget_;  // asked for it; gone is as good as none
    QIcon icon_;
    bool fetched_ = false;
};

}  // namespace

// The platform's own style underneath, so everything else looks as it does
// in every other program.
NoCloseButtonStyle::NoCloseButtonStyle() = default;

void NoCloseButtonStyle::install()
{
    static bool installed = false;
    if (!installed)
        QApplication::setStyle(new NoCloseButtonStyle);
    installed = true;
}

void NoCloseButtonStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                            QPainter* painter, const QWidget* widget) const
{
    if (control == CC_TitleBar) {
        const auto* bar = qstyleoption_cast<const QStyleOptionTitleBar*>(option);
        if (bar && close_button_left_out(bar->titleBarFlags)) {
            QStyleOptionTitleBar without = *bar;
            without.subControls &= ~SC_TitleBarCloseButton;
            without.activeSubControls &= ~SC_TitleBarCloseButton;
            QProxyStyle::drawComplexControl(control, &without, painter, widget);
            return;
        }
    }
    QProxyStyle::drawComplexControl(control, option, painter, widget);
}

QStyle::SubControl NoCloseButtonStyle::hitTestComplexControl(ComplexControl control,
                                                             const QStyleOptionComplex* option,
                                                             const QPoint& pos, const QWidget* widget) const
{
    const SubControl hit = QProxyStyle::hitTestComplexControl(control, option, pos, widget);
    if (control != CC_TitleBar || hit != SC_TitleBarCloseButton)
        return hit;
    // Where the button would be is plain title bar: no hover, no click.
    const auto* bar = qstyleoption_cast<const QStyleOptionTitleBar*>(option);
    return bar && close_button_left_out(bar->titleBarFlags) ? SC_TitleBarLabel : hit;
}

QIcon NoCloseButtonStyle::standardIcon(StandardPixmap icon, const QStyleOption* option,
                                       const QWidget* widget) const
{
    // The system menu's button is the program's own icon, drawn rather than
    // read: a sub-window asks for it as it is made, and reading the style's
    // image file would load Qt's image plugins before the first frame.
    if (icon == SP_TitleBarMenuButton)
        return herd_icon();
    // An option is only valid during this call: such an icon is fetched now.
    if (option)
        return QProxyStyle::standardIcon(icon, option, widget);
    return QIcon(new DeferredIcon(baseStyle(), icon, widget));
}

int NoCloseButtonStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                                  QStyleHintReturn* returnData) const
{
    // Maximized, the sub-window keeps its own title bar: otherwise its
    // buttons would move into the frame's menu bar, a close button with them.
    const auto* sub = qobject_cast<const QMdiSubWindow*>(widget);
    if (hint == SH_Workspace_FillSpaceOnMaximize && sub && close_button_left_out(sub->windowFlags()))
        return 1;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

}  // namespace herd
