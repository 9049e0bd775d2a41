// The device history as the window records it, against the lab, and the
// history window on what was recorded.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <set>

#include <QAction>
#include <QApplication>
#include <QCategoryAxis>
#include <QChartView>
#include <QDateTimeAxis>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>
#include <QToolTip>
#include <QTreeWidget>

#include "history_generator.h"
#include "history_recorder.h"
#include "history_store.h"
#include "history_window.h"
#include "interface_translation.h"
#include "net.h"
#include "plot_points.h"
#include "postgres.h"
#include "window_fixture.h"

using namespace qz::test;
using namespace qz::history;

namespace {

constexpr char kHistoryLab[] = R"(
[127.0.0.151]
type = QZ120
firmware = SNMP station vers. 1.06
name = Recorded unit
location = Lab bench
set 1.3.6.1.4.1.98361.2.2.1.0 = 0
set 1.3.6.1.4.1.98361.2.2.2.0 = 1
set 1.3.6.1.4.1.98361.2.3.1.0 = 235
set 1.3.6.1.4.1.98361.2.3.2.0 = 1300
set 1.3.6.1.4.1.98361.2.4.1.0 = 2
)";

const TDeviceKey kUnit{"127.0.0.151", "Recorded unit", "QZ120"};
constexpr const char* kTemperatureOid = "1.3.6.1.4.1.98361.2.3.1.0";
constexpr const char* kFanOid = "1.3.6.1.4.1.98361.2.2.2.0";
// 2026-12-09T00:00:00Z: a day before the tests' own readings.
constexpr int64_t kDay = 1796774400000;

class HistoryTest : public WithSuiteLab<kHistoryLab, WindowTest> {
 protected:
  void Open(bool pings = false) {
    Start(SettingsFile("127.0.0.150", "127.0.0.152", "false", "100", "2", pings ? "true" : "false"),
          kListHeader + "127.0.0.151\tRecorded unit\tLab bench\tQZ120\tSNMP station vers. 1.06 \r\n", true);
    ASSERT_TRUE(WaitForWork("state Fill data"));
    Control<QTimer>("Timer")->stop();
  }
  TStoreSettings Settings() const {
    TStoreSettings settings;
    settings.File = WorkingFile("QZhistory.db");
    return settings;
  }
  QString Shown(const char* caption) const {
    for (const auto& meas : Seam().Panel().DynMeas())
      if (meas.NameLabel && meas.NameLabel->text() == caption) return meas.ValueEdit->text();
    return {};
  }
};

}  // namespace

TEST_F(HistoryTest, AFillAndThreeRefreshesAreFourReadingsAsShown) {
  const LabValueGuard restore("127.0.0.151", kTemperatureOid, 'i', "235");
  Open();
  std::vector<double> shown{Shown("Temperature, C").toDouble()};
  for (const char* raw : {"241", "-17", "1000"}) {
    ASSERT_TRUE(SnmpSetValue("127.0.0.151", kTemperatureOid, 'i', raw));
    Seam().Refresh();
    shown.push_back(Shown("Temperature, C").toDouble());
  }
  EXPECT_EQ(shown, (std::vector<double>{23.5, 24.1, -1.7, 100.0}));
  Seam().FlushHistory();
  THistoryStore store(Settings());
  ASSERT_EQ(store.Open(), "");
  ASSERT_EQ(store.Devices(), std::vector<TDeviceKey>{kUnit});
  const auto temperatures = store.Series(kUnit, TSampleKind::Value, kTemperatureOid, 0, NowMs());
  ASSERT_EQ(temperatures.size(), 4u);
  for (size_t i = 0; i < shown.size(); ++i) EXPECT_DOUBLE_EQ(temperatures[i].Value, shown[i]) << i;
  const auto fan = store.Series(kUnit, TSampleKind::Led, kFanOid, 0, NowMs());
  ASSERT_EQ(fan.size(), 4u);
  EXPECT_EQ(fan[0].Value, 1);  // alarm
  const auto rows = store.Rows(kUnit, 0, NowMs());
  EXPECT_EQ(std::count_if(rows.begin(), rows.end(), [](const TRow& row) { return row.Kind == "uptime"; }), 4);
}

TEST_F(HistoryTest, TheHistoryKeepsItsTextsAndNumbersWhateverTheWindowsLanguage) {
  const qz::app::TInterfaceTranslation russian(qz::app::TInterfaceLanguage::Russian);
  Open();
  EXPECT_TRUE(Control<QLineEdit>("edSysUpTime")->text().endsWith(QString::fromUtf8(" мин.")));
  EXPECT_EQ(Shown("Temperature, C"), "23,5");
  Seam().FlushHistory();
  THistoryStore store(Settings());
  ASSERT_EQ(store.Open(), "");
  const auto temperatures = store.Series(kUnit, TSampleKind::Value, kTemperatureOid, 0, NowMs());
  ASSERT_EQ(temperatures.size(), 1u);
  EXPECT_DOUBLE_EQ(temperatures[0].Value, 23.5);
  const auto rows = store.Rows(kUnit, 0, NowMs());
  const auto upTime = std::find_if(rows.begin(), rows.end(), [](const TRow& row) { return row.Kind == "uptime"; });
  ASSERT_NE(upTime, rows.end());
  EXPECT_TRUE(upTime->Value.ends_with(" min.")) << upTime->Value;
  // The plot's axes write their numbers as the window does.
  window_->findChild<QAction*>("itmHistory")->trigger();
  auto* history = window_->findChild<qz::app::THistoryWindow*>("frmHistory");
  ASSERT_NE(history, nullptr);
  ASSERT_TRUE(WaitUntil([&] { return !history->Loading(); }));
  const QChart* chart = history->findChild<QChartView*>("chHistory")->chart();
  EXPECT_TRUE(chart->localizeNumbers());
  EXPECT_EQ(chart->locale().decimalPoint(), ",");
}

// Events are handled while a GET waits. A parameter chosen and a refresh run
// there, in a refresh's first GET, leave every pass its own reading: the
// fill, the refresh inside and the refresh around it are three.
TEST_F(HistoryTest, APassRunInsideAnotherKeepsEveryReading) {
  const LabValueGuard mode("127.0.0.151", "1.3.6.1.4.1.98361.2.4.1.0", 'i', "2");
  Open();
  QComboBox* combo = Seam().Panel().DynParams().at(0).Combo;
  bool handled = false;
  {
    const qz::snmp::TMessagePumpScope whileWaiting([&] {
      if (handled) return;
      handled = true;
      combo->setCurrentIndex(1);
      emit combo->activated(1);
      Seam().Refresh();
    });
    Seam().Refresh();
  }
  ASSERT_TRUE(handled);
  Seam().FlushHistory();
  THistoryStore store(Settings());
  ASSERT_EQ(store.Open(), "");
  EXPECT_EQ(store.Series(kUnit, TSampleKind::Value, kTemperatureOid, 0, NowMs()).size(), 3u);
  EXPECT_EQ(store.Series(kUnit, TSampleKind::Led, kFanOid, 0, NowMs()).size(), 3u);
  const auto rows = store.Rows(kUnit, 0, NowMs());
  EXPECT_EQ(std::count_if(rows.begin(), rows.end(), [](const TRow& row) { return row.Kind == "uptime"; }), 3);
  const auto writes = store.Writes(kUnit, 0, NowMs());
  ASSERT_EQ(writes.size(), 1u);
  EXPECT_EQ(writes[0].ReadBack, "On");
}

TEST_F(HistoryTest, AWriteAndItsReadBackAndARenameAreRecorded) {
  const LabValueGuard mode("127.0.0.151", "1.3.6.1.4.1.98361.2.4.1.0", 'i', "2");
  const LabValueGuard name("127.0.0.151", "1.3.6.1.2.1.1.5.0", 's', "Recorded unit");
  Open();
  auto* combo = Seam().Panel().DynParams().at(0).Combo;
  ChooseInOpenList(combo, 1);
  ASSERT_EQ(combo->currentText(), "On");
  TypeText(Control<QLineEdit>("edSysName"), "Renamed unit");
  QTest::keyClick(Control<QLineEdit>("edSysName"), Qt::Key_Return);
  Seam().FlushHistory();
  THistoryStore store(Settings());
  ASSERT_EQ(store.Open(), "");
  const auto writes = store.Writes(kUnit, 0, NowMs());
  ASSERT_EQ(writes.size(), 2u);
  EXPECT_EQ(writes[0].Kind, TWriteKind::Set);
  EXPECT_EQ(writes[0].Object, "Mode");
  EXPECT_EQ(writes[0].Written, "On");
  EXPECT_EQ(writes[0].Result, "ok");
  EXPECT_EQ(writes[0].ReadBack, "On");
  EXPECT_EQ(writes[1].Kind, TWriteKind::Rename);
  EXPECT_EQ(writes[1].Object, "sysName");
  EXPECT_EQ(writes[1].Written, "Renamed unit");
  // Renamed, the device goes on with the same history.
  const size_t rowsBefore = store.Rows(kUnit, 0, NowMs()).size();
  Seam().SetTicks(29);
  ASSERT_TRUE(WaitForWork("state Refresh data"));
  Seam().FlushHistory();
  THistoryStore after(Settings());
  ASSERT_EQ(after.Open(), "");
  const auto devices = after.Devices();
  ASSERT_EQ(devices.size(), 1u);
  EXPECT_EQ(devices[0].Name, "Renamed unit");
  EXPECT_GT(after.Rows(kUnit, 0, NowMs()).size(), rowsBefore);
}

TEST_F(HistoryTest, PingsAreRecorded) {
  Open(true);
  Seam().SetTicks(0);
  for (int i = 0; i < 3; ++i) Seam().TimerTick();
  Seam().FlushHistory();
  THistoryStore store(Settings());
  ASSERT_EQ(store.Open(), "");
  // Ticks handled within a millisecond are written a millisecond apart,
  // which may be after now.
  const auto pings = store.Pings(kUnit, 0, NowMs() + 1000);
  ASSERT_EQ(pings.size(), 3u);
  for (const TPoint& ping : pings) EXPECT_FALSE(std::isnan(ping.Value));
}

TEST_F(HistoryTest, ADamagedFileIsSetAsideAndRecordingGoesOn) {
  WriteFileBytes(WorkingFile("QZhistory.db"), std::string(4096, '\x5a'));
  Open();
  ASSERT_TRUE(WaitUntil([&] { return Control<QLabel>("lbNotice")->text().startsWith("History: QZhistory.db could not be used"); }));
  EXPECT_TRUE(Control<QLabel>("lbNotice")->text().contains("kept as QZhistory.db.damaged-"))
      << Control<QLabel>("lbNotice")->text().toStdString();
  Seam().Refresh();
  Seam().FlushHistory();
  THistoryStore store(Settings());
  ASSERT_EQ(store.Open(), "");
  EXPECT_EQ(store.Series(kUnit, TSampleKind::Value, kTemperatureOid, 0, NowMs()).size(), 2u);
  int kept = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir_.Path()))
    if (entry.path().filename().string().rfind("QZhistory.db.damaged-", 0) == 0) {
      ++kept;
      EXPECT_EQ(ReadFileBytes(entry.path().string()), std::string(4096, '\x5a'));
    }
  EXPECT_EQ(kept, 1);
}

TEST_F(HistoryTest, TheHistoryWindowPlotsAndExportsTheRange) {
  Open();
  Seam().Refresh();
  Seam().Refresh();
  Seam().FlushHistory();
  {
    // Two devices of another session, listed in address order.
    THistoryStore store(Settings());
    ASSERT_EQ(store.Open(), "");
    for (const char* address : {"127.0.0.20", "127.0.0.3"})
      ASSERT_EQ(store.Write(ValueReadings({address, "Other", "QZ120"}, kDay, 2)), "");
  }
  window_->findChild<QAction*>("itmHistory")->trigger();
  auto* history = window_->findChild<qz::app::THistoryWindow*>("frmHistory");
  ASSERT_NE(history, nullptr);
  ASSERT_TRUE(WaitUntil([&] { return !history->Loading() && history->findChild<QLabel*>("lbHistoryInfo")->text().startsWith("6 readings"); }))
      << history->findChild<QLabel*>("lbHistoryInfo")->text().toStdString();
  auto* devices = history->findChild<QComboBox*>("cbHistoryDevice");
  ASSERT_EQ(devices->count(), 3);
  EXPECT_TRUE(devices->itemText(0).startsWith("127.0.0.3 ")) << devices->itemText(0).toStdString();
  EXPECT_TRUE(devices->itemText(1).startsWith("127.0.0.20 "));
  EXPECT_TRUE(devices->currentText().startsWith("127.0.0.151 "));
  // The export is offered under the device's and the range's name.
  EXPECT_TRUE(history->ExportFileName("csv").startsWith("history 127.0.0.151 " +
                                                        QDateTime::currentDateTime().addDays(-1).toString("yyyy-MM-dd ")))
      << history->ExportFileName("csv").toStdString();
  EXPECT_TRUE(history->ExportFileName("csv").endsWith(".csv"));
  // "From - to" starts at the last day shown, not at a date of no reading.
  history->findChild<QComboBox*>("cbHistoryRange")->setCurrentIndex(4);
  EXPECT_LE(std::abs(history->findChild<QDateTimeEdit*>("edHistoryFrom")->dateTime().secsTo(
                QDateTime::currentDateTime().addDays(-1))),
            120);
  history->findChild<QComboBox*>("cbHistoryRange")->setCurrentIndex(1);
  ASSERT_TRUE(WaitUntil([&] { return !history->Loading(); }));
  auto* chart = history->findChild<QChartView*>("chHistory")->chart();
  QStringList names;
  for (const auto* series : chart->series()) names << series->name();
  EXPECT_TRUE(names.contains("Temperature, C")) << names.join("|").toStdString();
  EXPECT_TRUE(names.contains("alarm"));  // the fan's band
  // Whose history of when, for a picture that leaves the window.
  EXPECT_TRUE(chart->title().contains(QString::fromStdString(kUnit.Address))) << chart->title().toStdString();
  EXPECT_TRUE(chart->title().contains(" to ")) << chart->title().toStdString();
  // A scale per unit; the LED bands named in the panel's order.
  QStringList scales;
  QStringList bands;
  for (QAbstractAxis* axis : chart->axes(Qt::Vertical)) {
    if (auto* lanes = qobject_cast<QCategoryAxis*>(axis))
      bands = lanes->categoriesLabels();
    else
      scales << axis->titleText();
  }
  scales.sort();
  EXPECT_EQ(scales, QStringList({"C", "Ping, ms", "V"}));
  EXPECT_EQ(bands, QStringList({"Fan", "Power supply"}));  // from the bottom up
  // Minutes of history open on those minutes, not on an empty day.
  EXPECT_GT(static_cast<QDateTimeAxis*>(chart->axes(Qt::Horizontal).first())->min(),
            QDateTime::currentDateTime().addSecs(-10 * 60));
  // The keys zoom in and go back; the arrows pan.
  auto* view = history->findChild<QChartView*>("chHistory");
  auto* time = static_cast<QDateTimeAxis*>(chart->axes(Qt::Horizontal).first());
  const QDateTime shownFrom = time->min();
  const qint64 shownSpan = shownFrom.msecsTo(time->max());
  QTest::keyClick(view, Qt::Key_Plus);
  EXPECT_LT(time->min().msecsTo(time->max()), shownSpan * 3 / 4);
  const QDateTime zoomedFrom = time->min();
  QTest::keyClick(view, Qt::Key_Right);
  EXPECT_GT(time->min(), zoomedFrom);
  QTest::keyClick(view, Qt::Key_Home);
  EXPECT_EQ(time->min(), shownFrom);
  // The export runs off the window's thread; one cancelled at once writes
  // nothing and says so, unless it had written its file already (on a busy
  // machine the thread may end first), and then says that.
  const auto* info = history->findChild<QLabel*>("lbHistoryInfo");
  const std::string cancelled = WorkingFile("cancelled.csv");
  history->ExportCsv(QString::fromStdString(cancelled));
  history->CancelExport();
  ASSERT_TRUE(WaitUntil([&] { return !history->Exporting(); }));
  if (std::filesystem::exists(cancelled))
    EXPECT_TRUE(info->text().endsWith(" rows written to " + QString::fromStdString(cancelled))) << info->text().toStdString();
  else
    EXPECT_EQ(info->text(), "The export was cancelled; nothing was written");
  const std::string csv = WorkingFile("export.csv");
  history->ExportCsv(QString::fromStdString(csv));
  ASSERT_TRUE(WaitUntil([&] { return !history->Exporting(); }));
  THistoryStore store(Settings());
  ASSERT_EQ(store.Open(), "");
  const auto [from, to] = store.Extent(kUnit);
  const auto rows = store.Rows(kUnit, from, to);
  EXPECT_EQ(ReadFileBytes(csv), FormatCsv(kUnit.Address, rows));
  EXPECT_EQ(ReadFileBytes(csv).substr(0, 36), "time,address,kind,object,raw,value\r\n");
  EXPECT_EQ(info->text().toStdString(), std::to_string(rows.size()) + " rows written to " + csv);
  ASSERT_TRUE(history->ExportPng(QString::fromStdString(WorkingFile("plot.png"))));
  EXPECT_EQ(ReadFileBytes(WorkingFile("plot.png")).substr(1, 3), "PNG");
}

TEST_F(HistoryTest, AZoomedPlotLoadsWhatItShowsInFullAndHomeGoesBack) {
  {
    THistoryStore store(Settings());
    ASSERT_EQ(store.Open(), "");
    ASSERT_EQ(store.Write(DeviceDay(kUnit, kDay)), "");
  }
  WriteFileBytes(WorkingFile("QZexplorer.conf"), "[Limits]\r\nQZ120/Temp., C = ..24\r\n");
  Open();
  window_->findChild<QAction*>("itmHistory")->trigger();
  auto* history = window_->findChild<qz::app::THistoryWindow*>("frmHistory");
  ASSERT_NE(history, nullptr);
  history->SetRange(kDay, kDay + 24LL * 3600 * 1000 - 1);
  auto* info = history->findChild<QLabel*>("lbHistoryInfo");
  ASSERT_TRUE(WaitUntil([&] { return !history->Loading() && info->text().startsWith("14400 readings, 86400 pings"); }))
      << info->text().toStdString();
  auto* view = history->findChild<QChartView*>("chHistory");
  // A point of the plot: an hour of the day and a value on a series' axes.
  const auto placed = [&](double hour, double y, QAbstractSeries* series) {
    return view->chart()->mapToPosition(QPointF(static_cast<qreal>(kDay) + hour * 3'600'000, y), series);
  };
  // The series the LED lanes are placed by, and the lanes from the bottom up.
  const auto ledLanes = [&]() -> std::pair<QAbstractSeries*, QStringList> {
    for (QAbstractSeries* series : view->chart()->series())
      for (QAbstractAxis* axis : series->attachedAxes())
        if (auto* category = qobject_cast<QCategoryAxis*>(axis)) return {series, category->categoriesLabels()};
    return {nullptr, {}};
  };
  // The door's alarm (9 to 10 o'clock) is painted in the door's lane from
  // where the time axis has 9 o'clock, before and after a zoom; the other
  // LEDs' lanes hold no alarm then.
  const auto doorsAlarmFrom = [&]() -> std::optional<double> {
    QChart* chart = view->chart();
    const auto found = ledLanes();
    QAbstractSeries* placing = found.first;
    const QStringList& lanes = found.second;
    if (!placing || !lanes.contains("Door") || !lanes.contains("Overheat")) return std::nullopt;
    const QImage plot = view->grab().toImage();
    const QRgb alarm = QColor(230, 0, 0).rgb();
    const auto alarmFrom = [&](const QString& lane) -> std::optional<double> {
      const QRectF area = chart->plotArea();
      const qreal y = chart->mapToPosition(QPointF(0, lanes.indexOf(lane) + 0.5), placing).y();
      for (qreal x = area.left(); x <= area.right(); x += 1)
        if (plot.pixel(view->mapFromScene(chart->mapToScene(QPointF(x, y)))) == alarm)
          return chart->mapToValue(QPointF(x, y), placing).x();
      return std::nullopt;
    };
    if (alarmFrom("Overheat")) return std::nullopt;
    return alarmFrom("Door");
  };
  const auto nearNine = [&](std::optional<double> at) {
    if (!at) return false;
    QAbstractSeries* anySeries = view->chart()->series().first();
    const QPointF there = view->chart()->mapToPosition(QPointF(*at, 0), anySeries);
    return std::abs(there.x() - placed(9, 0, anySeries).x()) <= 2;
  };
  EXPECT_TRUE(nearNine(doorsAlarmFrom()));
  // What the tooltip says with the pointer at a point of the chart.
  const auto hoverAt = [&](QPointF at) {
    QToolTip::hideText();
    const QPoint local = view->mapFromScene(view->chart()->mapToScene(at));
    QMouseEvent move(QEvent::MouseMove, local, view->viewport()->mapToGlobal(local), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &move);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
  };
  // The pointer on a value's line is told the value; in the door's lane,
  // below the lines, the door's state then.
  QAbstractSeries* temperature = nullptr;
  for (QAbstractSeries* series : view->chart()->series())
    if (series->name() == "Temp., C") temperature = series;
  ASSERT_NE(temperature, nullptr);
  const QString noon = hoverAt(placed(12.5, 21 + 4 * std::sin(3.5 / 24 * 2 * M_PI), temperature));
  EXPECT_TRUE(noon.startsWith("Temp., C: 24.") && noon.contains(" 12:")) << noon.toStdString();
  // Above the limit the conf sets, a reading is ringed and says so; below it, not.
  EXPECT_TRUE(noon.endsWith(", outside ..24")) << noon.toStdString();
  const QString evening = hoverAt(placed(20, 21 + 4 * std::sin(11.0 / 24 * 2 * M_PI), temperature));
  EXPECT_TRUE(evening.startsWith("Temp., C: 22.") && !evening.contains("outside")) << evening.toStdString();
  const QList<QAbstractSeries*> series = view->chart()->series();
  EXPECT_EQ(std::count_if(series.begin(), series.end(),
                          [](const QAbstractSeries* one) { return one->name() == "Outside its limits"; }),
            1);
  const auto [laneAnchor, lanes] = ledLanes();
  ASSERT_NE(laneAnchor, nullptr);
  const QString door = hoverAt(placed(9.5, lanes.indexOf("Door") + 0.5, laneAnchor));
  EXPECT_TRUE(door.startsWith("Door: alarm at ") && door.contains(" 09:")) << door.toStdString();
  // Above the values at ten o'clock, the mark of the write then.
  QString write;
  const QRectF area = view->chart()->plotArea();
  const qreal tenOClock = placed(10, 0, view->chart()->series().first()).x();
  for (qreal y = area.top(); y < area.bottom() && !write.startsWith("Fans"); y += 2) write = hoverAt(QPointF(tenOClock, y));
  EXPECT_EQ(write.left(31), "Fans := High (ok, reads High) a") << write.toStdString();
  QTest::keyClick(view, Qt::Key_Plus);
  QTest::keyClick(view, Qt::Key_Plus);
  // After the zoom settles, the buckets are those of the shown part only.
  ASSERT_TRUE(WaitUntil([&] { return !history->Loading() && !info->text().startsWith("14400 readings"); }))
      << info->text().toStdString();
  EXPECT_TRUE(nearNine(doorsAlarmFrom()));
  const auto [readings, pings] = [&] {
    const QStringList words = info->text().split(' ');
    return std::pair{words.value(0).toInt(), words.value(2).toInt()};
  }();
  EXPECT_GT(readings, 14400 / 5);  // a quarter of the day: a fifth to a third of the readings
  EXPECT_LT(readings, 14400 / 3);
  EXPECT_LT(pings, 86400 / 3);
  QTest::keyClick(history->findChild<QChartView*>("chHistory"), Qt::Key_Home);
  ASSERT_TRUE(WaitUntil([&] { return !history->Loading() && info->text().startsWith("14400 readings, 86400 pings"); }))
      << info->text().toStdString();
}

// The events list is the operator's log: what a session said comes back at
// the next start, counted lines with their counts, in grey before the new
// session's lines.
TEST_F(HistoryTest, TheEventsListComesBackAfterARestart) {
  // As the fleet and the trap listener tell the window.
  const auto services = [&]() -> qz::app::TOperatorMessages& { return Seam().Messages(); };
  Open();
  services().LogDeviceEvent("Hall 2 (127.0.0.14)", "no answer", true);
  services().LogDeviceEvent("Hall 2 (127.0.0.14)", "no answer", true);
  services().LogDeviceEvent("", "Трап «авария» от щита", false);
  Seam().FlushHistory();
  window_.reset();
  Start(SettingsFile("127.0.0.150", "127.0.0.152", "false", "100", "2", "false"));  // the same files
  window_->findChild<QAction*>("itmEvents")->trigger();
  auto* events = Control<QTreeWidget>("lvEvents");
  const auto lineOf = [&](const QString& text) {
    for (int row = 0; row < events->topLevelItemCount(); ++row)
      if (events->topLevelItem(row)->text(2) == text) return row;
    return -1;
  };
  ASSERT_TRUE(WaitUntil([&] { return lineOf("no answer (2 times)") >= 0; }));
  const int counted = lineOf("no answer (2 times)");
  EXPECT_EQ(events->topLevelItem(counted)->text(1), "Hall 2 (127.0.0.14)");
  EXPECT_EQ(lineOf("Трап «авария» от щита"), counted + 1);
  EXPECT_EQ(events->topLevelItem(counted + 1)->text(1), "");
  EXPECT_EQ(events->topLevelItem(counted)->foreground(0).color(), QColor(128, 128, 128));
  EXPECT_TRUE(Control<QLabel>("lbEventsEarlier")->isVisibleTo(events->window()));
  // This session's lines follow, in the list's usual colour.
  services().LogDeviceEvent("", "after the restart", false);
  ASSERT_TRUE(WaitUntil([&] { return lineOf("after the restart") >= 0; }));
  const int after = lineOf("after the restart");
  EXPECT_EQ(after, events->topLevelItemCount() - 1);
  EXPECT_GT(after, counted + 1);
  EXPECT_NE(events->topLevelItem(after)->foreground(0).color(), QColor(128, 128, 128));
}

// A history server that hangs in the middle of the session: the window keeps
// answering (View > History too), closing it waits a bounded time, and the
// next start says what was not written.
TEST_F(HistoryTest, AServerThatHangsNeverHoldsTheWindow) {
  if (const std::string why = PostgresUnavailable(); !why.empty()) GTEST_SKIP() << why;
  PostgresServer server;
  ASSERT_EQ(server.Failure(), "");
  StallingRelay relay(server.Port());
  ASSERT_TRUE(relay.Started());
  WriteFileBytes(WorkingFile("QZexplorer.conf"), "[History]\r\nDatabase=postgresql\r\nHost=127.0.0.1\r\nPort=" +
                                                     std::to_string(relay.Port()) + "\r\nName=" + server.Database() +
                                                     "\r\nUser=" + server.User() + "\r\n");
  setenv("QZ_HISTORY_PASSWORD", server.Password().c_str(), 1);
  Open();
  Seam().FlushHistory();
  relay.Stall(true);
  Seam().Refresh();
  {
    const TimerGapWatch watch;
    window_->findChild<QAction*>("itmHistory")->trigger();
    QTest::qWait(1500);
    EXPECT_LT(watch.Longest(), qz::test::kBlockingWait);
  }
  EXPECT_TRUE(messages_.Texts().isEmpty()) << messages_.Texts().join("|").toStdString();
  const auto closing = std::chrono::steady_clock::now();
  window_.reset();
  EXPECT_LT(std::chrono::steady_clock::now() - closing,
            qz::history::THistoryRecorder::kStopWait + std::chrono::seconds(2));
  const std::string unwritten = ReadFileBytes(WorkingFile("QZhistory.unwritten"));
  EXPECT_FALSE(unwritten.empty());

  relay.Stall(false);
  EXPECT_TRUE(qz::history::TDatabaseThread::AllEnded(std::chrono::seconds(30)));
  Start(SettingsFile("127.0.0.150", "127.0.0.152"));
  EXPECT_TRUE(Control<QLabel>("lbNotice")->text().startsWith(
      "History: " + QString::fromStdString(unwritten).trimmed() + " readings of the last session were not written"))
      << Control<QLabel>("lbNotice")->text().toStdString();
  EXPECT_FALSE(std::filesystem::exists(WorkingFile("QZhistory.unwritten")));
  window_.reset();
  unsetenv("QZ_HISTORY_PASSWORD");
}
