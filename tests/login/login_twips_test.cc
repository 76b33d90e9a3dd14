/*
 * Checks that twips become pixels as twips * dpi / 1440, rounded to the nearest whole pixel, with
 * 96 used for a dpi of zero or below. The _data slot supplies the rows, and the slot it is named
 * after runs once for each.
 */
#include <QTest>

#include "login/twips.h"

using kestrel::login::TwipsToPixels;

class TwipsTest : public QObject {
  Q_OBJECT

 private slots:
  void convertsAtLogicalDpi_data() {
    QTest::addColumn<int>("twips");
    QTest::addColumn<double>("dpi");
    QTest::addColumn<int>("pixels");
    QTest::newRow("zero") << 0 << 96.0 << 0;
    QTest::newRow("one inch at 96") << 1440 << 96.0 << 96;
    QTest::newRow("15 twips is one pixel at 96") << 15 << 96.0 << 1;
    QTest::newRow("client width 3750 at 96") << 3750 << 96.0 << 250;
    QTest::newRow("client height 2010 at 96") << 2010 << 96.0 << 134;
    QTest::newRow("text box width 2325 at 96") << 2325 << 96.0 << 155;
    QTest::newRow("text box height 345 at 96") << 345 << 96.0 << 23;
    QTest::newRow("label left 105 at 96") << 105 << 96.0 << 7;
    QTest::newRow("label top 135 at 96") << 135 << 96.0 << 9;
    // 7 * 96 / 1440 is about 0.47 and 8 * 96 / 1440 about 0.53, so this row and the next stand on
    // either side of the half.
    QTest::newRow("7 twips rounds down at 96") << 7 << 96.0 << 0;
    QTest::newRow("8 twips rounds up at 96") << 8 << 96.0 << 1;
    QTest::newRow("half rounds away from zero") << 1290 << 120.0 << 108;  // 107.5
    // Rounding halves to the even number would give 312 here; the 107.5 above would become 108
    // either way.
    QTest::newRow("client width at 120") << 3750 << 120.0 << 313;           // 312.5
    QTest::newRow("client width at 144") << 3750 << 144.0 << 375;
    QTest::newRow("client width at 192") << 3750 << 192.0 << 500;
    QTest::newRow("zero dpi taken as 96") << 3750 << 0.0 << 250;
    QTest::newRow("negative dpi taken as 96") << 1440 << -1.0 << 96;
  }
  void convertsAtLogicalDpi() {
    QFETCH(int, twips);
    QFETCH(double, dpi);
    QFETCH(int, pixels);
    QCOMPARE(TwipsToPixels(twips, dpi), pixels);
  }
};

QTEST_APPLESS_MAIN(TwipsTest)
#include "login_twips_test.moc"
