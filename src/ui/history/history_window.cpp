#include "whole_text.h"
#include "history_window.h"

#include <QAreaSeries>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QDateTimeEdit>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLegendMarker>
#include <QLineSeries>
#include <QLocale>
#include <QListWidget>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QScatterSeries>
#include <QStyle>
#include <QTimer>
#include <QToolTip>
#include <QValueAxis>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

#include "counted_text.h"
#include "description_file.h"
#include "history_led_bands.h"
#include "history_marks.h"
#include "history_value_lines.h"
#include "history_recorder.h"
#include "plot_points.h"
#include "text.h"
#include "process_hooks.h"
#include "settings_file.h"
#include "text_file.h"

namespace qz::app {
namespace {

constexpr int64_t kHourMs = 60LL * 60 * 1000;
constexpr int64_t kShortestFitMs = 5 * 60 * 1000;
// How often the panel reads a device: readings come this far apart.
constexpr int64_t kRefreshMs = 30'000;
// Points of a plot beyond which it is drawn without antialiasing.
constexpr qsizetype kMostAntialiasedPoints = 5'000;
constexpr int kMostValuesListWidth = 200;
const QColor kOutsideLimitsColour(220, 0, 0);

QString TimeText(int64_t at) {
  return QDateTime::fromMSecsSinceEpoch(at).toString(THistoryWindow::tr("yyyy-MM-dd HH:mm:ss"));
}

// Zooms with the wheel, a dragged range and the keys; pans with the arrows;
// Home goes back to the whole range chosen.
class TPlotView : public QChartView {
 public:
  TPlotView(QChart* chart, QWidget* parent, std::function<void()> onHome)
      : QChartView(chart, parent), onHome_(std::move(onHome)) {}

 protected:
  void wheelEvent(QWheelEvent* event) override {
    chart()->zoom(event->angleDelta().y() > 0 ? 1.25 : 0.8);
    event->accept();
  }
  void keyPressEvent(QKeyEvent* event) override {
    switch (event->key()) {
      case Qt::Key_Plus: chart()->zoomIn(); break;
      case Qt::Key_Minus: chart()->zoomOut(); break;
      case Qt::Key_Left: chart()->scroll(-chart()->plotArea().width() / 10, 0); break;
      case Qt::Key_Right: chart()->scroll(chart()->plotArea().width() / 10, 0); break;
      case Qt::Key_Home:
        chart()->zoomReset();
        onHome_();
        break;
      default: QChartView::keyPressEvent(event); return;
    }
    event->accept();
  }

 private:
  std::function<void()> onHome_;
};

// How long the plot waits after a zoom or pan before it loads the readings
// of what it shows, so that a turn of the wheel loads once.
constexpr int kSettleMs = 300;

// The LEDs in the order of the type's description file, as the panel shows
// them; those it no longer holds after them.
std::vector<history::TSeriesName> PanelOrder(std::vector<history::TSeriesName> objects, const std::string& type) {
  if (!IsSafeDeviceType(type)) return objects;
  const TFileRead file = ReadFile(DescriptionFilePath(type));
  if (!file.Error.empty()) return objects;
  std::vector<DescriptionRecord> order;
  for (const DescriptionRecord& record : ParseDeviceDescription(file.Bytes).Records)
    if (record.Kind == RecordKind::StatusLed) order.push_back(record);
  // A series recorded before series had keys is known by its caption.
  const auto rank = [&](const history::TSeriesName& series) {
    return std::find_if(order.begin(), order.end(), [&](const DescriptionRecord& record) {
             return record.OID == series.Object || record.Name == series.Object;
           }) - order.begin();
  };
  std::stable_sort(objects.begin(), objects.end(),
                   [&](const history::TSeriesName& a, const history::TSeriesName& b) { return rank(a) < rank(b); });
  return objects;
}

}  // namespace

struct THistoryWindow::TLoaded {
  std::vector<history::TDeviceKey> Devices;
  history::TDeviceKey Device;  // the one loaded, of Devices (none without any)
  int64_t From = 0;
  int64_t To = 0;
  int Columns = 0;  // how many buckets the range was read in
  std::string Failure;
  std::vector<std::pair<std::string, std::vector<history::TBucket>>> Values;
  std::vector<std::pair<std::string, std::vector<history::TLedRun>>> Leds;
  std::vector<history::TBucket> Pings;
  std::vector<history::TWrite> Writes;
};

THistoryWindow::THistoryWindow(history::TStoreSettings settings, QWidget* parent)
    : QWidget(parent, Qt::Window), settings_(std::move(settings)) {
  setObjectName("frmHistory");
  setWindowTitle(tr("QZ Explorer - History"));
  resize(1100, 640);
  cbDevice_ = new QComboBox(this);
  cbDevice_->setObjectName("cbHistoryDevice");
  // Room for an address, a usual name and the type in any font: the window
  // is at least that wide, a longer name is elided.
  cbDevice_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  cbDevice_->setMinimumContentsLength(44);
  cbRange_ = new QComboBox(this);
  cbRange_->setObjectName("cbHistoryRange");
  cbRange_->addItems({tr("Last hour"), tr("Last 24 hours"), tr("Last 7 days"), tr("All"), tr("From - to")});
  cbRange_->setCurrentIndex(1);
  edFrom_ = new QDateTimeEdit(this);
  edTo_ = new QDateTimeEdit(this);
  for (QDateTimeEdit* edit : {edFrom_, edTo_}) {
    edit->setDisplayFormat(tr("yyyy-MM-dd HH:mm"));
    edit->setCalendarPopup(true);
    edit->setEnabled(false);
  }
  edFrom_->setObjectName("edHistoryFrom");
  edTo_->setObjectName("edHistoryTo");
  btCsv_ = new QPushButton(tr("Export CSV..."), this);
  btCsv_->setObjectName("btHistoryCsv");
  auto* png = new QPushButton(tr("Export PNG..."), this);
  png->setObjectName("btHistoryPng");
  lsValues_ = new QListWidget(this);
  lsValues_->setObjectName("lsHistoryValues");
  lsValues_->setFixedWidth(kMostValuesListWidth);
  chartView_ = new TPlotView(new QChart, this, [this] { BackToChosenRange(); });
  zoomSettled_ = new QTimer(this);
  zoomSettled_->setSingleShot(true);
  zoomSettled_->setInterval(kSettleMs);
  connect(zoomSettled_, &QTimer::timeout, this, [this] { LoadShownRange(); });
  chartView_->setObjectName("chHistory");
  chartView_->setRubberBand(QChartView::HorizontalRubberBand);
  chartView_->setRenderHint(QPainter::Antialiasing);
  chartView_->setFocusPolicy(Qt::StrongFocus);
  lbInfo_ = new QLabel(this);
  lbInfo_->setTextFormat(Qt::PlainText);
  lbInfo_->setObjectName("lbHistoryInfo");

  auto* top = new QHBoxLayout;
  top->addWidget(new QLabel(tr("Device"), this));
  top->addWidget(cbDevice_, 1);
  top->addWidget(cbRange_);
  top->addWidget(edFrom_);
  top->addWidget(new QLabel("-", this));
  top->addWidget(edTo_);
  top->addWidget(btCsv_);
  top->addWidget(png);
  auto* middle = new QHBoxLayout;
  middle->addWidget(lsValues_);
  middle->addWidget(chartView_, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addLayout(middle, 1);
  layout->addWidget(lbInfo_);

  connect(cbDevice_, &QComboBox::currentIndexChanged, this, [this](int row) {
    if (row >= 0 && row < static_cast<int>(devices_.size())) ShowDevice(devices_[static_cast<size_t>(row)]);
  });
  connect(cbRange_, &QComboBox::currentIndexChanged, this, [this] { RangeChosen(); });
  for (QDateTimeEdit* edit : {edFrom_, edTo_})
    connect(edit, &QDateTimeEdit::editingFinished, this, [this] {
      from_ = chosenFrom_ = edFrom_->dateTime().toMSecsSinceEpoch();
      to_ = chosenTo_ = edTo_->dateTime().toMSecsSinceEpoch();
      Reload();
    });
  connect(lsValues_, &QListWidget::itemChanged, this, [this] { Reload(); });
  connect(btCsv_, &QPushButton::clicked, this, [this] { ExportCsvAsked(); });
  connect(png, &QPushButton::clicked, this, [this] { ExportPngAsked(); });
  RangeChosen();
}

THistoryWindow::~THistoryWindow() {
  *alive_ = false;
  *loadSuperseded_ = true;
  CancelExport();
}

void THistoryWindow::ShowDevices(const std::vector<history::TDeviceKey>& devices, const history::TDeviceKey& shown) {
  devices_ = devices;
  // In address order, 127.0.0.9 before 127.0.0.10.
  std::stable_sort(devices_.begin(), devices_.end(), [](const history::TDeviceKey& a, const history::TDeviceKey& b) {
    return std::pair(AddressValue(a.Address), a.Address) < std::pair(AddressValue(b.Address), b.Address);
  });
  const QSignalBlocker quiet(cbDevice_);
  cbDevice_->clear();
  for (const auto& device : devices_)
    cbDevice_->addItem(QString::fromStdString(device.Address + "  " + device.Name + "  (" + device.Type + ")"));
  const auto found = std::find(devices_.begin(), devices_.end(), shown);
  cbDevice_->setCurrentIndex(found == devices_.end() ? -1 : static_cast<int>(found - devices_.begin()));
}

void THistoryWindow::ShowDevice(const history::TDeviceKey& device) {
  wantedDevice_ = device;
  Reload();
}

void THistoryWindow::SetRange(int64_t from, int64_t to) {
  {
    const QSignalBlocker quiet(cbRange_);
    cbRange_->setCurrentIndex(4);
  }
  edFrom_->setEnabled(true);
  edTo_->setEnabled(true);
  edFrom_->setDateTime(QDateTime::fromMSecsSinceEpoch(from));
  edTo_->setDateTime(QDateTime::fromMSecsSinceEpoch(to));
  from_ = chosenFrom_ = from;
  to_ = chosenTo_ = to;
  Reload();
}

// A zoomed or panned plot shows the readings of its range in full detail:
// the buckets are made again for what it shows.
void THistoryWindow::LoadShownRange() {
  auto* time = qobject_cast<QDateTimeAxis*>(chartView_->chart()->axes(Qt::Horizontal).value(0));
  if (!time) return;
  const int64_t from = time->min().toMSecsSinceEpoch();
  const int64_t to = time->max().toMSecsSinceEpoch();
  if (from == from_ && to == to_) return;
  from_ = from;
  to_ = to;
  Reload();
}

void THistoryWindow::BackToChosenRange() {
  zoomSettled_->stop();
  if (from_ == chosenFrom_ && to_ == chosenTo_) return;
  from_ = chosenFrom_;
  to_ = chosenTo_;
  Reload();
}

void THistoryWindow::RangeChosen() {
  const int64_t now = history::NowMs();
  const int chosen = cbRange_->currentIndex();
  edFrom_->setEnabled(chosen == 4);
  edTo_->setEnabled(chosen == 4);
  switch (chosen) {
    case 0: from_ = now - kHourMs; to_ = now; break;
    case 1: from_ = now - 24 * kHourMs; to_ = now; break;
    case 2: from_ = now - 7 * 24 * kHourMs; to_ = now; break;
    case 3: from_ = to_ = 0; break;  // the device's whole history, found by the load
    default:
      from_ = edFrom_->dateTime().toMSecsSinceEpoch();
      to_ = edTo_->dateTime().toMSecsSinceEpoch();
  }
  // "From - to" starts from the range shown last, never from a date of no reading.
  if (chosen <= 2) {
    edFrom_->setDateTime(QDateTime::fromMSecsSinceEpoch(from_));
    edTo_->setDateTime(QDateTime::fromMSecsSinceEpoch(to_));
  }
  chosenFrom_ = from_;
  chosenTo_ = to_;
  Reload();
}

std::vector<std::string> THistoryWindow::HiddenValues() const {
  std::vector<std::string> hidden;
  for (int i = 0; i < lsValues_->count(); ++i)
    if (lsValues_->item(i)->checkState() == Qt::Unchecked) hidden.push_back(lsValues_->item(i)->text().toStdString());
  return hidden;
}

void THistoryWindow::Reload() {
  // One load at a time, off the window's thread, never waited for: a reload
  // asked for meanwhile stops it at its next query and starts when it ends,
  // with what is chosen then.
  if (loading_) {
    reloadWanted_ = true;
    *loadSuperseded_ = true;
    return;
  }
  loading_ = true;
  reloadWanted_ = false;
  loadSuperseded_ = std::make_shared<std::atomic<bool>>(false);
  const int columns = std::max(200, static_cast<int>(chartView_->chart()->plotArea().width()));
  const bool fitToData = from_ == chosenFrom_ && to_ == chosenTo_ && cbRange_->currentIndex() == 1;
  std::thread([this, alive = alive_, superseded = loadSuperseded_, columns, hidden = HiddenValues(),
               wanted = wantedDevice_, from = from_, to = to_, settings = settings_, fitToData] {
    const history::TDatabaseThread counted;
    auto loaded = std::make_shared<TLoaded>();
    loaded->Columns = columns;
    history::THistoryStore store(settings);
    loaded->Failure = store.Open();
    if (loaded->Failure.empty()) loaded->Devices = store.Devices();
    const auto found = std::find(loaded->Devices.begin(), loaded->Devices.end(), wanted);
    if (found != loaded->Devices.end())
      loaded->Device = *found;
    else if (!loaded->Devices.empty())
      loaded->Device = loaded->Devices.front();
    const history::TDeviceKey& device = loaded->Device;
    if (loaded->Failure.empty() && !loaded->Devices.empty()) {
      loaded->From = from;
      loaded->To = to;
      if (from == 0 && to == 0) std::tie(loaded->From, loaded->To) = store.Extent(device);
      // A device recorded for less than the day asked for opens on what it
      // has (five minutes at the least, so that a plot has room to zoom).
      if (fitToData) {
        const auto [first, last] = store.Extent(device);
        if (last >= first && first > loaded->From) loaded->From = std::min(first, loaded->To - kShortestFitMs);
      }
      // Series are read by their key and shown by their caption.
      for (const history::TSeriesName& series : store.Objects(device, history::TSampleKind::Value)) {
        std::vector<history::TBucket> buckets;
        if (*superseded) break;
        if (std::find(hidden.begin(), hidden.end(), series.Caption) == hidden.end())
          buckets = store.Buckets(device, history::TSampleKind::Value, series.Object, loaded->From, loaded->To, columns);
        loaded->Values.emplace_back(series.Caption, std::move(buckets));
      }
      for (const history::TSeriesName& series :
           PanelOrder(store.Objects(device, history::TSampleKind::Led), device.Type))
        if (!*superseded)
          loaded->Leds.emplace_back(series.Caption,
                                  history::LedRuns(store.Buckets(device, history::TSampleKind::Led, series.Object,
                                                                 loaded->From, loaded->To, columns)));
      if (!*superseded) {
        loaded->Pings = store.PingBuckets(device, loaded->From, loaded->To, columns);
        loaded->Writes = store.Writes(device, loaded->From, loaded->To);
      }
    }
    // The window may be gone by then: whether it is, is known on its thread.
    PostToWindowThread(nullptr, [this, alive, loaded = std::move(loaded)] {
      if (!*alive) return;
      loading_ = false;
      if (reloadWanted_) {
        Reload();
        return;
      }
      ShowDevices(loaded->Devices, loaded->Device);
      wantedDevice_ = loaded->Device;
      if (loaded->Failure.empty() && loaded->Devices.empty()) return;
      if (from_ == 0 && to_ == 0) {
        from_ = chosenFrom_ = loaded->From;
        to_ = chosenTo_ = loaded->To;
      }
      Show(*loaded);
    });
  }).detach();
}

void THistoryWindow::Show(const TLoaded& loaded) {
  if (!loaded.Failure.empty()) {
    lbInfo_->setText(tr("The history cannot be read: %1").arg(QString::fromStdString(loaded.Failure)));
    return;
  }
  {
    // The list of values, checked as before; new ones checked.
    const QSignalBlocker quiet(lsValues_);
    const std::vector<std::string> hidden = HiddenValues();
    lsValues_->clear();
    for (const auto& [object, buckets] : loaded.Values) {
      auto* item = new QListWidgetItem(QString::fromStdString(object), lsValues_);
      item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
      item->setCheckState(std::find(hidden.begin(), hidden.end(), object) == hidden.end() ? Qt::Checked : Qt::Unchecked);
    }
    // As wide as its captions: the plot's axes and legend need the room.
    const int scrollBar = lsValues_->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, lsValues_);
    lsValues_->setFixedWidth(std::clamp(lsValues_->sizeHintForColumn(0) + 2 * lsValues_->frameWidth() + scrollBar,
                                        8 * fontMetrics().horizontalAdvance('m'), kMostValuesListWidth));
  }
  auto* chart = new QChart;
  // The axes' numbers as the interface's language writes them (23,5 in Russian).
  chart->setLocale(QLocale());
  chart->setLocalizeNumbers(true);
  // The title says whose history of when: it goes with an exported picture.
  chart->setTitle(QString::fromStdString(loaded.Device.Name + "  " + loaded.Device.Address + "  (" +
                                         loaded.Device.Type + ")") +
                  tr("<br>%1 to %2").arg(TimeText(loaded.From), TimeText(loaded.To)));
  chart->legend()->setAlignment(Qt::AlignRight);
  chart->legend()->setShowToolTips(true);
  auto* time = new QDateTimeAxis;
  time->setFormat(loaded.To - loaded.From <= 24 * kHourMs ? "HH:mm" : "dd.MM HH:mm");
  chart->addAxis(time, Qt::AlignBottom);
  auto* pingAxis = new QValueAxis;
  pingAxis->setTitleText(tr("Ping, ms"));
  chart->addAxis(pingAxis, Qt::AlignRight);
  // The LED bands take the lowest 30 % of the plot, each labelled with its caption.
  auto* lanes = new QCategoryAxis;
  lanes->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
  lanes->setGridLineVisible(false);
  chart->addAxis(lanes, Qt::AlignLeft);

  // One axis per unit: volts and revolutions are not drawn to one scale.
  struct TUnitAxis {
    QValueAxis* Axis;
    double Low, High;
  };
  std::map<std::string, TUnitAxis> units;
  size_t readings = 0;
  std::vector<THistoryValueLines::TLine> valueLines;
  std::vector<THistoryMarks*> outsideMarks;
  qsizetype linePoints = 0;
  // Readings further apart than this are a time the device did not answer.
  const int64_t gap = std::max<int64_t>(3 * kRefreshMs, 3 * (loaded.To - loaded.From) / std::max(1, loaded.Columns));
  double high = 1, span = 1;
  for (const auto& [object, buckets] : loaded.Values) {
    if (buckets.empty()) continue;
    const std::string unit = history::UnitOfCaption(object);
    auto [entry, added] = units.try_emplace(unit, TUnitAxis{nullptr, buckets.front().Min, buckets.front().Max});
    if (added) {
      entry->second.Axis = new QValueAxis;
      entry->second.Axis->setTitleText(unit.empty() ? tr("value") : QString::fromStdString(unit));
      chart->addAxis(entry->second.Axis, Qt::AlignLeft);
    }
    for (const history::TBucket& bucket : buckets) {
      readings += static_cast<size_t>(bucket.Count);
      entry->second.Low = std::min(entry->second.Low, bucket.Min);
      entry->second.High = std::max(entry->second.High, bucket.Max);
    }
    auto* series = new QLineSeries;
    series->setName(QString::fromStdString(object));
    chart->addSeries(series);
    series->attachAxis(time);
    series->attachAxis(entry->second.Axis);
    THistoryValueLines::TLine& line = valueLines.emplace_back(THistoryValueLines::TLine{series, {}});
    const TValueLimit* limit = limits_.Find(loaded.Device.Type, object);
    std::vector<QPointF> outside;
    for (const auto& piece : history::SplitAtGaps(history::EnvelopePoints(buckets), gap)) {
      std::vector<QPointF>& points = line.Pieces.emplace_back();
      points.reserve(piece.size());
      for (const history::TPoint& point : piece) {
        points.emplace_back(static_cast<qreal>(point.At), point.Value);
        if (limit && limit->Outside(point.Value)) outside.push_back(points.back());
      }
      linePoints += static_cast<qsizetype>(piece.size());
    }
    if (!outside.empty()) {
      // A ring at each reading outside the operator's limits, as the panel
      // shows such a value red; named once in the legend.
      auto* rings = new QScatterSeries;
      rings->setName(tr("Outside its limits"));
      rings->setMarkerSize(9);
      rings->setPen(QPen(kOutsideLimitsColour, 2));
      QColor fill = kOutsideLimitsColour;
      fill.setAlpha(50);
      rings->setBrush(fill);
      chart->addSeries(rings);
      rings->attachAxis(time);
      rings->attachAxis(entry->second.Axis);
      if (!outsideMarks.empty())
        for (QLegendMarker* marker : chart->legend()->markers(rings)) marker->setVisible(false);
      const QString caption = series->name();
      const QString limitText = QString::fromStdString(ValueLimitText(*limit));
      outsideMarks.push_back(new THistoryMarks(chart, rings, outside, [=](size_t mark) {
        QToolTip::showText(QCursor::pos(), PlainToolTip(tr("%1: %2 at %3, outside %4")
                                                            .arg(caption)
                                                            .arg(outside[mark].y())
                                                            .arg(TimeText(static_cast<int64_t>(outside[mark].x())), limitText)));
      }));
    }
  }
  // The LED bands take the lowest part of the plot, more of it the more
  // LEDs there are; each unit's values stand above them, up to near the top.
  const double ledShare = loaded.Leds.empty() ? 0.0 : std::clamp(0.06 * static_cast<double>(loaded.Leds.size()), 0.3, 0.6);
  constexpr double kTop = 0.92;
  // QtCharts squeezes the axes beside the plot into a share of its width,
  // and squeezed, their numbers run into each other and into the LEDs'
  // names: the units' axes that do not fit that share are left out (their
  // readings are in the tooltips), the first unit's always shown.
  const QFontMetrics labels(lanes->labelsFont());
  const int axisGap = labels.horizontalAdvance("mm");
  int besidePlot = 0;
  for (const auto& [object, runs] : loaded.Leds)
    besidePlot = std::max(besidePlot, labels.horizontalAdvance(QString::fromStdString(object)) + axisGap);
  const int roomBesidePlot = chartView_->width() * 3 / 10;
  bool unitShown = false;
  for (auto& [unit, entry] : units) {
    span = std::max(entry.High - entry.Low, 1.0);
    const double whole = span / (kTop - ledShare - 0.03);
    const double bottom = entry.Low - (ledShare + 0.03) * whole;
    entry.Axis->setRange(bottom, bottom + whole);
    // The unit beside each number, not as the axis's title: with several
    // axes side by side QtCharts draws a title over its neighbour's numbers.
    entry.Axis->setTitleVisible(false);
    const int decimals = std::clamp(2 - static_cast<int>(std::floor(std::log10(whole))), 0, 3);
    const QString unitText = unit.empty() ? QString() : " " + QString::fromStdString(unit);
    // (The numbers are localized, and then the text after the number's
    // format stands as it is: a "%" needs no doubling.)
    entry.Axis->setLabelFormat(QString("%.%1f").arg(decimals) + unitText);
    int width = 0;
    for (const double end : {bottom, bottom + whole})
      width = std::max(width, labels.horizontalAdvance(QLocale().toString(end, 'f', decimals) + unitText) + axisGap);
    entry.Axis->setVisible(!unitShown || besidePlot + width <= roomBesidePlot);
    if (!entry.Axis->isVisible()) continue;
    besidePlot += width;
    unitShown = true;
  }
  // Writes are marked above the first unit's values.
  if (!units.empty()) {
    high = units.begin()->second.High;
    span = std::max(units.begin()->second.High - units.begin()->second.Low, 1.0);
  }
  // The LED bands: painted by one item in the lanes the anchor places them
  // by; each state found named once in the legend.
  THistoryLedBands* ledBands = nullptr;
  if (!loaded.Leds.empty()) {
    auto* anchor = new QLineSeries;
    chart->addSeries(anchor);
    anchor->attachAxis(time);
    anchor->attachAxis(lanes);
    bool stateShown[3] = {false, false, false};
    std::vector<THistoryLedBands::TLane> bands;
    for (const auto& [object, runs] : loaded.Leds) {
      bands.push_back({QString::fromStdString(object), runs});
      for (const history::TLedRun& run : runs) stateShown[run.State] = true;
    }
    for (int state = 0; state < 3; ++state) {
      if (!stateShown[state]) continue;
      auto* named = new QAreaSeries(new QLineSeries);
      named->setName(tr(kLedStateNames[state]));
      named->setColor(kLedStateColours[state]);
      named->setBorderColor(kLedStateColours[state]);
      chart->addSeries(named);
    }
    for (QLegendMarker* marker : chart->legend()->markers(anchor)) marker->setVisible(false);
    ledBands = new THistoryLedBands(chart, anchor, std::move(bands), [](const QString& caption, int state, int64_t at) {
      QToolTip::showText(QCursor::pos(), PlainToolTip(tr("%1: %2 at %3").arg(caption, tr(kLedStateNames[state]), TimeText(at))));
    });
  }
  size_t pings = 0;
  double longest = 1;
  QLineSeries* trip = nullptr;
  THistoryMarks* lostMarks = nullptr;
  if (!loaded.Pings.empty()) {
    trip = new QLineSeries;
    trip->setName(tr("Ping, ms"));
    auto* lost = new QScatterSeries;
    lost->setName(tr("Ping time-out"));
    lost->setColor(Qt::red);
    lost->setMarkerSize(7);
    for (QXYSeries* series : std::initializer_list<QXYSeries*>{trip, lost}) {
      chart->addSeries(series);
      series->attachAxis(time);
      series->attachAxis(pingAxis);
    }
    // The worst round trip of each column: what an operator looks for.
    THistoryValueLines::TLine& line = valueLines.emplace_back(THistoryValueLines::TLine{trip, {{}}});
    std::vector<QPointF> timeouts;
    for (const history::TBucket& bucket : loaded.Pings) {
      pings += static_cast<size_t>(bucket.Count);
      if (bucket.Count > bucket.Timeouts) {
        line.Pieces.front().emplace_back(static_cast<qreal>(bucket.First), bucket.Max);
        longest = std::max(longest, bucket.Max);
      }
      if (bucket.Timeouts > 0) timeouts.emplace_back(static_cast<qreal>(bucket.First), 0);
    }
    linePoints += static_cast<qsizetype>(line.Pieces.front().size());
    lostMarks = new THistoryMarks(chart, lost, std::move(timeouts), {});
  }
  THistoryMarks* writeMarks = nullptr;
  if (!loaded.Writes.empty()) {
    auto* marks = new QScatterSeries;
    marks->setName(tr("Writes, renames, traps"));
    marks->setMarkerShape(QScatterSeries::MarkerShapeRectangle);
    marks->setMarkerSize(9);
    marks->setColor(QColor(30, 90, 200));
    chart->addSeries(marks);
    marks->attachAxis(time);
    marks->attachAxis(units.empty() ? pingAxis : units.begin()->second.Axis);
    std::vector<QPointF> at;
    std::vector<QString> texts;
    for (const history::TWrite& write : loaded.Writes) {
      at.emplace_back(static_cast<qreal>(write.At), high + span * 0.05);
      const bool written = write.Kind == history::TWriteKind::Set || write.Kind == history::TWriteKind::Rename;
      const auto text = [](const std::string& bytes) { return QString::fromStdString(bytes); };
      const QString what =
          !written                ? tr("%1: %2").arg(text(history::WriteKindName(write.Kind)),
                                                     text(write.Written.empty() ? write.Object : write.Object + " " + write.Written))
          : write.ReadBack.empty() ? tr("%1 := %2 (%3)").arg(text(write.Object), text(write.Written), text(write.Result))
                                   : tr("%1 := %2 (%3, reads %4)")
                                       .arg(text(write.Object), text(write.Written), text(write.Result), text(write.ReadBack));
      texts.push_back(tr("%1 at %2").arg(what, TimeText(write.At)));
    }
    writeMarks = new THistoryMarks(chart, marks, std::move(at), [texts = std::move(texts)](size_t mark) {
      QToolTip::showText(QCursor::pos(), PlainToolTip(texts[mark]));
    });
  }
  THistoryValueLines* lines = nullptr;
  if (!valueLines.empty())
    lines = new THistoryValueLines(chart, std::move(valueLines), [trip](const QLineSeries* series, double value,
                                                                       int64_t at) {
      QToolTip::showText(QCursor::pos(), series == trip ? tr("Ping: %1 ms at %2").arg(value).arg(TimeText(at))
                                                        : tr("%1: %2 at %3").arg(series->name()).arg(value).arg(TimeText(at)));
    });
  // The overlays from the top down: the upper takes the pointer and passes
  // on what it has nothing at.
  std::vector<THistoryPlotOverlay*> overlays{writeMarks, lostMarks};
  overlays.insert(overlays.end(), outsideMarks.begin(), outsideMarks.end());
  overlays.insert(overlays.end(), {lines, ledBands});
  THistoryPlotOverlay* upper = nullptr;
  for (THistoryPlotOverlay* overlay : overlays) {
    if (!overlay) continue;
    if (upper) upper->PassHoversOnTo(overlay);
    upper = overlay;
  }
  // Ranges last: attaching a series stretches its axes to its data. The
  // values keep the upper part of the plot, the LED bands the lowest 30 %.
  // The first LED on top, as on the panel; an axis takes its labels from the bottom up.
  for (size_t lane = loaded.Leds.size(); lane-- > 0;)
    lanes->append(QString::fromStdString(loaded.Leds[lane].first),
                  static_cast<double>(loaded.Leds.size() - 1 - lane) + 0.5);
  lanes->setRange(0, std::max<double>(1, static_cast<double>(loaded.Leds.size())) / std::max(ledShare, 0.3));
  // Long numbers and captions beside the plot are shown whole.
  for (QAbstractAxis* axis : chart->axes()) axis->setTruncateLabels(false);
  lanes->setVisible(!loaded.Leds.empty());
  pingAxis->setRange(0, longest * 1.5);
  time->setRange(QDateTime::fromMSecsSinceEpoch(loaded.From),
                 QDateTime::fromMSecsSinceEpoch(std::max(loaded.To, loaded.From + 1)));
  connect(time, &QDateTimeAxis::rangeChanged, zoomSettled_, qOverload<>(&QTimer::start));
  // Antialiasing costs the window's thread most where a plot holds most (a
  // year's plot waited 126 ms for it at 1000 px): thousands of points are
  // drawn without it.
  chartView_->setRenderHint(QPainter::Antialiasing, linePoints <= kMostAntialiasedPoints);
  QChart* previous = chartView_->chart();
  chartView_->setChart(chart);
  delete previous;
  lbInfo_->setText(tr("%1, %2, %3 from %4 to %5")
                       .arg(CountedText(readings, TCountedNoun::Reading), CountedText(pings, TCountedNoun::Ping),
                            CountedText(loaded.Writes.size(), TCountedNoun::Write), TimeText(loaded.From),
                            TimeText(loaded.To)));
}

void THistoryWindow::ExportCsv(const QString& path) {
  const int row = cbDevice_->currentIndex();
  if (Exporting() || row < 0 || row >= static_cast<int>(devices_.size())) return;
  auto cancelled = std::make_shared<std::atomic<bool>>(false);
  exportCancelled_ = cancelled;
  btCsv_->setEnabled(false);
  // Shown only when the export takes long enough to be waited for.
  exportProgress_ = new QProgressDialog(tr("Exporting the history to %1...").arg(path), tr("Cancel"), 0, 1, this);
  exportProgress_->setObjectName("dlHistoryExport");
  exportProgress_->setMinimumDuration(500);
  exportProgress_->setAutoReset(false);
  connect(exportProgress_, &QProgressDialog::canceled, this, [this] { CancelExport(); });
  std::thread([this, alive = alive_, cancelled, path, settings = settings_,
               device = devices_[static_cast<size_t>(row)], from = from_, to = to_] {
    const history::TDatabaseThread counted;
    history::THistoryStore store(settings);
    std::string failure = store.Open();
    size_t written = 0;
    // Whether it was stopped, as decided here: a cancel that comes after the
    // file is written is too late to count.
    bool stopped = false;
    if (failure.empty()) {
      auto [first, last] = std::pair{from, to};
      if (first == 0 && last == 0) std::tie(first, last) = store.Extent(device);
      const auto rows = store.Rows(device, first, last, [this, &alive, &cancelled](size_t done, size_t parts) {
        PostToWindowThread(nullptr, [this, alive, done, parts] {
          if (!*alive || !exportProgress_) return;
          exportProgress_->setMaximum(static_cast<int>(parts));
          exportProgress_->setValue(static_cast<int>(done));
        });
        return !*cancelled;
      });
      // Nothing of a cancelled export is written.
      stopped = *cancelled;
      if (!stopped) failure = WriteWholeFile(path.toStdString(), history::FormatCsv(device.Address, rows));
      written = rows.size();
    }
    // The window may be gone by then: whether it is, is known on its thread.
    PostToWindowThread(nullptr, [this, alive, stopped, path, failure, written] {
      if (!*alive) return;
      exportCancelled_.reset();
      delete exportProgress_;
      exportProgress_ = nullptr;
      btCsv_->setEnabled(true);
      if (stopped)
        lbInfo_->setText(tr("The export was cancelled; nothing was written"));
      else if (!failure.empty())
        lbInfo_->setText(tr("The CSV file could not be written: %1 (%2)").arg(path, QString::fromStdString(failure)));
      else
        lbInfo_->setText(tr("%1 rows written to %2").arg(written).arg(path));
    });
  }).detach();
}

void THistoryWindow::CancelExport() {
  if (exportCancelled_) *exportCancelled_ = true;
}

bool THistoryWindow::ExportPng(const QString& path) { return chartView_->grab().save(path, "PNG"); }

QString THistoryWindow::ExportFileName(const QString& extension) const {
  // No colon: the name is a file's on every system.
  const auto when = [](int64_t ms) { return QDateTime::fromMSecsSinceEpoch(ms).toString("yyyy-MM-dd HHmm"); };
  const QString range = from_ == 0 && to_ == 0 ? QString("all") : when(from_) + " - " + when(to_);
  return QString("history %1 %2.%3").arg(QString::fromStdString(wantedDevice_.Address), range, extension);
}

void THistoryWindow::ExportCsvAsked() {
  const QString path =
      QFileDialog::getSaveFileName(this, tr("Export CSV"), ExportFileName("csv"), tr("CSV files (*.csv)"));
  if (!path.isEmpty()) ExportCsv(path);
}

void THistoryWindow::ExportPngAsked() {
  const QString path =
      QFileDialog::getSaveFileName(this, tr("Export PNG"), ExportFileName("png"), tr("PNG pictures (*.png)"));
  if (!path.isEmpty() && !ExportPng(path)) lbInfo_->setText(tr("The picture could not be written: %1").arg(path));
}

QWidget* ShowHistoryWindow(QPointer<THistoryWindow>& window, QWidget* owner, THistoryRecording& recording,
                           const history::TDeviceKey& device, const TValueLimits& limits) {
  if (!recording.Store()) {
    QMessageBox::information(owner, "QZ Explorer",
                             THistoryRecording::tr("The device history is off (History/Database in QZexplorer.conf)."));
    return nullptr;
  }
  if (!window) {
    window = new THistoryWindow(*recording.Store(), owner);
    window->setAttribute(Qt::WA_DeleteOnClose);
  }
  // It shows what the history holds now, and again once what was recorded
  // before this moment has been written: nothing here waits for the database.
  window->SetLimits(limits);
  window->ShowDevice(device);
  recording.WhenWritten([window = window, device] {
    if (window) window->ShowDevice(device);
  });
  return window;
}

}  // namespace qz::app
