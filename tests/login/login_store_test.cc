/*
 * Saves login entries through QSettingsLoginStore into scratch folders and looks at what ends up
 * there: the values read back, the raw text, the permission bits, and the error when a write is
 * refused. Reading back goes through a separate QSettings on the same path, or through
 * support::ReadFile for the bytes themselves. The one state the slots share is config_home_, which
 * initTestCase makes the per-user configuration folder before the first store is built; the slots
 * that do not use it pass an explicit path in a QTemporaryDir of their own.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include "login/qt/saved_login_store.h"
#include "login_test_support.h"
#include "platform/run_error.h"

using kestrel::RunError;
using kestrel::login::QSettingsLoginStore;
namespace support = kestrel::login::testing;

namespace {

// Also the base name of the per-user file: perUserStoreIsTheConfigFile expects it with .ini added.
const QString kApp = QStringLiteral("ZODOZUZarededArezozeri");
const QString kSection = QStringLiteral("DBLogin");
constexpr QFileDevice::Permissions kOwnerReadWrite =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner;
// A mask: a file is owner-only when its permissions ANDed with these six bits leave nothing.
constexpr QFileDevice::Permissions kGroupOrOther =
    QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
    QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;

QString ReadBack(const QString& path, const QString& key) {
  QSettings settings(path, QSettings::IniFormat);
  settings.beginGroup(kSection);
  return settings.value(key).toString();
}

QString FromCodes(std::initializer_list<char16_t> codes) {
  QString text;
  for (char16_t c : codes) text.append(QChar(c));
  return text;
}

}  // namespace

class StoreTest : public QObject {
  Q_OBJECT

 private:
  QTemporaryDir config_home_;

 private slots:
  void initTestCase() {
    QVERIFY(config_home_.isValid());
    // The per-user store lives under $XDG_CONFIG_HOME; point it at a scratch
    // folder before QSettings first looks.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config_home_.path()));
  }

  void roundTripsEveryCharacterThroughARealFile_data() {
    QTest::addColumn<QString>("value");
    QTest::newRow("plain") << QStringLiteral("SQLSERVER01");
    QTest::newRow("blanks kept") << QStringLiteral("  my server  ");
    QTest::newRow("single blank") << QStringLiteral(" ");
    QTest::newRow("code 0 alone") << FromCodes({0});
    QTest::newRow("code 0 first, middle, last") << FromCodes({0, 'a', '1', 0, '2', 0});
    // Escapes in an ini value can be hex numbers: code 1 written as \x1 before an 'a' could be
    // read as the one code 0x1A.
    QTest::newRow("code 0 before hex digits") << FromCodes({0, '0', 'f', 0x1, 'a'});
    QTest::newRow("control chars") << FromCodes({1, 2, 7, 8, 9, 10, 11, 12, 13, 27, 31, 127});
    // Left bare, a semicolon starts a comment and a comma splits the value into a list, which
    // toString() would not give back as text.
    QTest::newRow("ini specials") << QStringLiteral("a;b=c,d \"q\" \\ [s] #x");
    // QSettings marks typed values with a leading @, so a text that starts with one must not be
    // taken for such a mark.
    QTest::newRow("leading at") << QStringLiteral("@String(x)");
    QTest::newRow("non-ascii") << QString::fromUtf8("p\xC3\xA4ss\xE2\x82\xAC");
    QString all;
    for (char16_t c = 0; c < 0x100; ++c) all.append(QChar(c));
    QTest::newRow("codes 0 to 255") << all;
  }
  void roundTripsEveryCharacterThroughARealFile() {
    QFETCH(QString, value);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("login.ini"));
    QSettingsLoginStore store(path);
    store.SaveSetting(kApp, kSection, QStringLiteral("NARVPassword"), value);
    const QString back = ReadBack(path, QStringLiteral("NARVPassword"));
    // The size comes first so that a value cut short, at a code 0 for example, shows up as two
    // plain numbers.
    QCOMPARE(back.size(), value.size());
    QCOMPARE(back, value);
  }

  void entriesAccumulateInTheSection() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("login.ini"));
    QSettingsLoginStore store(path);
    store.SaveSetting(kApp, kSection, QStringLiteral("NARVServerName"), QStringLiteral("srv"));
    store.SaveSetting(kApp, kSection, QStringLiteral("NARVUserId"), QStringLiteral("me"));
    QCOMPARE(ReadBack(path, QStringLiteral("NARVServerName")), QStringLiteral("srv"));
    QCOMPARE(ReadBack(path, QStringLiteral("NARVUserId")), QStringLiteral("me"));
    QVERIFY(support::ReadFile(path).startsWith("[DBLogin]"));
  }

  void newFileIsOwnerOnly() {
    QTemporaryDir dir;
    // Neither sub nor folder exists yet, so the store has to create both before it can write.
    const QString path = dir.filePath(QStringLiteral("sub/folder/login.ini"));
    QSettingsLoginStore(path).SaveSetting(kApp, kSection, QStringLiteral("NARVUserId"),
                                          QStringLiteral("me"));
    const auto perms = QFileInfo(path).permissions();
    QCOMPARE(perms & kGroupOrOther, QFileDevice::Permissions());
    // ExeOwner is in the mask so that an execute bit would fail too. The masks are needed because
    // permissions() may also carry the separate flags for the current user.
    QCOMPARE(perms & (kOwnerReadWrite | QFileDevice::ExeOwner), kOwnerReadWrite);
  }

  void existingWideFileIsMadeOwnerOnly() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("login.ini"));
    QVERIFY(support::WriteFile(path, "[Other]\nx=1\n"));
    QVERIFY(QFile::setPermissions(
        path, kOwnerReadWrite | QFileDevice::ReadGroup | QFileDevice::ReadOther));
    QSettingsLoginStore(path).SaveSetting(kApp, kSection, QStringLiteral("NARVUserId"),
                                          QStringLiteral("me"));
    QCOMPARE(QFileInfo(path).permissions() & kGroupOrOther, QFileDevice::Permissions());
    QSettings settings(path, QSettings::IniFormat);
    QCOMPARE(settings.value(QStringLiteral("Other/x")).toInt(), 1);  // other entries kept
  }

  void perUserStoreIsTheConfigFile() {
    QSettingsLoginStore store;
    const QString expected = config_home_.filePath(kApp + QStringLiteral(".ini"));
    QCOMPARE(store.Location(kApp), expected);
    store.SaveSetting(kApp, kSection, QStringLiteral("NARVServerName"), QStringLiteral("srv"));
    QCOMPARE(ReadBack(expected, QStringLiteral("NARVServerName")), QStringLiteral("srv"));
    QCOMPARE(QFileInfo(expected).permissions() & kGroupOrOther, QFileDevice::Permissions());
  }

  void refusingStoreThrows_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("read-only settings file") << QStringLiteral("read-only file");
    QTest::newRow("read-only folder, new file") << QStringLiteral("read-only folder");
    QTest::newRow("path under a regular file") << QStringLiteral("under a file");
    QTest::newRow("path is a folder") << QStringLiteral("folder");
  }
  void refusingStoreThrows() {
    QFETCH(QString, kind);
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("login.ini"));
    // Stays empty unless the row starts with an existing file, and so decides whether the last
    // check runs.
    QByteArray before;
    if (kind == QStringLiteral("read-only file")) {
      before = "[DBLogin]\nNARVUserId=old\n";
      QVERIFY(support::WriteFile(path, before));
      QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner));
      if (support::PermissionBitsIgnored(path)) QSKIP("this user ignores permission bits (root)");
    } else if (kind == QStringLiteral("read-only folder")) {
      const QString folder = dir.filePath(QStringLiteral("ro"));
      QVERIFY(QDir().mkpath(folder));
      // Entering and listing stay allowed; without write permission no file can be created inside.
      QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
      path = folder + QStringLiteral("/login.ini");
      // The folder is probed with a real write: if that succeeds, the bits do not bind this user
      // and the refusal cannot be tested.
      if (support::WriteFile(folder + QStringLiteral("/probe"), "x")) {
        // Write permission is given back before the skip, so that QTemporaryDir can remove the
        // probe.
        QFile::setPermissions(folder, kOwnerReadWrite | QFileDevice::ExeOwner);
        QSKIP("this user ignores permission bits (root)");
      }
    } else if (kind == QStringLiteral("under a file")) {
      QVERIFY(support::WriteFile(dir.filePath(QStringLiteral("plain")), "x"));
      path = dir.filePath(QStringLiteral("plain/login.ini"));
    } else {
      QVERIFY(QDir().mkpath(path));
    }

    try {
      QSettingsLoginStore(path).SaveSetting(kApp, kSection, QStringLiteral("NARVUserId"),
                                            QStringLiteral("new"));
      QFAIL("the write was not refused");
    } catch (const RunError& error) {
      QCOMPARE(error.number(), int{kestrel::kPermissionDenied});
      const QString description = QString::fromStdString(error.description());
      QVERIFY2(description.startsWith(QStringLiteral("Permission denied")),
               qPrintable(description));
      QVERIFY2(description.contains(path), qPrintable(description));
    }
    if (!before.isEmpty()) QCOMPARE(support::ReadFile(path), before);  // untouched
    // QTemporaryDir cannot empty a read-only folder, so its write bit comes back first. In the
    // other rows there is no such folder and the call just returns false.
    QFile::setPermissions(dir.filePath(QStringLiteral("ro")),
                          kOwnerReadWrite | QFileDevice::ExeOwner);
  }
};

QTEST_GUILESS_MAIN(StoreTest)
#include "login_store_test.moc"
