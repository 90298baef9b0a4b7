// The standard file dialog, set up to choose a file to save. Set up this way
// it never opens a file to decorate its list (a file under /proc can block a
// read for ever) and leaves no history or settings file behind.
#pragma once

#include <QFileIconProvider>
#include <QStringList>

#include <optional>
#include <string>
#include <string_view>

class QFileDialog;
class QWidget;

namespace herd {

// Icons and type names from a file's kind alone (folder, file, link, drive),
// never from its contents.
class KindIconProvider : public QFileIconProvider {
public:
    using QFileIconProvider::icon;
    QIcon icon(const QFileInfo& info) const override;
    QString type(const QFileInfo& info) const override;
};

// Sets `dialog` up for saving: the name filters in order with the first one
// chosen, `default_suffix` added to a name typed without one, and a file
// given in `initial_path` (the file system's encoding) preselected.
void set_up_save_dialog(QFileDialog& dialog, const QStringList& name_filters, const QString& default_suffix,
                        std::string_view initial_path);

// Runs such a dialog modally; the chosen path in the file system's encoding,
// or nothing when it is cancelled.
std::optional<std::string> ask_save_file(QWidget* parent, const QStringList& name_filters,
                                         const QString& default_suffix, std::string_view initial_path);

}  // namespace herd
