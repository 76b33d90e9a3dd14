/*
 * Checks the password scrambling and the key it needs: the XOR with an eight-character key, the
 * reading of that key from a file, and the choice of the file's path. Qt Test runs the private
 * slots, and a slot with a _data twin runs once per row the twin adds, with QFETCH picking up the
 * columns by name. ScramblePassword tells of a bad key through its callback and returns an empty
 * string, while LoadScrambleKey throws a RunError, so the tests catch the two in different ways.
 */
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <string>
#include <vector>

#include "login/qt/scramble_key.h"
#include "login/qt/scramble_password.h"
#include "login_test_support.h"
#include "platform/run_error.h"

using kestrel::RunError;
using kestrel::login::LoadScrambleKey;
using kestrel::login::ScrambleKeyFilePath;
using kestrel::login::ScramblePassword;

namespace {

// A char literal converted to QString ends at its first NUL, so expected texts holding code 0 are
// built here one code unit at a time.
QString FromCodes(std::initializer_list<char16_t> codes) {
  QString text;
  for (char16_t c : codes) text.append(QChar(c));
  return text;
}

struct Reported {
  std::string source;
  int number = 0;
};

}  // namespace

class ScrambleTest : public QObject {
  Q_OBJECT

 private slots:
  // --- ScramblePassword ---------------------------------------------------
  void scramblesWithRepeatingKey_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");
    QTest::newRow("empty") << QString() << "abcdefgh" << QString();
    QTest::newRow("one char") << "A"
                              << "abcdefgh" << FromCodes({0x20});
    // '0' (0x30) XOR '1'..'8' gives 1..8; the 9th character uses key char 1 again.
    QTest::newRow("9 chars use key chars 1..8 then 1")
        << "000000000"
        << "12345678" << FromCodes({1, 2, 3, 4, 5, 6, 7, 8, 1});
    // 'A' to 'H' against 'a' to 'h' give 0x20 eight times, hence the eight blanks before the
    // wrapped character.
    QTest::newRow("9th char XOR first key char")
        << "ABCDEFGHI"
        << "abcdefgh" << QStringLiteral("        (");  // 'I'^'a' = '('
    // Index 16 is 2 * 8, so the 17th character is back at key character '1' and gives 1.
    QTest::newRow("17 chars wrap twice")
        << "00000000000000000"
        << "12345678" << FromCodes({1, 2, 3, 4, 5, 6, 7, 8, 1, 2, 3, 4, 5, 6, 7, 8, 1});
    QTest::newRow("char equal to key char becomes code 0") << "a"
                                                           << "abcdefgh" << FromCodes({0});
    // 'x' ^ 'a' and 'z' ^ 'c' are both 0x19; only 'b' meets its own code, and the character after
    // the 0 must survive.
    QTest::newRow("equal chars in the middle become code 0")
        << "xbz"
        << "abcdefgh" << FromCodes({'x' ^ 'a', 0, 'z' ^ 'c'});
    QTest::newRow("password equal to key is all zeros")
        << "K3y!k3Y?"
        << "K3y!k3Y?" << FromCodes({0, 0, 0, 0, 0, 0, 0, 0});
    QTest::newRow("blanks are scrambled too") << "  "
                                              << "ab      " << FromCodes({' ' ^ 'a', ' ' ^ 'b'});
  }
  void scramblesWithRepeatingKey() {
    QFETCH(QString, text);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    int reports = 0;
    const QString original = text;
    const QString result = ScramblePassword(text, key.toStdString(),
                                            [&](std::string_view, const RunError&) { ++reports; });
    QCOMPARE(result, expected);
    QCOMPARE(result.size(), text.size());
    QCOMPARE(text, original);  // the argument is not changed
    QCOMPARE(reports, 0);
  }

  void roundTrips_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("key");
    QTest::newRow("ascii") << "hunter2"
                           << "Kx7#pQ2z";
    QTest::newRow("longer than the key") << "correct horse battery staple"
                                         << "Kx7#pQ2z";
    // All ten characters meet themselves in the key, so the scrambled text is ten characters of
    // code 0 and must still turn back.
    QTest::newRow("holds key chars") << "Kx7#pQ2zKx"
                                     << "Kx7#pQ2z";
    // Blanks in the key cancel the first two blanks to code 0; the third meets '~' and becomes
    // 0x5E.
    QTest::newRow("blanks only") << "   "
                                 << "  ~~  ~~";
    QTest::newRow("latin-1 and beyond")
        << QString::fromUtf8("p\xC3\xA4ssw\xC3\xB6rd\xE2\x82\xAC") << "Kx7#pQ2z";
    QString all_printable;
    for (char16_t c = 0x20; c < 0x7F; ++c) all_printable.append(QChar(c));
    QTest::newRow("all printable ascii") << all_printable << "~ !zA9@_";
  }
  void roundTrips() {
    QFETCH(QString, text);
    QFETCH(QString, key);
    const std::string k = key.toStdString();
    const QString once = ScramblePassword(text, k, {});
    QCOMPARE(once.size(), text.size());
    // Printable key characters are never 0, so XOR changes each character of the text; an empty
    // text has nothing to change.
    if (!text.isEmpty()) QVERIFY(once != text);
    // XOR with the same key twice gives the first value back, so the one function both scrambles
    // and restores.
    QCOMPARE(ScramblePassword(once, k, {}), text);
  }

  void badKeyReturnsEmptyAndReports_data() {
    // The key is held as bytes, so that a NUL or a non-ASCII byte reaches the function unchanged.
    QTest::addColumn<QByteArray>("key");
    QTest::newRow("7 chars") << QByteArray("abcdefg");
    QTest::newRow("9 chars") << QByteArray("abcdefghi");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("tab inside") << QByteArray("abc\tefgh");
    // The size is given because the literal alone would end at the NUL and test a three-character
    // key instead.
    QTest::newRow("NUL inside") << QByteArray("abc\0efgh", 8);
    QTest::newRow("DEL") << QByteArray("abcdefg\x7F");
    // Six letters and the two UTF-8 bytes of one character make eight bytes: the length is right,
    // and the byte values are what is refused.
    QTest::newRow("non-ascii byte") << QByteArray("abcdef\xC3\xA9");
  }
  void badKeyReturnsEmptyAndReports() {
    QFETCH(QByteArray, key);
    std::vector<Reported> reports;
    const QString result =
        ScramblePassword(QStringLiteral("secret"), std::string(key.constData(), key.size()),
                         [&](std::string_view source, const RunError& error) {
                           reports.push_back({std::string(source), error.number()});
                         });
    QVERIFY(result.isEmpty());  // never the clear password
    QCOMPARE(reports.size(), std::size_t{1});
    QCOMPARE(reports[0].source, std::string("ScramblePassword"));
    QCOMPARE(reports[0].number, int{kestrel::kInvalidProcedureCall});
  }

  // --- scramble key file --------------------------------------------------
  void loadsKeyFile_data() {
    // A row has either a key with error number 0 or an empty key with the number LoadScrambleKey
    // must throw.
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QByteArray>("key");    // expected key, when valid
    QTest::addColumn<int>("error_number");  // expected error, when not
    QTest::newRow("line with LF") << QByteArray("Ab3$ xY~\n") << QByteArray("Ab3$ xY~") << 0;
    QTest::newRow("line without end") << QByteArray("Ab3$ xY~") << QByteArray("Ab3$ xY~") << 0;
    QTest::newRow("line with CRLF") << QByteArray("Ab3$ xY~\r\n") << QByteArray("Ab3$ xY~") << 0;
    // Blanks are printable, so eight of them are a key and must not be trimmed away.
    QTest::newRow("blank key") << QByteArray("        \n") << QByteArray("        ") << 0;
    QTest::newRow("7 chars") << QByteArray("Ab3$xY~\n") << QByteArray() << 5;
    QTest::newRow("9 chars") << QByteArray("Ab3$ xY~9\n") << QByteArray() << 5;
    QTest::newRow("tab (non-printable)") << QByteArray("Ab3\txY~!\n") << QByteArray() << 5;
    QTest::newRow("NUL (non-printable)") << QByteArray("Ab3\0xY~!\n", 9) << QByteArray() << 5;
    QTest::newRow("DEL (non-printable)") << QByteArray("Ab3\x7FxY~!\n") << QByteArray() << 5;
    QTest::newRow("non-ascii") << QByteArray("Ab3\xC3\xA9Y~\n") << QByteArray() << 5;
    QTest::newRow("empty file") << QByteArray() << QByteArray() << 5;
    QTest::newRow("two lines") << QByteArray("Ab3$ xY~\nAb3$ xY~\n") << QByteArray() << 5;
    // One line end may follow the key; the second makes the content more than one line.
    QTest::newRow("blank line after") << QByteArray("Ab3$ xY~\n\n") << QByteArray() << 5;
    QTest::newRow("lone CR") << QByteArray("Ab3$ xY~\r") << QByteArray() << 5;
    QTest::newRow("huge") << QByteArray(4096, 'a') << QByteArray() << 5;
  }
  void loadsKeyFile() {
    QFETCH(QByteArray, content);
    QFETCH(QByteArray, key);
    QFETCH(int, error_number);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("KestrelLogin.key"));
    QVERIFY(kestrel::login::testing::WriteFile(path, content));
    try {
      const std::string loaded = LoadScrambleKey(path);
      // Reached when nothing was thrown: a row that expects an error fails here with 0 against 5,
      // just as a good row that throws fails in the catch.
      QCOMPARE(error_number, 0);
      QCOMPARE(QByteArray::fromStdString(loaded), key);
    } catch (const RunError& error) {
      QCOMPARE(error.number(), error_number);
      const QString description = QString::fromStdString(error.description());
      QVERIFY2(description.contains(path), qPrintable(description));
      QVERIFY2(description.contains(QStringLiteral("8 printable ASCII")), qPrintable(description));
      QVERIFY(!description.contains(QStringLiteral("xY~")));  // never shows the key text
    }
  }

  void missingKeyFileIsFileNotFound() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("absent.key"));
    try {
      LoadScrambleKey(path);
      // QFAIL records the failure and returns; it throws no RunError that the catch below could
      // take for the expected one.
      QFAIL("no error");
    } catch (const RunError& error) {
      QCOMPARE(error.number(), int{kestrel::kFileNotFound});
      QVERIFY(
          QString::fromStdString(error.description()).startsWith(QStringLiteral("File not found")));
      QVERIFY(QString::fromStdString(error.description()).contains(path));
    }
  }

  void folderAsKeyFileIsAccessError() {
    QTemporaryDir dir;
    try {
      LoadScrambleKey(dir.path());
      QFAIL("no error");
    } catch (const RunError& error) {
      QCOMPARE(error.number(), int{kestrel::kPathFileAccessError});
    }
  }

  // A FIFO at the key path would block an open for reading until a writer
  // came: it is refused at once as no regular file, like a folder.
  void fifoAsKeyFileIsRefusedWithoutWaiting() {
#ifdef Q_OS_UNIX
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("KestrelLogin.key"));
    QVERIFY(kestrel::login::testing::MakeFifo(path));
    try {
      LoadScrambleKey(path);
      QFAIL("no error");
    } catch (const RunError& error) {
      QCOMPARE(error.number(), int{kestrel::kPathFileAccessError});
      QVERIFY(QString::fromStdString(error.description()).contains(path));
    }
#else
    QSKIP("FIFOs are POSIX");
#endif
  }

  void keyFilePath() {
    // The environment the test is started from may set the variable, which would hide the default
    // path.
    qunsetenv("KESTREL_LOGIN_KEY_FILE");
    QCOMPARE(ScrambleKeyFilePath(QStringLiteral("/opt/kestrel/bin")),
             QStringLiteral("/opt/kestrel/bin/KestrelLogin.key"));
    // A variable that is set but empty counts as not set.
    qputenv("KESTREL_LOGIN_KEY_FILE", QByteArray());
    QCOMPARE(ScrambleKeyFilePath(QStringLiteral("/opt/kestrel/bin")),
             QStringLiteral("/opt/kestrel/bin/KestrelLogin.key"));
    // The variable holds the whole path of the file, and the program's folder plays no part.
    qputenv("KESTREL_LOGIN_KEY_FILE", "/etc/kestrel/login.key");
    QCOMPARE(ScrambleKeyFilePath(QStringLiteral("/opt/kestrel/bin")),
             QStringLiteral("/etc/kestrel/login.key"));
    qunsetenv("KESTREL_LOGIN_KEY_FILE");
  }
};

QTEST_APPLESS_MAIN(ScrambleTest)
#include "login_scramble_test.moc"
