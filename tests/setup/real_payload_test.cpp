// The payload the setup program carries is the build's own output.
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QXmlStreamReader>

#include "setup/build_settings.h"
#include "setup/payload.h"
#include "setup/setup_form.h"
#include "setup_test_env.h"

namespace {

// A failed open records a test failure but still returns, with an empty array, so the caller's
// comparison then fails too instead of stopping the test.
QByteArray Read(const QString& path) {
  QFile file(path);
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
  return file.readAll();
}

TEST(RealPayload, CarriesTheBuiltProgramTheUninstallerAndTheDataFiles) {
  QString error;
  const auto items = setup::LoadManifest(&error);
  // At least six items: the five fixed files checked below, then one or more guide pictures whose
  // count is not fixed.
  ASSERT_GE(items.size(), 6u) << error.toStdString();
  const QString source = QStringLiteral(MOTTLECAST_SOURCE_DIR "/");
  const struct {
    QString name;
    QString file;
    setup::PayloadItem::Kind kind;
  } expected[] = {
      {QString::fromUtf8(setup::build::kHelpFile), source + QStringLiteral("resources/help/Help.html"), setup::PayloadItem::Kind::Data},
      {QStringLiteral("Mottlecast"), QStringLiteral(MOTTLECAST_BUILT_PROGRAM), setup::PayloadItem::Kind::Executable},
      {QStringLiteral("unin00000"), QStringLiteral(MOTTLECAST_BUILT_UNINSTALLER), setup::PayloadItem::Kind::Executable},
      {QStringLiteral("Setup.ini"), source + QStringLiteral("resources/setup/Setup.ini"), setup::PayloadItem::Kind::Keep},
      {QStringLiteral("mottlecast.svg"), source + QStringLiteral("resources/icons/mottlecast.svg"), setup::PayloadItem::Kind::Data},
  };
  // Positions 0 to 4 must carry numbers 1 to 5, which pins the payload's order. The program and
  // uninstaller are compared with the build's own output, and the other three with the source
  // tree.
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    EXPECT_EQ(items[i].number, static_cast<int>(i) + 1);
    EXPECT_EQ(items[i].name, expected[i].name);
    EXPECT_EQ(items[i].kind, expected[i].kind);
    QByteArray bytes;
    ASSERT_TRUE(setup::ReadPayloadItem(items[i].number, &bytes));
    EXPECT_EQ(bytes, Read(expected[i].file)) << expected[i].name.toStdString();
  }
  // The guide's pictures follow, each under guide/, and the guide refers to every one of them.
  const QByteArray guide = Read(source + QStringLiteral("resources/help/Help.html"));
  // Every item after the fixed five is a guide picture. The guide must cite it exactly as
  // src="guide/…", so a picture that is renamed or no longer used fails here.
  for (std::size_t i = std::size(expected); i < items.size(); ++i) {
    EXPECT_TRUE(items[i].name.startsWith(QLatin1String("guide/"))) << items[i].name.toStdString();
    EXPECT_TRUE(guide.contains(("src=\"" + items[i].name + "\"").toUtf8())) << items[i].name.toStdString();
    QByteArray bytes;
    EXPECT_TRUE(setup::ReadPayloadItem(items[i].number, &bytes));
    // Each picture's bytes must begin as a PNG file's do.
    EXPECT_TRUE(bytes.startsWith("\x89PNG")) << items[i].name.toStdString();
  }
}

// The wizard names the version the programs it installs have, and the space they take.
TEST(RealPayload, TheWizardNamesTheProgramsVersionAndSize) {
  testsetup::App();
  testsetup::FreshHome();
  testsetup::ScriptedPlatform platform;
  setup::TForm1 form;
  QProcess cli;
  cli.start(QStringLiteral(MOTTLECAST_BUILT_CLI), {QStringLiteral("--version")});
  ASSERT_TRUE(cli.waitForFinished(20000));
  // section(' ', 1) keeps everything from the second space-separated word on. An output of a
  // single word gives an empty string, which the next assertion rejects.
  const QString version = QString::fromUtf8(cli.readAllStandardOutput()).trimmed().section(QLatin1Char(' '), 1);
  ASSERT_FALSE(version.isEmpty());
  EXPECT_EQ(QString::fromUtf8(setup::build::kVersion), version);
  // Spaces on both sides stop a version that is only part of a longer number from matching.
  EXPECT_TRUE(form.Label3->text().contains(QLatin1Char(' ') + version + QLatin1Char(' '))) << form.Label3->text().toStdString();

  QString error;
  qint64 bytes = 0;
  // The expected size is the sum of every item's bytes, read back the same way the wizard would
  // count them; the sum must at least cover the built program alone.
  for (const setup::PayloadItem& item : setup::LoadManifest(&error)) {
    QByteArray data;
    ASSERT_TRUE(setup::ReadPayloadItem(item.number, &data));
    bytes += data.size();
  }
  EXPECT_GE(bytes, QFileInfo(QStringLiteral(MOTTLECAST_BUILT_PROGRAM)).size());
  EXPECT_EQ(form.Label9->text(), setup::DiskSpaceText(bytes));
}

TEST(RealPayload, SettingsDefaultsAreThoseOfAFreshProgram) {
  QByteArray bytes;
  // Item 4 is the settings file in the fixed order above; its defaults are an empty output folder,
  // option 0 and format 0.
  ASSERT_TRUE(setup::ReadPayloadItem(4, &bytes));
  EXPECT_EQ(bytes, QByteArray("[Setup]\nOutputDir=\nOutputOption=0\nOutputFormat=0\n"));
}

}  // namespace

namespace {

TEST(RealPayload, TheProgramIconIsAWellFormedSvg) {
  QByteArray bytes;
  // Item 5 is the icon. Reading on to the end catches malformed XML after the root element, which
  // checking the first start element alone would miss.
  ASSERT_TRUE(setup::ReadPayloadItem(5, &bytes));
  QXmlStreamReader reader(bytes);
  ASSERT_TRUE(reader.readNextStartElement());
  EXPECT_EQ(reader.name(), QStringLiteral("svg"));
  EXPECT_EQ(reader.attributes().value(QStringLiteral("viewBox")), QStringLiteral("0 0 64 64"));
  while (!reader.atEnd()) reader.readNext();
  EXPECT_FALSE(reader.hasError()) << reader.errorString().toStdString();
}

}  // namespace
