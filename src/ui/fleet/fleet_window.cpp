/*
 * Shows the watched fleet as a table that can be sorted and filtered, and lets the operator poll,
 * acknowledge, pick or remove devices and put them under maintenance. The model reads the watch's
 * rows in place and words them cell by cell, the filter sorts and hides rows on top of it, and the
 * window maps a table row back to its index in the watch's rows before acting on it. A RowsChanged
 * signal updates the model first, then the optional columns and the summary. A maintenance window
 * is written to the settings' Conf, after which the changes object and the watch are told.
 */
#include "whole_text.h"
#include "fleet_window.h"

#include <algorithm>
#include <ctime>
#include <utility>

#include <QCheckBox>
#include <QDateTimeEdit>
#include <QDialog>
#include <QDialogButtonBox>
#include <QCloseEvent>
#include <QDateTime>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTableView>
#include <QVBoxLayout>

#include "core_text.h"
#include "counted_text.h"
#include "device_listing.h"
#include "fleet_tray.h"
#include "maintenance.h"
#include "global_data.h"
#include "settings_file.h"
#include "work_state_machine.h"
#include "window_services.h"

namespace qz::app {
namespace {

// Zero means no time is known and gives an empty text. A time of today shows the clock alone, such
// as 14:05:09; another day shows its date with hours and minutes.
QString TimeText(int64_t ms) {
  if (ms == 0) return {};
  const QDateTime at = QDateTime::fromMSecsSinceEpoch(ms);
  //: The date and time a device last answered, when not today (QDateTime's format).
  return at.date() == QDate::currentDate() ? at.toString("HH:mm:ss")
                                           : at.toString(TFleetTableModel::tr("yyyy-MM-dd HH:mm"));
}

}  // namespace

// The watch, the settings and the devices are kept as references and must outlive the model. rows_
// starts at the watch's present count, so the first Update resets the model only if that count has
// changed since.
TFleetTableModel::TFleetTableModel(const TFleetWatch& watch, const GlobalData& settings, const TDeviceListing& devices,
                                   TTextRule text, QObject* parent)
    : QAbstractTableModel(parent),
      watch_(watch),
      settingsInUse_(settings),
      devices_(devices),
      textRule_(text),
      rows_(static_cast<int>(watch.Rows().size())) {}

int TFleetTableModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }

int TFleetTableModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

// rowCount answers from rows_, not from the watch, so views see a steady count until the reset
// here announces a new one. A reset costs the views their selection and current row; with the
// count unchanged, dataChanged keeps them and still makes the filter sort and test the rows again.
// An empty fleet that stays empty sends nothing, as there is no last row to name.
void TFleetTableModel::Update() {
  const int rows = static_cast<int>(watch_.Rows().size());
  if (rows != rows_) {
    beginResetModel();
    rows_ = rows;
    endResetModel();
  } else if (rows > 0) {
    emit dataChanged(index(0, 0), index(rows - 1, ColumnCount - 1));
  }
}

QVariant TFleetTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  // The titles must stand in the order of the column enum: the assert checks their count, not
  // their order. They are marked here and translated at each call.
  static const char* const kTitles[] = {QT_TR_NOOP("State"),       QT_TR_NOOP("Address"),      QT_TR_NOOP("sysName"),
                                        QT_TR_NOOP("sysLocation"), QT_TR_NOOP("Type"),         QT_TR_NOOP("Tags"),
                                        QT_TR_NOOP("SNMP profile"), QT_TR_NOOP("Alarms"),      QT_TR_NOOP("Values"),
                                        QT_TR_NOOP("Last answer"), QT_TR_NOOP("Ping")};
  static_assert(std::size(kTitles) == ColumnCount);
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= ColumnCount) return {};
  return tr(kTitles[section]);
}

// Looks up by address whether a scan missed the device. An empty text means it has no such mark,
// and Text uses that as its test.
QString TFleetTableModel::NotFoundText(const TFleetRow& row) const {
  const auto mark = devices_.NotFound().find(row.Device.Address);
  if (mark == devices_.NotFound().end()) return {};
  return QString::fromStdString(NotFoundWords(mark->second, ScanTimeText(std::time(nullptr)), SaidInWindow));
}

QString TFleetTableModel::Text(const TFleetRow& row, int column) const {
  // Null until the device has answered once, which leaves Alarms and Values empty. A device that
  // falls silent keeps its last observation, so those columns go on showing it.
  const TFleetObservation* seen = row.LastAnswered ? &*row.LastAnswered : nullptr;
  switch (column) {
    // The first case that fits wins: missed by a scan and not answering, not polled yet, silent,
    // acknowledged, then the plain state. The first two return at once, so the end of a
    // maintenance window is added only to the other three.
    case State: {
      // A device a scan did not find is watched as any other; until it
      // answers, the row says what the scan saw.
      if (const QString notFound = NotFoundText(row); !notFound.isEmpty() && (!row.Polled || row.Silent()))
        return notFound;
      if (!row.Polled) return tr("waiting");
      const QString state =
          row.Silent()
              ? tr("no answer since %1").arg(QDateTime::fromMSecsSinceEpoch(row.SilentSinceMs).toString("HH:mm"))
          : row.Acknowledged ? tr("%1 (acknowledged)").arg(FleetStateText(row))
                             : FleetStateText(row);
      // Told nobody until the window ends.
      return row.MaintenanceUntilMs != 0 ? tr("%1 (maintenance until %2)").arg(state, TimeText(row.MaintenanceUntilMs))
                                         : state;
    }
    case Address:
      return QString::fromStdString(row.Device.Address);
    case Name:
      return textRule_.Shown(row.Device.SysName);
    case Location:
      return textRule_.Shown(row.Device.SysLocation);
    case Type:
      return textRule_.Shown(row.Device.DeviceType);
    case Tags: {
      QStringList tags;
      for (const std::string& tag : TagsOf(watch_.Tags(), row.Device.Address)) tags << textRule_.Shown(tag);
      return tags.join(", ");
    }
    case Profile: {
      const TDeviceAccess access = devices_.AccessOf(row.Device.Address, false);
      return access.Refusal.empty() ? QString::fromStdString(access.Profile) : tr("not asked");
    }
    // Joins three sources in a fixed order: lit LEDs, LEDs whose state is unknown, and values out
    // of their limits with the value shown beside the caption.
    case Alarms: {
      if (!seen) return {};
      QStringList alarms;
      for (const std::string& led : seen->LitLeds) alarms << textRule_.Shown(led);
      for (const std::string& led : seen->UnknownLeds)
        alarms << QString::fromStdString(ChangePartWords(
            {TChangePart::TKind::LedUnknown, textRule_.Shown(led).toStdString(), {}, {}}, SaidInWindow));
      for (const TLimitBreach& breach : seen->OutOfLimits)
        alarms << textRule_.Shown(breach.Caption) + " " + QString::fromStdString(breach.Shown);
      return alarms.join(", ");
    }
    case Values: {
      if (!seen) return {};
      QStringList values;
      for (const TFleetValue& value : seen->Values)
        values << textRule_.Shown(value.Caption) + " " +
                      (value.Shown.empty() ? "???" : QString::fromStdString(value.Shown));
      return values.join("; ");
    }
    case LastAnswer:
      return TimeText(row.LastAnswerMs);
    case Ping:
      // The cell stays empty while ping is switched off or nothing has been measured. A negative
      // time stands for no reply: -1 shows as timeout, 12 as 12 ms.
      if (!IsFlagSet(settingsInUse_.Settings.PingDevices) || !row.PingMs.has_value()) return {};
      return *row.PingMs < 0 ? tr("timeout") : tr("%1 ms").arg(*row.PingMs);
  }
  return {};
}

QVariant TFleetTableModel::data(const QModelIndex& index, int role) const {
  // Checked against the watch's rows and not rows_: between a change there and the next Update a
  // view can still ask for a row that is gone.
  if (!index.isValid() || index.row() >= static_cast<int>(watch_.Rows().size())) return {};
  const TFleetRow& row = watch_.Rows()[static_cast<size_t>(index.row())];
  const int column = index.column();
  switch (role) {
    case Qt::DisplayRole:
      return Text(row, column);
    case Qt::ToolTipRole:
      // The scan's words stay in this tooltip while the mark lasts, even once the device answers
      // and the cell shows its state again.
      if (column == State) return NotFoundText(row);
      return column == Alarms || column == Values || column == Name || column == Location
                 ? QVariant(PlainToolTip(Text(row, column)))
                 : QVariant();
    case Qt::DecorationRole:
      return column == State && row.Polled ? FleetMarkDot(row.Mark, 14, false) : QVariant();
    case Qt::ForegroundRole:
      // What a silent device last said stays, greyed.
      if (row.Silent() && (column == Alarms || column == Values || column == LastAnswer))
        return QColor(140, 140, 140);
      // A silent row has already returned grey for this column, so red marks only alarms of a
      // device that still answers.
      if (column == Alarms && (row.Mark == TFleetMark::Alarm || row.Mark == TFleetMark::LedUnknown))
        return QColor(192, 0, 0);
      return {};
    case Qt::BackgroundRole:
      if (!NeedsAttention(row.Mark, row.Acknowledged) || !row.Polled) return {};
      return row.Mark == TFleetMark::Alarm ? QColor(255, 220, 220) : QColor(226, 226, 236);
    case kSortRole:
      switch (column) {
        case State:
          // Sorts by mark first and puts acknowledged rows below the others of the same mark: mark
          // 3 gives 6 when acknowledged and 7 when not, between 5, the highest for mark 2, and 8,
          // the lowest for mark 4. A row not polled yet gets -1, below them all.
          return row.Polled ? static_cast<int>(row.Mark) * 2 + (row.Acknowledged ? 0 : 1) : -1;
        case Address:
          return static_cast<qulonglong>(AddressValue(row.Device.Address));
        case LastAnswer:
          // The raw time is compared, because the shown text has no date for today and would not
          // sort by age. A device that never answered has 0 and comes first in ascending order.
          return static_cast<qlonglong>(row.LastAnswerMs);
        case Ping:
          // A row without a measurement sorts as -1, ahead of every answered ping in ascending
          // order.
          return row.PingMs.value_or(-1);
        default:
          return Text(row, column).toLower();
      }
    case kAttentionRole:
      return row.Polled && NeedsAttention(row.Mark, row.Acknowledged);
  }
  return {};
}

// Blanks around the text are dropped, so blanks alone filter nothing out.
void TFleetFilter::SetText(const QString& text) {
  text_ = text.trimmed();
  invalidateFilter();
}

void TFleetFilter::SetOnlyAttention(bool only) {
  onlyAttention_ = only;
  invalidateFilter();
}

// A row must pass both tests: needing attention, where that is asked for, and holding the text in
// at least one of the listed columns, whatever its case. The attention role gives the same answer
// for each column, so column 0 will do. State, alarms, values, last answer and ping are not
// searched.
bool TFleetFilter::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const {
  const QAbstractItemModel* model = sourceModel();
  if (onlyAttention_ && !model->index(sourceRow, 0, sourceParent).data(TFleetTableModel::kAttentionRole).toBool())
    return false;
  if (text_.isEmpty()) return true;
  // Read from the model and not from the table, so a profile name matches even while its column is
  // hidden.
  for (const int column : {TFleetTableModel::Address, TFleetTableModel::Name, TFleetTableModel::Location,
                           TFleetTableModel::Type, TFleetTableModel::Tags, TFleetTableModel::Profile})
    if (model->index(sourceRow, column, sourceParent).data().toString().contains(text_, Qt::CaseInsensitive))
      return true;
  return false;
}

namespace {

// The window's first size, before its columns are measured, and what a
// window manager's frame adds around it at most.
constexpr int kFirstWidth = 1200;
constexpr int kFirstHeight = 440;
constexpr int kFrameAllowance = 16;

}  // namespace

TFleetWindow::TFleetWindow(TFleetWatch& watch, GlobalData& settings, TDeviceListing& devices, TWorkStateMachine& work,
                           TWindowPages& pages, TSettingsChanges& changes, TTextRule text, QWidget* parent)
    : QWidget(parent, Qt::Window),
      watch_(watch),
      settingsInUse_(settings),
      devices_(devices),
      work_(work),
      pages_(pages),
      changes_(changes),
      textRule_(text) {
  setObjectName("FleetWindow");
  setWindowTitle(tr("QZ Explorer - Fleet"));
  model_ = new TFleetTableModel(watch, settings, devices, text, this);
  filter_ = new TFleetFilter(this);
  filter_->setSourceModel(model_);
  // Sorting goes by the role's raw values, not by the shown texts. With dynamic sorting on, rows
  // move and are filtered again as the model reports new data, without a call from here.
  filter_->setSortRole(TFleetTableModel::kSortRole);
  filter_->setDynamicSortFilter(true);

  edFilter_ = new QLineEdit(this);
  edFilter_->setObjectName("edFleetFilter");
  edFilter_->setPlaceholderText(tr("Filter: address, name, location, type, tag"));
  edFilter_->setClearButtonEnabled(true);
  cbAttention_ = new QCheckBox(tr("Only devices needing &attention"), this);
  cbAttention_->setObjectName("cbFleetAttention");
  cbWatch_ = new QCheckBox(tr("&Watch the fleet"), this);
  cbWatch_->setObjectName("cbFleetWatch");
  cbWatch_->setToolTip(tr("Polls every listed device in the background and tells of each change"));
  btPoll_ = new QPushButton(tr("&Poll now"), this);
  btPoll_->setObjectName("btFleetPoll");
  lbSummary_ = new QLabel(this);
  lbSummary_->setTextFormat(Qt::PlainText);
  lbSummary_->setObjectName("lbFleetSummary");

  table_ = new QTableView(this);
  table_->setObjectName("tvFleet");
  table_->setModel(filter_);
  table_->setSortingEnabled(true);
  table_->sortByColumn(TFleetTableModel::Address, Qt::AscendingOrder);
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->setContextMenuPolicy(Qt::CustomContextMenu);
  table_->setWordWrap(false);
  table_->verticalHeader()->hide();
  table_->verticalHeader()->setDefaultSectionSize(table_->fontMetrics().height() + 6);
  table_->horizontalHeader()->setStretchLastSection(true);
  // Lets eventFilter see the table's keys before the table does.
  table_->installEventFilter(this);

  auto* top = new QHBoxLayout;
  top->addWidget(edFilter_, 1);
  top->addWidget(cbAttention_);
  top->addWidget(cbWatch_);
  top->addWidget(btPoll_);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(6, 6, 6, 6);
  layout->addLayout(top);
  layout->addWidget(table_, 1);
  layout->addWidget(lbSummary_);

  connect(edFilter_, &QLineEdit::textChanged, filter_, &TFleetFilter::SetText);
  connect(cbAttention_, &QCheckBox::toggled, filter_, &TFleetFilter::SetOnlyAttention);
  // Set before toggled is connected: showing the present state must not call SetWatching.
  cbWatch_->setChecked(watch.Watching());
  connect(cbWatch_, &QCheckBox::toggled, this, [this](bool on) {
    watch_.SetWatching(on);
    ShowSummary();
  });
  connect(btPoll_, &QPushButton::clicked, this, [this] { watch_.PollNow(); });
  connect(table_, &QTableView::doubleClicked, this, [this] { PickCurrent(); });
  connect(table_, &QTableView::customContextMenuRequested, this, [this](const QPoint& at) { ShowMenu(at); });
  connect(&watch, &TFleetWatch::RowsChanged, this, [this] {
    model_->Update();
    ShowOptionalColumns();
    ShowSummary();
  });
  // Hidden columns are settled before the widths are added up below, where a hidden column must
  // not count.
  ShowOptionalColumns();
  ShowSummary();
  resize(kFirstWidth, kFirstHeight);
  for (const int column : {TFleetTableModel::State, TFleetTableModel::Address, TFleetTableModel::Type,
                           TFleetTableModel::Profile, TFleetTableModel::LastAnswer})
    table_->resizeColumnToContents(column);
  const int em = fontMetrics().horizontalAdvance('m');
  // Wide enough for the longest state a row can say (its dot and margins
  // beside it), so that none is cut.
  int stateWidth = 11 * em;
  for (const QString& state :
       {TFleetTableModel::tr("no answer since %1").arg("00:00"),
        TFleetTableModel::tr("%1 (acknowledged)").arg(FleetMarkText(TFleetMark::NoDescription)),
        QString::fromStdString(MarkWords(TFleetMark::CannotAsk, "wrong authentication password", SaidInWindow)),
        QString::fromStdString(NotFoundWords("2000-01-01 00:00", {}, SaidInWindow))})
    stateWidth = std::max(stateWidth, fontMetrics().horizontalAdvance(state) + 3 * em);
  // The wider of the measured column and the longest state wins. With an em of 10 the least is
  // 110, and a state text 200 wide asks for 230, so later states fit even if no row shows one now.
  table_->setColumnWidth(TFleetTableModel::State, std::max(table_->columnWidth(TFleetTableModel::State), stateWidth));
  // Names and locations as long as the fleet's longest, within a bound
  // (a longer one is elided and shown whole as the cell's tooltip).
  for (const auto& [column, least] : {std::pair{TFleetTableModel::Name, 11}, std::pair{TFleetTableModel::Location, 8}}) {
    table_->resizeColumnToContents(column);
    // With an em of 10 a name column stays between 110 and 240 and a location column between 80
    // and 240, however short or long the texts are.
    table_->setColumnWidth(column, std::clamp(table_->columnWidth(column), least * em, 24 * em));
  }
  table_->setColumnWidth(TFleetTableModel::Alarms, 12 * em);
  table_->setColumnWidth(TFleetTableModel::Values, 20 * em);
  // As wide as its columns, where the screen allows: no row is scrolled to.
  int columns = 0;
  for (int column = 0; column < TFleetTableModel::ColumnCount; ++column)
    if (!table_->isColumnHidden(column)) columns += table_->columnWidth(column);
  const QMargins margins = layout->contentsMargins();
  // The first width is the least, and the screen has the last word. Columns of 1400 with a frame
  // of 1, margins of 6 and a scroll bar of 15 ask for 1429; a screen 1366 wide cuts that to 1350.
  int width = std::max(kFirstWidth, columns + 2 * table_->frameWidth() + margins.left() + margins.right() +
                                        style()->pixelMetric(QStyle::PM_ScrollBarExtent));
  if (const QScreen* shownOn = screen()) width = std::min(width, shownOn->availableGeometry().width() - kFrameAllowance);
  resize(width, kFirstHeight);
}

// Runs again at each RowsChanged, so a changed setting shows or hides its column without the
// window being opened anew.
void TFleetWindow::ShowOptionalColumns() {
  // Without credential profiles every device is asked with the settings' SNMPv1.
  table_->setColumnHidden(TFleetTableModel::Profile, !settingsInUse_.Profiles.Configured());
  // Without ping there is nothing to show in its column.
  table_->setColumnHidden(TFleetTableModel::Ping, !IsFlagSet(settingsInUse_.Settings.PingDevices));
  // Without [Tags] no device has one.
  table_->setColumnHidden(TFleetTableModel::Tags, watch_.Tags().empty());
}

// The table's row numbers follow the sorting and the filter, so they are mapped to the model's,
// which are the indexes into the watch's rows. Gives -1 when there is no current row; callers must
// test for it.
int TFleetWindow::CurrentDeviceRow() const {
  const QModelIndex current = table_->currentIndex();
  return current.isValid() ? filter_->mapToSource(current).row() : -1;
}

void TFleetWindow::PickCurrent() {
  if (const int row = CurrentDeviceRow(); row >= 0) pages_.SelectDevice(row);
}

bool TFleetWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == table_ && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    // Return and Enter do what a double click does. Returning true keeps the key from the table
    // itself.
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      PickCurrent();
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

// The point only places the menu: its actions work on the current or selected rows, and without a
// current row there is no menu.
void TFleetWindow::ShowMenu(const QPoint& at) {
  const int row = CurrentDeviceRow();
  if (row < 0) return;
  const TFleetRow& fleetRow = watch_.Rows()[static_cast<size_t>(row)];
  QMenu menu(this);
  QAction* acknowledge = menu.addAction(tr("&Acknowledge"), this, [this, row] { watch_.Acknowledge(row); });
  acknowledge->setEnabled(fleetRow.Polled && NeedsAttention(fleetRow.Mark, fleetRow.Acknowledged));
  menu.addAction(tr("&Select in the main window"), this, [this] { PickCurrent(); });
  menu.addSeparator();
  QMenu* maintenance = menu.addMenu(tr("&Maintenance"));
  // The hours count from the moment the menu is built, not from the click on an entry.
  const QDateTime now = QDateTime::currentDateTime();
  maintenance->addAction(tr("For &1 hour"), this, [this, now] { StartMaintenance(now.addSecs(3600)); });
  maintenance->addAction(tr("For &4 hours"), this, [this, now] { StartMaintenance(now.addSecs(4 * 3600)); });
  maintenance->addAction(tr("&Until..."), this, [this] { AskMaintenanceEnd(); });
  menu.addSeparator();
  // A copy, because exec runs an event loop in which the watch can change its rows, and a
  // reference into them might no longer hold when the action runs.
  const DeviceRow device = fleetRow.Device;
  menu.addAction(tr("&Remove from list..."), this, [this, device] { devices_.Remove(device); });
  menu.exec(table_->viewport()->mapToGlobal(at));
}

// Gives the selected rows as indexes into the watch's rows, in no promised order. With nothing
// selected the current row stands in, and without one the result is empty.
std::vector<int> TFleetWindow::SelectedDeviceRows() const {
  std::vector<int> rows;
  for (const QModelIndex& selected : table_->selectionModel()->selectedRows()) rows.push_back(filter_->mapToSource(selected).row());
  if (rows.empty())
    if (const int current = CurrentDeviceRow(); current >= 0) rows.push_back(current);
  return rows;
}

void TFleetWindow::StartMaintenance(const QDateTime& until) {
  std::vector<std::string> addresses;
  // Devices are passed on by address, which still names the same device when the rows are
  // reordered or their number changes.
  for (const int row : SelectedDeviceRows()) addresses.push_back(watch_.Rows()[static_cast<size_t>(row)].Device.Address);
  StartMaintenanceOf(addresses, until);
}

void TFleetWindow::StartMaintenanceOf(const std::vector<std::string>& addresses, const QDateTime& until) {
  // Checked here for the menu and the dialog alike: time goes on while either is open, so an end
  // that lay ahead when offered can have passed by now.
  if (addresses.empty() || until <= QDateTime::currentDateTime()) return;
  // The qualified name is needed: inside the class a plain StartMaintenance finds the member
  // function and hides the free one. Conf is written before the two calls that follow, so both
  // find the new window in it.
  qz::app::StartMaintenance(settingsInUse_.Conf, addresses, QDateTime::currentDateTime(), until);
  changes_.ConfChanged();
  watch_.ApplySettings();
}

void TFleetWindow::AskMaintenanceEnd() {
  // open() at the end returns at once, so the dialog cannot live on the stack; it is made on the
  // heap and deletes itself when closed.
  auto* dialog = new QDialog(this);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setWindowTitle(tr("Maintenance until"));
  auto* until = new QDateTimeEdit(QDateTime::currentDateTime().addSecs(3600), dialog);
  until->setCalendarPopup(true);
  // This bound is fixed when the dialog opens and does not move with the clock; StartMaintenanceOf
  // compares the end with the time again.
  until->setMinimumDateTime(QDateTime::currentDateTime());
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
  connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
  // The rows selected now, whatever is selected when the operator answers.
  std::vector<std::string> addresses;
  for (const int row : SelectedDeviceRows())
    addresses.push_back(watch_.Rows()[static_cast<size_t>(row)].Device.Address);
  connect(dialog, &QDialog::accepted, this, [this, until, addresses] { StartMaintenanceOf(addresses, until->dateTime()); });
  auto* layout = new QVBoxLayout(dialog);
  layout->addWidget(until);
  layout->addWidget(buttons);
  dialog->open();
}

void TFleetWindow::ShowSummary() {
  const TFleetCounts counts = watch_.Counts();
  const auto attention = static_cast<uint64_t>(counts.Attention);
  const QString waiting =
      TranslatedCount("qz::app::TFleetWindow", QT_TRANSLATE_N_NOOP("qz::app::TFleetWindow", "%n need(s) attention"),
                      attention)
          .value_or(QString::number(attention) + (attention == 1 ? " needs attention" : " need attention"));
  // All three texts go into one arg call, which fills the places in a single pass, so a percent
  // sign within one of them is not taken for a place.
  QString text = tr("%1: %2; %3")
                     .arg(CountedText(watch_.Rows().size(), TCountedNoun::Device), FleetCountsText(counts), waiting);
  if (!watch_.Watching()) text = tr("%1. Not watching: only the selected device is read.").arg(text);
  // Polling on demand is offered only while the watch runs. The check box calls this function too,
  // so the button follows it at once.
  btPoll_->setEnabled(watch_.Watching());
  lbSummary_->setText(text);
}

// Closing the window leaves the watch as it is: nothing here calls SetWatching, so polling goes on
// in the background if it was on.
void TFleetWindow::closeEvent(QCloseEvent* event) {
  // Closed by the operator, not with the program: not reopened at the next start.
  if (!work_.Closing()) {
    settingsInUse_.Conf.Set("Fleet/Open", "0");
    changes_.ConfChanged();
  }
  QWidget::closeEvent(event);
}

}  // namespace qz::app
