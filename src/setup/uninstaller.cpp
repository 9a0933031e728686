/*
 * Carries out uninstallation from the list the setup program wrote. ReadUninstallList parses
 * Uninstall.txt into a title and paths, and RemoveListedFiles removes them one at a time under
 * checks. RunUninstaller joins these with the user's confirmation, the uninstall entry and the
 * closing report. Parent folders are compared in canonical form with the install folder, so a
 * linked folder cannot lead a removal outside it, and a desktop entry outside is removed only when
 * its install-folder key points back here. Folders are removed with rmdir alone, so one that still
 * holds anything stays.
 */
#include "setup/uninstaller.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <set>

#include "platform/qt/app_dir.h"
#include "setup/build_settings.h"
#include "setup/desktop_entry.h"
#include "setup/setup_platform.h"
#include "setup/uninstall_registry.h"

namespace setup {
namespace {

// Empty when the folder does not exist; Within and EntryBelongsTo treat empty as no match.
QString Canonical(const QString& folder) { return QFileInfo(folder).canonicalFilePath(); }

// Whether the folder `folder` (canonical) is `root` (canonical) or lies inside it.
bool Within(const QString& folder, const QString& root) {
  // An empty folder or root never matches, so when the install folder has vanished nothing counts
  // as inside it.
  return !folder.isEmpty() && !root.isEmpty() && (folder == root || folder.startsWith(platform::AppDirFrom(root)));
}

// Whether the desktop entry at `path` says it belongs to the install at `root` (canonical).
bool EntryBelongsTo(const QString& path, const QString& root) {
  const QString folder = ReadEntryValue(path, QLatin1String(kInstallFolderKey));
  // A missing key, or a folder that no longer exists, makes the entry not ours.
  return !folder.isEmpty() && Canonical(folder) == root;
}

QString ErrorText(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

}  // namespace

bool ReadUninstallList(const QString& file, UninstallList* list, QString* error) {
  QFile input(file);
  if (!input.open(QIODevice::ReadOnly)) {
    *error = file + QStringLiteral(": ") + input.errorString();
    return false;
  }
  // A trailing newline leaves a last empty line, which the loop below skips.
  QStringList lines = QString::fromUtf8(input.readAll()).split(QLatin1Char('\n'));
  for (QString& line : lines) {
    if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
  }
  // An empty file still splits into one empty line, so it is refused here, as is a file whose
  // first line is blank.
  if (lines.isEmpty() || lines.first().isEmpty()) {
    *error = file + QStringLiteral(": empty");
    return false;
  }
  list->title = lines.takeFirst();
  list->paths.clear();
  for (const QString& line : lines) {
    // Blank lines are skipped rather than read as paths.
    if (!line.isEmpty()) list->paths << line;
  }
  return true;
}

RemovalReport RemoveListedFiles(const QString& install_dir, const QStringList& paths) {
  RemovalReport report;
  const QString root = Canonical(install_dir);
  const QString menu_folder_name = QString::fromUtf8(build::kProductName);
  std::set<QString> folders;  // canonical folders to remove when empty
  // The install folder itself is removed last when it is empty; when it is unknown, nothing counts
  // as inside it.
  if (!root.isEmpty()) folders.insert(root);
  std::set<QString> made_outside;  // folders the setup program made for an entry, removed silently when empty

  for (const QString& path : paths) {
    // A path such as "/opt/app/../etc/x" differs from its cleaned form and is left untouched, as
    // is any relative path.
    if (!QDir::isAbsolutePath(path) || QDir::cleanPath(path) != path) {
      report.left << path + QStringLiteral(" (not a plain absolute path)");
      continue;
    }
    struct stat facts {};
    const QByteArray native = QFile::encodeName(path);
    // lstat does not follow links, so a link is judged as a link; entries already gone are skipped
    // without a report.
    if (::lstat(native.constData(), &facts) != 0) continue;  // already gone
    const bool link = S_ISLNK(facts.st_mode);
    if (!link && !S_ISREG(facts.st_mode)) {
      report.left << path + QStringLiteral(" (not a file)");
      continue;
    }
    // The folder holding the entry, with links resolved: a linked folder cannot smuggle a path out.
    const QString parent = Canonical(QFileInfo(path).absolutePath());
    const bool inside = Within(parent, root);
    // Outside the install folder only a real file ending in ".desktop" whose install-folder key
    // names this install may go.
    const bool own_entry = !inside && !link && path.endsWith(QLatin1String(".desktop")) && EntryBelongsTo(path, root);
    if (!inside && !own_entry) {
      report.left << path + QStringLiteral(" (outside the install folder)");
      continue;
    }
    // Read before unlink, because the key cannot be read once the file is gone.
    const bool made_its_folder = own_entry && ReadEntryValue(path, QLatin1String(kMadeFolderKey)) == QLatin1String("true");
    if (::unlink(native.constData()) != 0) {
      report.left << path + QStringLiteral(" (") + ErrorText(errno) + QLatin1Char(')');
      continue;
    }
    report.removed << path;
    if (inside) {
      // Adds each level from the parent up to root; removing root/a/b/f adds root/a/b, root/a and
      // root.
      for (QString folder = parent; Within(folder, root); folder = QFileInfo(folder).path()) {
        folders.insert(folder);
        if (folder == root) break;
      }
    } else if (QFileInfo(parent).fileName() == menu_folder_name) {
      folders.insert(parent);
    } else if (made_its_folder) {
      // Any other folder counts only when the entry says setup made it; it is removed quietly or
      // left quietly.
      made_outside.insert(parent);
    }
  }

  // Deepest first, so a folder emptied by removing its subfolder goes too.
  // A folder such as the desktop is the user's once something else is in it: it stays without a word.
  for (const QString& folder : made_outside) {
    // A failure here is not reported: the folder now holds something of the user's.
    if (::rmdir(QFile::encodeName(folder).constData()) == 0) report.removed << folder;
  }
  std::vector<QString> ordered(folders.begin(), folders.end());
  // Longer paths first: a subfolder's path is always longer than its parent's, so the subfolder is
  // tried first.
  std::sort(ordered.begin(), ordered.end(), [](const QString& a, const QString& b) { return a.size() > b.size(); });
  for (const QString& folder : ordered) {
    if (::rmdir(QFile::encodeName(folder).constData()) == 0) {
      report.removed << folder;
    } else if (errno == ENOTEMPTY || errno == EEXIST) {
      report.left << folder + QStringLiteral(" (holds other files)");
    } else if (errno != ENOENT) {
      report.left << folder + QStringLiteral(" (") + ErrorText(errno) + QLatin1Char(')');
    }
  }
  return report;
}

QString UninstallQuestion() {
  return QStringLiteral("Are you sure you want to completely remove %1 and all of its components?")
      .arg(QString::fromUtf8(build::kProductName));
}

QString ReportText(const RemovalReport& report) {
  const QString product = QString::fromUtf8(build::kProductName);
  if (report.left.isEmpty()) return QStringLiteral("%1 was successfully removed from your computer.").arg(product);
  return QStringLiteral("%1 was removed from your computer, except for these items:\n\n").arg(product) +
         report.left.join(QLatin1Char('\n'));
}

int RunUninstaller(const QString& install_dir) {
  const QString list_file = platform::AppDirFrom(install_dir) + QStringLiteral("Uninstall.txt");
  const QString fallback_title = QString::fromUtf8(build::kProductName) + QStringLiteral(" Uninstall");
  UninstallList list;
  QString error;
  if (!ReadUninstallList(list_file, &list, &error)) {
    // Exit status 1: the list could not be read, so nothing was removed.
    Platform().ShowMessage(nullptr, fallback_title, QStringLiteral("Nothing was removed: the list of installed files cannot be read.\n") + error);
    return 1;
  }
  // Answering No ends with status 0 and removes nothing.
  if (!Platform().AskYesNo(nullptr, list.title, UninstallQuestion())) return 0;
  // Asked before removal, since the comparison resolves links and needs the folder to still exist.
  const bool entry_is_ours = UninstallEntryNames(install_dir);
  const RemovalReport report = RemoveListedFiles(install_dir, list.paths);
  // A failure to drop the entry does not change the report or the exit status.
  if (entry_is_ours) DropUninstallEntry();
  Platform().ShowMessage(nullptr, list.title, ReportText(report));
  // Status 2 when anything was left behind.
  return report.left.isEmpty() ? 0 : 2;
}

}  // namespace setup
