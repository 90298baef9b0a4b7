// The application framework's name: the caption of every box herd shows
// (the save prompt, notices, printing's), and part of the About box's texts.
#pragma once

#include <QString>

namespace herd {

inline QString framework_name()
{
    return QStringLiteral("VORL");
}

}  // namespace herd
