#include "frame/save_dialog.h"

#include <QFile>
#include <QFileDialog>
#include <QSettings>

namespace herd {

namespace {

// The dialog keeps its history, last folder and layout in the user's
// "QtProject" settings, read when it opens and written (with a lock file)
// when it closes. This program reads and writes no settings, so those are
// pointed at a place below a device, where no file can ever be made, not
// even by root: the reads find nothing and the writes fail before touching
// the disk. Nothing else in the program uses settings.
void keep_settings_off_the_disk()
{
    static const bool done = [] {
        const QString nowhere = QStringLiteral("/dev/null");
        for (QSettings::Format f : {QSettings::NativeFormat, QSettings::IniFormat})
            for (QSettings::Scope s : {QSettings::UserScope, QSettings::SystemScope})
                QSettings::setPath(f, s, nowhere);
        return true;
    }();
    (void)done;
}

}  // namespace

QIcon KindIconProvider::icon(const QFileInfo& info) const
{
    if (info.isRoot())
        return icon(Drive);
    if (info.isDir())
        return icon(Folder);
    return icon(File);
}

QString KindIconProvider::type(const QFileInfo& info) const
{
    if (info.isRoot())
        return QStringLiteral("Drive");
    if (info.isDir())
        return QStringLiteral("Folder");
    if (info.isSymLink() && !info.exists())
        return QStringLiteral("Broken Link");
    const QString suffix = info.suffix();
    return suffix.isEmpty() ? QStringLiteral("File") : suffix + QStringLiteral(" File");
}

void set_up_save_dialog(QFileDialog& dialog, const QStringList& name_filters, const QString& default_suffix,
                        std::string_view initial_path)
{
    keep_settings_off_the_disk();
    // Qt's own dialog on every desktop: a platform's native one would bring
    // its own ways of looking into files and its own record of recent files.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // The dialog does not take ownership; one provider serves every dialog.
    static KindIconProvider provider;
    dialog.setIconProvider(&provider);

    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters(name_filters);
    if (!name_filters.isEmpty())
        dialog.selectNameFilter(name_filters.first());
    dialog.setDefaultSuffix(default_suffix);
    if (!initial_path.empty())
        dialog.selectFile(QFile::decodeName(QByteArray(initial_path.data(), static_cast<qsizetype>(initial_path.size()))));
}

std::optional<std::string> ask_save_file(QWidget* parent, const QStringList& name_filters,
                                         const QString& default_suffix, std::string_view initial_path)
{
    QFileDialog dialog(parent);
    set_up_save_dialog(dialog, name_filters, default_suffix, initial_path);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty() || chosen.first().isEmpty())
        return std::nullopt;
    const QByteArray path = QFile::encodeName(chosen.first());
    return std::string(path.constData(), static_cast<std::size_t>(path.size()));
}

}  // namespace herd
