#include "sub_window_style.h"

#include <QStyleOptionTitleBar>

namespace herd {

// The application's own style underneath, so everything else looks as it
// does in every other window.
NoCloseButtonStyle::NoCloseButtonStyle() = default;

void NoCloseButtonStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                            QPainter* painter, const QWidget* widget) const
{
    if (control == CC_TitleBar) {
        if (const auto* bar = qstyleoption_cast<const QStyleOptionTitleBar*>(option)) {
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
    // Where the button would be is plain title bar: no hover, no click.
    return control == CC_TitleBar && hit == SC_TitleBarCloseButton ? SC_TitleBarLabel : hit;
}

int NoCloseButtonStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                                  QStyleHintReturn* returnData) const
{
    // Maximized, the sub-window keeps its own title bar: otherwise its
    // buttons would move into the frame's menu bar, a close button with them.
    if (hint == SH_Workspace_FillSpaceOnMaximize)
        return 1;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

}  // namespace herd
