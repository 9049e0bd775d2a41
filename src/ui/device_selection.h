#pragma once
// The device selection of the window: three lists (by address, by name, by
// location) that show the rows of the device model and always the same
// row, the name and location lists sorted by what they show, and a finder
// that types ahead over every device's address, name and location.
#include <functional>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QString>

#include "device_model.h"

class QComboBox;
class QGroupBox;
class QLineEdit;
class QStringListModel;

namespace qz::app {

class TLayout;

class TDeviceSelection {
  Q_DECLARE_TR_FUNCTIONS(TDeviceSelection)
 public:
  // How the window shows device text (bytes in the operator's code page).
  using TShown = std::function<QString(const std::string& bytes)>;
  // picked: the operator chose the device of a row (in a list or the
  // finder); changed: the lists show other rows or texts.
  TDeviceSelection(QGroupBox* group, const TLayout& layout, const TDeviceList& devices, TShown shown,
                   std::function<void(int row)> picked, std::function<void()> changed);

  // Shows the model's rows again, the first selected.
  void ShowRows();
  // The name and location lists' texts as now shown, sorted again.
  void ShowTexts();
  void Select(int row);
  int SelectedRow() const;
  QString SelectedAddress() const;
  bool Empty() const;
  // The device name of a row as shown; empty for none.
  QString NameOf(int row) const;
  // Marks a row in every list as a device that does not answer (said:
  // since when), or clears the mark (said empty).
  void MarkSilent(int row, const QString& said);
  std::vector<QWidget*> Controls() const;

 private:
  std::string RowBytes(const QComboBox* list, int row) const;
  int ItemOfRow(const QComboBox* list, int row) const;
  static int RowOfItem(const QComboBox* list, int item);
  void Find(const QString& entry);

  const TDeviceList& devices_;
  TShown shown_;
  std::function<void(int row)> picked_;
  std::function<void()> changed_;
  QComboBox* addresses_;
  QComboBox* names_;
  QComboBox* locations_;
  QLineEdit* finder_;
  QStringListModel* finderEntries_;
  // Which item of the name and location lists shows each device row.
  std::vector<int> nameItemOfRow_;
  std::vector<int> locationItemOfRow_;
};

}  // namespace qz::app
