/*
 * Checks the desktop entry writer: Exec quoting, string-value escaping, the text built for
 * application and link entries, and the mapping of .lnk names and targets to entries. Exec values
 * are read back with ParseExecValue, a separate parser, so a quoting error shows up as a different
 * argument list rather than a string mismatch. Whole entries also go through
 * desktop-file-validate.
 */
#include "setup/desktop_entry.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

#include "desktop_validate.h"
#include "exec_line.h"
#include "setup/build_settings.h"
#include "setup_test_env.h"

namespace {

using setup::DesktopEntry;
using testsetup::EntryValue;
using testsetup::ParseExecValue;

// Each folder name carries characters that Exec parsing treats specially: quotes, '$', '`', '\',
// '%', shell operators, a tab and runs of spaces. The value must parse back to exactly the one
// program path.
TEST(DesktopEntry, ExecValueStartsExactlyTheProgramWhateverItsName) {
  const QString programs[] = {
      QStringLiteral("/opt/Mottlecast/Mottlecast"),
      QStringLiteral("/home/ann/.local/share/Velmora Mottlecast Converter/Mottlecast"),
      QStringLiteral("/home/ann/100% \"best\" $HOME `x` \\back/Mottlecast"),
      QStringLiteral("/tmp/semi;colon & pipe | (paren) #hash */Mottlecast"),
      QStringLiteral("/tmp/'single' ~tilde <lt> >gt?/Mottlecast"),
      QStringLiteral("/tmp/  two spaces and trailing /Mottlecast"),
      QStringLiteral("/tmp/tab\there/Mottlecast"),
      QStringLiteral("/tmp/%f field code/Mottlecast"),
  };
  for (const QString& program : programs) {
    const QString value = setup::ExecValue(program);
    const auto parsed = ParseExecValue(value);
    ASSERT_TRUE(parsed.has_value()) << value.toStdString();
    EXPECT_EQ(*parsed, QStringList{program}) << value.toStdString();
    // One line, whatever the name.
    EXPECT_FALSE(value.contains(QLatin1Char('\n'))) << value.toStdString();
  }
  // Arguments are quoted one by one, so "x y" stays one argument, and "50%" comes back with its
  // percent sign, which the value must hold doubled because a lone '%' makes it malformed.
  const auto with_arguments = ParseExecValue(setup::ExecValue(QStringLiteral("/a b/p"), {QStringLiteral("x y"), QStringLiteral("50%")}));
  ASSERT_TRUE(with_arguments.has_value());
  EXPECT_EQ(*with_arguments, (QStringList{QStringLiteral("/a b/p"), QStringLiteral("x y"), QStringLiteral("50%")}));
}

// The program entry opens files: the field code %f follows the quoted program, stands alone and
// is never doubled, so a launcher hands over the file's path as one argument.
TEST(DesktopEntry, AFieldCodeHandsTheOpenedFileToTheProgram) {
  const QString program = QStringLiteral("/home/ann/100% \"best\" $HOME/Mottlecast");
  // The third argument is the field code, appended after any arguments; with none here, the value
  // is the quoted program followed by " %f".
  const QString value = setup::ExecValue(program, {}, QStringLiteral("%f"));
  EXPECT_TRUE(value.endsWith(QStringLiteral(" %f"))) << value.toStdString();
  EXPECT_EQ(ParseExecValue(value), QStringList{program});
  const QString clips[] = {QStringLiteral("/clips/holiday.mp4"), QStringLiteral("/clips/a b & \"c\" 50%.mkv")};
  // Given a file, the parser puts its path in place of %f as one argument, so a name with spaces,
  // quotes, '&' and '%' reaches the program whole.
  for (const QString& clip : clips) EXPECT_EQ(ParseExecValue(value, clip), (QStringList{program, clip})) << clip.toStdString();
  // Without a field code nothing is handed over.
  EXPECT_EQ(ParseExecValue(setup::ExecValue(program), clips[0]), QStringList{program});
}

TEST(DesktopEntry, QuotingOnlyWhereTheRulesAskForIt) {
  const struct {
    const char* argument;
    const char* quoted;
  } cases[] = {
      {"/opt/Mottlecast/Mottlecast", "/opt/Mottlecast/Mottlecast"},
      {"/a b/c", "\"/a b/c\""},
      {"/a\"b", "\"/a\\\"b\""},
      {"/a$b", "\"/a\\$b\""},
      {"/a`b", "\"/a\\`b\""},
      {"/a\\b", "\"/a\\\\b\""},
      {"/a;b", "\"/a;b\""},
      {"", "\"\""},
  };
  // Plain paths stay bare. A space or a reserved character such as ';' brings double quotes, and
  // inside them only '"', '$', '`' and '\' get a backslash. The empty argument becomes "" so that
  // it is not lost.
  for (const auto& c : cases) {
    EXPECT_EQ(setup::QuoteExecArgument(QString::fromUtf8(c.argument)), QString::fromUtf8(c.quoted)) << c.argument;
  }
}

TEST(DesktopEntry, StringValuesEscapeAndReadBack) {
  const struct {
    const char* value;
    const char* escaped;
  } cases[] = {
      {"plain", "plain"},
      {"back\\slash", "back\\\\slash"},
      {"two\nlines", "two\\nlines"},
      {"tab\there", "tab\\there"},
      {"cr\rhere", "cr\\rhere"},
      {" leading space", "\\sleading space"},
      {"inner space", "inner space"},
  };
  // Each case is checked both ways, so UnescapeValue must undo exactly what EscapeValue writes;
  // only a leading space becomes \s, while an inner one stays as it is.
  for (const auto& c : cases) {
    EXPECT_EQ(setup::EscapeValue(QString::fromUtf8(c.value)), QString::fromUtf8(c.escaped)) << c.value;
    EXPECT_EQ(setup::UnescapeValue(QString::fromUtf8(c.escaped)), QString::fromUtf8(c.value)) << c.escaped;
  }
}

TEST(DesktopEntry, ApplicationAndLinkEntriesCarryTheirKeys) {
  DesktopEntry program;
  program.kind = DesktopEntry::Kind::Application;
  program.name = QStringLiteral("Mottlecast");
  program.program = QStringLiteral("/x y/Mottlecast");
  program.working_folder = QStringLiteral("/x y/");
  program.icon = QStringLiteral("/x y/mottlecast.svg");
  program.categories = QStringLiteral("AudioVideo;Video;");
  program.install_folder = QStringLiteral("/x y/");
  // With no field code or MIME types set, the application entry has no MimeType key and no URL
  // key; the install folder is written under kInstallFolderKey.
  const QString app_text = QString::fromUtf8(setup::DesktopEntryText(program));
  EXPECT_TRUE(app_text.startsWith(QStringLiteral("[Desktop Entry]\n")));
  EXPECT_EQ(EntryValue(app_text, QStringLiteral("Type")), QStringLiteral("Application"));
  EXPECT_EQ(EntryValue(app_text, QStringLiteral("Name")), QStringLiteral("Mottlecast"));
  EXPECT_EQ(*ParseExecValue(EntryValue(app_text, QStringLiteral("Exec"))), QStringList{QStringLiteral("/x y/Mottlecast")});
  EXPECT_EQ(EntryValue(app_text, QStringLiteral("Path")), QStringLiteral("/x y/"));
  EXPECT_EQ(EntryValue(app_text, QStringLiteral("Icon")), QStringLiteral("/x y/mottlecast.svg"));
  EXPECT_EQ(EntryValue(app_text, QStringLiteral("Categories")), QStringLiteral("AudioVideo;Video;"));
  EXPECT_EQ(EntryValue(app_text, QLatin1String(setup::kInstallFolderKey)), QStringLiteral("/x y/"));
  EXPECT_TRUE(EntryValue(app_text, QStringLiteral("URL")).isEmpty());
  EXPECT_TRUE(EntryValue(app_text, QStringLiteral("MimeType")).isEmpty());

  // Setting both opener fields appends " %f" after the quoted program and adds a MimeType line
  // holding the list as given.
  program.field_code = QStringLiteral("%f");
  program.mime_types = QStringLiteral("video/mp4;video/webm;");
  const QString opener_text = QString::fromUtf8(setup::DesktopEntryText(program));
  EXPECT_EQ(EntryValue(opener_text, QStringLiteral("Exec")), QStringLiteral("\"/x y/Mottlecast\" %f"));
  EXPECT_EQ(EntryValue(opener_text, QStringLiteral("MimeType")), QStringLiteral("video/mp4;video/webm;"));

  DesktopEntry web;
  web.kind = DesktopEntry::Kind::Link;
  web.name = QStringLiteral("Home page");
  web.url = QStringLiteral("https://example.org/");
  // A link entry carries URL instead of Exec, and it has no install-folder key when install_folder
  // is left empty.
  const QString link_text = QString::fromUtf8(setup::DesktopEntryText(web));
  EXPECT_EQ(EntryValue(link_text, QStringLiteral("Type")), QStringLiteral("Link"));
  EXPECT_EQ(EntryValue(link_text, QStringLiteral("URL")), QStringLiteral("https://example.org/"));
  EXPECT_TRUE(EntryValue(link_text, QStringLiteral("Exec")).isEmpty());
  EXPECT_TRUE(EntryValue(link_text, QLatin1String(setup::kInstallFolderKey)).isEmpty());
}

// Every kind of entry the setup program writes passes desktop-file-validate, awkward names included.
TEST(DesktopEntry, EntriesPassDesktopFileValidate) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // The folder mixes characters that need quoting in Exec and escaping in string values, so
  // validation exercises both at once.
  const QString folder = QStringLiteral("/home/ann/My \"Apps\" $HOME 100% `x` \\ & more/Velmora Mottlecast Converter/");
  DesktopEntry program;
  program.kind = DesktopEntry::Kind::Application;
  program.name = QStringLiteral("Velmora Mottlecast Converter");
  program.program = folder + QStringLiteral("Mottlecast");
  program.working_folder = folder;
  program.icon = folder + QStringLiteral("mottlecast.svg");
  program.categories = QStringLiteral("AudioVideo;Video;");
  program.install_folder = folder;
  program.field_code = QStringLiteral("%f");
  program.mime_types = QString::fromUtf8(setup::build::kVideoMimeTypes);
  // The uninstaller copies the program entry but drops the field code and MIME types, so only the
  // program entry opens files. Its comment starts with a space and holds a newline, and both need
  // escaping.
  DesktopEntry uninstaller = program;
  uninstaller.field_code.clear();
  uninstaller.mime_types.clear();
  uninstaller.name = QStringLiteral("Uninstall Velmora Mottlecast Converter");
  uninstaller.program = folder + QStringLiteral("unin00000");
  uninstaller.comment = QStringLiteral(" a comment\nof two lines");
  DesktopEntry web;
  web.kind = DesktopEntry::Kind::Link;
  web.name = QStringLiteral("Velmora Mottlecast Converter on the Web");
  web.url = QStringLiteral("https://mottlecast.example.org/");
  web.icon = QStringLiteral("web-browser");
  web.install_folder = folder;
  // The help entry is built from a target path, as the setup program builds it, and is then given
  // a themed icon name.
  DesktopEntry help = setup::EntryForTarget(folder + QStringLiteral("Help.html"), {}, {}, QStringLiteral("Help"));
  help.icon = QStringLiteral("help-browser");
  const struct {
    const char* what;
    DesktopEntry entry;
  } cases[] = {{"program", program}, {"uninstaller", uninstaller}, {"web page", web}, {"help file", help}};
  for (const auto& c : cases) {
    // Each entry goes to its own file, named from the case label with spaces turned into hyphens;
    // for example, "web page" becomes web-page.desktop.
    const QString file = dir.filePath(QLatin1String(c.what).toString().replace(QLatin1Char(' '), QLatin1Char('-')) +
                                      QStringLiteral(".desktop"));
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(setup::DesktopEntryText(c.entry));
    out.close();
    // An empty string means the validator exited normally with status 0 and printed nothing.
    EXPECT_EQ(testsetup::DesktopFileRemarks(file), QString()) << c.what;
  }
}

TEST(DesktopEntry, LinkNamesMustEndInLnkAndBecomeDesktopFiles) {
  const struct {
    const char* link;
    const char* file;  // empty: refused
  } cases[] = {
      {"/m/Mottlecast.lnk", "/m/Mottlecast.desktop"},
      {"/m/Mottlecast.LNK", "/m/Mottlecast.desktop"},
      {"/m/Mottlecast.Lnk", "/m/Mottlecast.desktop"},
      {"/m/A b.c.lnk", "/m/A b.c.desktop"},
      {"/m/Mottlecast.desktop", ""},
      {"/m/Mottlecast.lnk.txt", ""},
      {"/m/Mottlecast", ""},
      {"/m/Mottlecastlnk", ""},
  };
  // The .lnk suffix is matched in any letter case and swapped for .desktop, keeping inner dots as
  // in "A b.c.lnk"; any other name, including one already ending in .desktop, yields an empty
  // string.
  for (const auto& c : cases) EXPECT_EQ(setup::DesktopFileForLink(QString::fromUtf8(c.link)), QString::fromUtf8(c.file)) << c.link;
}

TEST(DesktopEntry, TargetsBecomeApplicationsOrLinks) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString program = dir.filePath(QStringLiteral("prog"));
  const QString help = dir.filePath(QStringLiteral("Help file.html"));
  for (const QString& path : {program, help}) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }
  // Only prog gets owner-execute permission and the HTML file stays plain, which is what separates
  // the two results below.
  ASSERT_TRUE(QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

  const DesktopEntry app = setup::EntryForTarget(program, {}, {}, QStringLiteral("P"));
  EXPECT_EQ(app.kind, DesktopEntry::Kind::Application);
  EXPECT_EQ(app.program, program);
  // The working folder is the program's own folder with a trailing '/'.
  EXPECT_EQ(app.working_folder, dir.path() + QLatin1Char('/'));

  const DesktopEntry guide = setup::EntryForTarget(help, {}, {}, QStringLiteral("H"));
  EXPECT_EQ(guide.kind, DesktopEntry::Kind::Link);
  // A plain file becomes a link whose URL is a local-file URL that converts back to the same path.
  EXPECT_EQ(QUrl(guide.url).toLocalFile(), help);

  // A web address becomes a link with the address unchanged.
  const DesktopEntry web = setup::EntryForTarget(QStringLiteral("https://example.org/a"), {}, {}, QStringLiteral("W"));
  EXPECT_EQ(web.kind, DesktopEntry::Kind::Link);
  EXPECT_EQ(web.url, QStringLiteral("https://example.org/a"));
}

}  // namespace
