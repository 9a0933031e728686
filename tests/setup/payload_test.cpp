/*
 * Checks the payload reader from both ends. ParseManifest turns tab-separated manifest lines into
 * numbered items, and it rejects the whole manifest for any one defect. LoadManifest and
 * ReadPayloadItem then serve the payload linked into the test binary, which is compared byte for
 * byte with the files under MOTTLECAST_TEST_PAYLOAD_DIR. Items are always fetched by their
 * manifest number, which counts from 1, never by their index in the returned vector.
 */
#include "setup/payload.h"

#include <gtest/gtest.h>

#include <QFile>

#include "setup/build_settings.h"

namespace {

using Kind = setup::PayloadItem::Kind;

TEST(Payload, ManifestLinesBecomeNumberedItems) {
  QString error;
  // Each line has three tab-separated fields: a label that gives the item's number (A1 gives 1), a
  // mark that picks the kind (data, exec or keep), and a name relative to the install folder. The
  // final newline ends the fourth line and does not start an empty fifth.
  const auto items = setup::ParseManifest("A1\tdata\tHelp.html\nA2\texec\tMottlecast\nA3\tkeep\tSetup.ini\nA4\tdata\tguide/main.png\n", &error);
  // The error is printed only when the count is wrong, so a failed parse shows its reason.
  ASSERT_EQ(items.size(), 4u) << error.toStdString();
  const struct {
    int number;
    const char* name;
    Kind kind;
  } expected[] = {{1, "Help.html", Kind::Data}, {2, "Mottlecast", Kind::Executable}, {3, "Setup.ini", Kind::Keep}, {4, "guide/main.png", Kind::Data}};
  for (std::size_t i = 0; i < items.size(); ++i) {
    EXPECT_EQ(items[i].number, expected[i].number);
    EXPECT_EQ(items[i].name, QLatin1String(expected[i].name));
    EXPECT_EQ(items[i].kind, expected[i].kind);
  }
}

TEST(Payload, MalformedOrUnsafeManifestsGiveNoItems) {
  const char* manifests[] = {
      "A2\tdata\tHelp.html\n",                   // numbering does not start at 1
      "A1\tdata\tHelp.html\nA3\texec\tx\n",      // a gap
      "A1\tdata\n",                              // a field missing
      "A1\tdata\tx\ty\n",                        // a field too many
      "A1\tsetuid\tx\n",                         // unknown mark
      "A1\tdata\t/etc/passwd\n",                 // absolute name
      "A1\tdata\t../outside\n",                  // climbs out of the folder
      "A1\tdata\tguide/../../outside\n",
      "A1\tdata\tguide//main.png\n",             // empty part
      "A1\tdata\t./Help.html\n",
  };
  // Each manifest above has exactly one defect, and that alone must void the parse: no items at
  // all and a non-empty error, never a partial list.
  for (const char* manifest : manifests) {
    QString error;
    EXPECT_TRUE(setup::ParseManifest(manifest, &error).empty()) << manifest;
    EXPECT_FALSE(error.isEmpty()) << manifest;
  }
}

TEST(Payload, TheLinkedPayloadMatchesItsSourcesByteForByte) {
  QString error;
  const auto items = setup::LoadManifest(&error);
  // The linked test payload has six items in this order; the first five names come from the build
  // settings, so a renamed file needs no change here.
  ASSERT_EQ(items.size(), 6u) << error.toStdString();
  const struct {
    QString name;
    const char* source;
    Kind kind;
  } expected[] = {
      {QString::fromUtf8(setup::build::kHelpFile), "help.html", Kind::Data},
      {QString::fromUtf8(setup::build::kProgramFile), "program.sh", Kind::Executable},
      {QString::fromUtf8(setup::build::kUninstallerFile), "uninstaller.sh", Kind::Executable},
      {QString::fromUtf8(setup::build::kSettingsFile), "Setup.ini", Kind::Keep},
      {QString::fromUtf8(setup::build::kIconFile), "icon.svg", Kind::Data},
      {QStringLiteral("guide/picture.png"), "picture.png", Kind::Data},
  };
  for (std::size_t i = 0; i < items.size(); ++i) {
    EXPECT_EQ(items[i].name, expected[i].name);
    EXPECT_EQ(items[i].kind, expected[i].kind);
    QByteArray bytes;
    // Item i sits at number i + 1, because the manifest numbering starts at 1 with no gaps.
    ASSERT_TRUE(setup::ReadPayloadItem(items[i].number, &bytes));
    QFile source(QStringLiteral(MOTTLECAST_TEST_PAYLOAD_DIR "/") + QLatin1String(expected[i].source));
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    EXPECT_EQ(bytes, source.readAll()) << expected[i].source;
  }
  // Number 7 is one past the sixth and last item, so the read must report failure.
  QByteArray none;
  EXPECT_FALSE(setup::ReadPayloadItem(7, &none));
}

}  // namespace
