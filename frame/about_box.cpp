#include "frame/about_box.h"

#include "frame/framework_name.h"

#include <QDialog>
#include <QFile>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

#include <algorithm>
#include <cinttypes>
#include <cstdio>

namespace herd {

QString format_address(std::uintptr_t address)
{
    // Room for "0x", two digits per byte and the ending null: 19 characters with 64-bit addresses.
    // Shorter values are padded, so 65536 gives 0x00010000.
    char text[2 + 2 * sizeof(std::uintptr_t) + 1];
    std::snprintf(text, sizeof text, "0x%08" PRIxPTR, address);
    return QString::fromLatin1(text);
}

std::unique_ptr<QDialog> make_about_box(QWidget* owner)
{
    const MachineInfo m = machine_info();
    auto dialog = std::make_unique<QDialog>(owner);
    QDialog& box = *dialog;
    box.setWindowTitle(QStringLiteral("About ") + framework_name());
    box.setModal(true);
    // A title and a close button only: a window manager that draws its own
    // buttons leaves out minimising and maximising.
    box.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                       Qt::WindowCloseButtonHint);

    auto* layout = new QVBoxLayout(&box);
    // The box is as large as its lines and stays so: a larger one would only
    // pull the labels and their values apart, so it offers no resizing and
    // no maximising. The same room on either side, whatever the style gives.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    const int margin = std::max(layout->contentsMargins().left(), layout->contentsMargins().right());
    layout->setContentsMargins(margin, layout->contentsMargins().top(), margin, layout->contentsMargins().bottom());
    layout->addWidget(new QLabel(framework_name() + QStringLiteral(" Application Framework"), &box), 0, Qt::AlignHCenter);
    auto* grid = new QGridLayout;
    const std::pair<const char*, QString> rows[] = {
        {"Page Size", QString::number(m.page_size)},
        {"Minimum Address", format_address(m.minimum_address)},
        {"Maximum Address", format_address(m.maximum_address)},
        {"Processor Type", QString::number(m.processor_type)},
        {"Number of Processors", QString::number(m.processors)},
    };
    int r = 0;
    for (const auto& [label, value] : rows) {
        auto* name = new QLabel(QString::fromLatin1(label), &box);
        grid->addWidget(name, r, 0);
        auto* v = new QLabel(value, &box);
        v->setObjectName(QString::fromLatin1(label));
        // Ties the value to its label for a screen reader, which would
        // otherwise read ten loose labels.
        name->setBuddy(v);
        grid->addWidget(v, r, 1);
        ++r;
    }
    layout->addLayout(grid);
    auto* ok = new QPushButton(QStringLiteral("Continue"), &box);
    ok->setDefault(true);
    QObject::connect(ok, &QPushButton::clicked, &box, &QDialog::accept);
    layout->addWidget(ok, 0, Qt::AlignHCenter);
    return dialog;
}

void show_about_box(QWidget* owner)
{
    // The temporary pointer lives until the statement ends, which keeps the dialog alive
    // throughout exec().
    make_about_box(owner)->exec();
}

}  // namespace herd
