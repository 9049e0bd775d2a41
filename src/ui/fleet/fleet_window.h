#pragma once
// The Fleet window (View > Fleet): every listed device in a table, sortable
// by every column and filtered by text or to the devices needing attention;
// a row picked with a double-click or Enter is selected in the main window;
// its context menu acknowledges its alarm or removes it from the list.
#include <QAbstractTableModel>
#include <QSortFilterProxyModel>
#include <QWidget>

#include "fleet_watch.h"
#include "text_rule.h"

class QCheckBox;
class QDateTime;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

namespace qz::app {

class TDeviceListing;
class TSettingsChanges;
class TWindowPages;
class TWorkStateMachine;
struct GlobalData;

class TFleetTableModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  enum Column { State, Address, Name, Location, Type, Tags, Profile, Alarms, Values, LastAnswer, Ping, ColumnCount };
  // What the columns sort by, and whether a row needs attention.
  static constexpr int kSortRole = Qt::UserRole;
  static constexpr int kAttentionRole = Qt::UserRole + 1;

  TFleetTableModel(const TFleetWatch& watch, const GlobalData& settings, const TDeviceListing& devices, TTextRule text,
                   QObject* parent = nullptr);
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  // The watch's rows changed.
  void Update();

 private:
  QString Text(const TFleetRow& row, int column) const;
  // "not found by the scan of 08:05" for a device a scan missed; empty otherwise.
  QString NotFoundText(const TFleetRow& row) const;

  const TFleetWatch& watch_;
  const GlobalData& settingsInUse_;
  const TDeviceListing& devices_;
  TTextRule textRule_;
  int rows_ = 0;
};

// The filter box and "only devices needing attention".
class TFleetFilter : public QSortFilterProxyModel {
  Q_OBJECT

 public:
  using QSortFilterProxyModel::QSortFilterProxyModel;
  void SetText(const QString& text);
  void SetOnlyAttention(bool only);

 protected:
  bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

 private:
  QString text_;
  bool onlyAttention_ = false;
};

class TFleetWindow : public QWidget {
  Q_OBJECT

 public:
  TFleetWindow(TFleetWatch& watch, GlobalData& settings, TDeviceListing& devices, TWorkStateMachine& work,
               TWindowPages& pages, TSettingsChanges& changes, TTextRule text, QWidget* parent = nullptr);
  // A maintenance window from now until then for the selected rows: their
  // changes are told nobody until it ends (kept in the conf).
  void StartMaintenance(const QDateTime& until);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  // The profile, tags and ping columns, where they have something to show.
  void ShowOptionalColumns();
  // The device row of the table's current row; -1 for none.
  int CurrentDeviceRow() const;
  // The device rows selected (the current one when none is).
  std::vector<int> SelectedDeviceRows() const;
  // Asks until when, and starts the window then.
  void AskMaintenanceEnd();
  void StartMaintenanceOf(const std::vector<std::string>& addresses, const QDateTime& until);
  void PickCurrent();
  void ShowMenu(const QPoint& at);
  void ShowSummary();

  TFleetWatch& watch_;
  GlobalData& settingsInUse_;
  TDeviceListing& devices_;
  TWorkStateMachine& work_;
  TWindowPages& pages_;
  TSettingsChanges& changes_;
  TTextRule textRule_;
  TFleetTableModel* model_ = nullptr;
  TFleetFilter* filter_ = nullptr;
  QTableView* table_ = nullptr;
  QLineEdit* edFilter_ = nullptr;
  QCheckBox* cbAttention_ = nullptr;
  QCheckBox* cbWatch_ = nullptr;
  QPushButton* btPoll_ = nullptr;
  QLabel* lbSummary_ = nullptr;
};

}  // namespace qz::app
