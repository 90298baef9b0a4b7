// File, About...: the framework's box with facts about the machine.
#pragma once

#include "frame/machine_info.h"

#include <QString>

#include <cstdint>
#include <memory>

class QDialog;
class QWidget;

namespace herd {

// "0x" and at least eight lowercase hexadecimal digits.
QString format_address(std::uintptr_t address);

// The "About VORL" box, not yet shown; its value labels are named after
// their labels.
std::unique_ptr<QDialog> make_about_box(QWidget* owner);

// The modal "About VORL" box; returns when it is closed.
void show_about_box(QWidget* owner);

}  // namespace herd
