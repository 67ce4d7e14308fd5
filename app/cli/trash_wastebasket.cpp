#include "app/cli/trash_wastebasket.h"

#include <QByteArray>
#include <QFile>
#include <QString>

namespace dupereap::cli {

bool TrashWastebasket::Take(const std::string& host_path,
                            std::string& path_in_trash) {
  const QString path = QString::fromUtf8(host_path);
  // Qt names files in UTF-8: a host name that is not would reach the trash
  // as another name, so it stays where it is.
  if (path.toUtf8().toStdString() != host_path) return false;
  QString trashed;
  if (!QFile::moveToTrash(path, &trashed)) return false;
  path_in_trash = trashed.toUtf8().toStdString();
  return true;
}

}  // namespace dupereap::cli
