/*
 * Keeps three combo boxes on one device row and offers a type-ahead finder over the same devices.
 * Items carry their device row under kRowRole, and RowOfItem and ItemOfRow translate between row
 * and item position, which differ once a list is sorted. ShowRows rebuilds the items from the
 * device list and hands over to ShowTexts, which fills in, sorts and indexes the texts. A choice
 * in a list or the finder goes through Select first and then to picked_.
 */
#include "device_selection.h"

#include <algorithm>

#include <QCollator>
#include <QComboBox>
#include <QCompleter>
#include <QGroupBox>
#include <QHash>
#include <QIcon>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QSignalBlocker>
#include <QStringListModel>
#include <QTimer>

#include "event_hooks.h"
#include "exception_report.h"
#include "layout.h"
#include "whole_text.h"

namespace qz::app {
namespace {

// The device row an item of a list shows: the address list keeps the rows'
// order, the name and location lists are sorted by what they show.
constexpr int kRowRole = Qt::UserRole + 1;

}  // namespace

// The device list is kept by reference and the connections capture this, so both must live as long
// as the widgets can send signals. The widgets belong to group.
TDeviceSelection::TDeviceSelection(QGroupBox* group, const TLayout& layout, const TDeviceList& devices, TShown shown,
                                   std::function<void(int row)> picked, std::function<void()> changed)
    : devices_(devices), shown_(std::move(shown)), picked_(std::move(picked)), changed_(std::move(changed)) {
  addresses_ = layout.Place(new QComboBox(group), "cbAdrIP", 8, 32, 129);
  names_ = layout.Place(new QComboBox(group), "cbSysName", 144, 32, 233);
  locations_ = layout.Place(new QComboBox(group), "cbSysLoc", 384, 32, 249);
  layout.LabelAbove(addresses_, tr("By IP address"));
  layout.LabelAbove(names_, tr("By System Name"));
  layout.LabelAbove(locations_, tr("By System Location"));
  // Type-ahead over every listed device's address, name and location.
  finder_ = layout.Place(new QLineEdit(group), "edFindDevice", 8, 56, 129, 20);
  finder_->setPlaceholderText(tr("Find device"));
  finder_->setClearButtonEnabled(true);
  finder_->setToolTip(tr("Type part of an address, name or location; pick the device from the list"));
  finderEntries_ = new QStringListModel(group);
  auto* completer = new QCompleter(finderEntries_, finder_);
  completer->setCaseSensitivity(Qt::CaseInsensitive);
  completer->setFilterMode(Qt::MatchContains);
  completer->setMaxVisibleItems(12);
  finder_->setCompleter(completer);

  // QCompleter also has an activated signal for a model index; the text form is chosen because
  // Find looks the whole entry up.
  QObject::connect(completer, qOverload<const QString&>(&QCompleter::activated), finder_,
                   [this](const QString& entry) { Guarded(finder_, [&] { Find(entry); }); });
  for (QComboBox* list : {addresses_, names_, locations_}) {
    // The activated signal comes from the operator's choice and not from setCurrentIndex, so
    // Select can move the lists without coming back here. It runs before picked_, which therefore
    // already finds the new row in all three lists.
    QObject::connect(list, &QComboBox::activated, list, [this, list] {
      Guarded(list, [&] {
        const int row = RowOfItem(list, list->currentIndex());
        Select(row);
        picked_(row);
      });
    });
    // Characters are dropped, so typing does not jump to another device; keys without text, such
    // as the arrows, still reach the list.
    OnKeyPress(list, [](const QKeyEvent&) { return true; });
    IgnoreWheelUnlessFocused(list);
  }
}

std::vector<QWidget*> TDeviceSelection::Controls() const { return {addresses_, names_, locations_}; }

// Name and location items go in blank and in row order, item n for row n; ShowTexts then gives
// them text and order. The first item added to an empty combo box becomes current, which selects
// row 0.
void TDeviceSelection::ShowRows() {
  for (QComboBox* list : {addresses_, names_, locations_}) {
    const QSignalBlocker quiet(list);
    list->clear();
  }
  nameItemOfRow_.clear();
  locationItemOfRow_.clear();
  for (int at = 0; at < devices_.Count(); ++at) {
    addresses_->addItem(QString::fromStdString(devices_.At(at)->Address));
    addresses_->setItemData(at, at, kRowRole);
    for (QComboBox* list : {names_, locations_}) {
      list->addItem(QString());
      list->setItemData(at, at, kRowRole);
    }
  }
  ShowTexts();
}

// Works on the items already in the lists and reads their rows from them, so it can run again at
// any time after ShowRows, for instance when shown_ gives other texts for the same bytes.
void TDeviceSelection::ShowTexts() {
  QCollator collator;
  // Digits compare as numbers: "Pump 2" comes before "Pump 10".
  collator.setNumericMode(true);
  collator.setCaseSensitivity(Qt::CaseInsensitive);
  for (QComboBox* list : {names_, locations_}) {
    struct TItem {
      QString Text;
      int Row;
      QVariant Mark;
      QVariant Tip;
    };
    std::vector<TItem> items;
    for (int i = 0; i < list->count(); ++i) {
      const int row = list->itemData(i, kRowRole).toInt();
      // The mark and tooltip are taken along because clear() below drops them with the items.
      items.push_back({shown_(RowBytes(list, row)), row, list->itemData(i, Qt::DecorationRole),
                       list->itemData(i, Qt::ToolTipRole)});
    }
    // A location (or name) that several devices share says which device each entry is.
    QHash<QString, int> uses;
    // Counting ends before any text is changed, so every sharer gets its address: two rows reading
    // "Hall" both find a count of 2.
    for (const TItem& item : items) ++uses[item.Text];
    for (TItem& item : items)
      if (uses.value(item.Text) > 1) item.Text += QString(" \u2014 ") + addresses_->itemText(item.Row);
    // Stable, so texts that compare equal, such as "hall" and "Hall", keep the order they had.
    std::stable_sort(items.begin(), items.end(),
                     [&](const TItem& a, const TItem& b) { return collator.compare(a.Text, b.Text) < 0; });
    // The selection is remembered as a row, since its item position may change with the sort.
    const int selected = RowOfItem(list, list->currentIndex());
    const QSignalBlocker quiet(list);
    list->clear();
    std::vector<int>& itemOfRow = list == names_ ? nameItemOfRow_ : locationItemOfRow_;
    // The inverse of the sorted order: rows 0, 1, 2 named C, A, B are listed as A, B, C, which
    // gives 2, 0, 1 here. A row without an item stays at -1.
    itemOfRow.assign(items.size(), -1);
    for (const TItem& item : items) {
      const int at = list->count();
      list->addItem(item.Text);
      list->setItemData(at, item.Row, kRowRole);
      list->setItemData(at, item.Mark, Qt::DecorationRole);
      list->setItemData(at, item.Tip, Qt::ToolTipRole);
      if (item.Row >= 0 && static_cast<size_t>(item.Row) < itemOfRow.size()) itemOfRow[static_cast<size_t>(item.Row)] = at;
    }
    // Must follow the loop, because ItemOfRow reads the index filled there.
    list->setCurrentIndex(ItemOfRow(list, selected));
  }
  // One entry per row, in row order: Find takes an entry's position as its device row.
  QStringList entries;
  for (int row = 0; row < addresses_->count(); ++row)
    entries << QString("%1  %2  %3")
                   .arg(addresses_->itemText(row), shown_(RowBytes(names_, row)), shown_(RowBytes(locations_, row)));
  finderEntries_->setStringList(entries);
  changed_();
}

// A row that has no item, such as -1, clears the selection. picked_ is not called; that is left to
// the caller.
void TDeviceSelection::Select(int row) {
  for (QComboBox* list : {addresses_, names_, locations_}) list->setCurrentIndex(ItemOfRow(list, row));
}

// The address list is never sorted, so its item position is the row, or -1 with nothing selected.
int TDeviceSelection::SelectedRow() const { return addresses_->currentIndex(); }

QString TDeviceSelection::SelectedAddress() const { return addresses_->currentText(); }

bool TDeviceSelection::Empty() const { return addresses_->count() == 0; }

// Reads the device rather than the list item, so the address that ShowTexts adds to shared names
// is not in it.
QString TDeviceSelection::NameOf(int row) const { return row < 0 ? QString() : shown_(RowBytes(names_, row)); }

// The mark is stored in the items themselves: it survives ShowTexts, which carries it along, but
// not ShowRows, which makes new items.
void TDeviceSelection::MarkSilent(int row, const QString& said) {
  if (row < 0) return;
  static const QIcon mark = [] {
    QPixmap dot(10, 10);
    dot.fill(Qt::transparent);
    QPainter painter(&dot);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(192, 0, 0));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(1, 1, 8, 8);
    return QIcon(dot);
  }();
  for (QComboBox* list : {addresses_, names_, locations_}) {
    const int item = ItemOfRow(list, row);
    if (item < 0) continue;
    // An invalid QVariant removes the icon, and likewise the tooltip below.
    list->setItemData(item, said.isEmpty() ? QVariant() : QVariant(mark), Qt::DecorationRole);
    list->setItemData(item, said.isEmpty() ? QVariant() : QVariant(PlainToolTip(said)), Qt::ToolTipRole);
  }
}

// The list serves only to choose the field. A row without a device gives empty bytes.
std::string TDeviceSelection::RowBytes(const QComboBox* list, int row) const {
  const DeviceRow* device = devices_.At(row);
  if (!device) return {};
  return list == names_ ? device->SysName : list == locations_ ? device->SysLocation : device->Address;
}

// Gives -1 for a row outside the list or not yet indexed, which setCurrentIndex takes as no
// selection.
int TDeviceSelection::ItemOfRow(const QComboBox* list, int row) const {
  if (row < 0 || row >= list->count()) return -1;
  if (list == addresses_) return row;
  const std::vector<int>& itemOfRow = list == names_ ? nameItemOfRow_ : locationItemOfRow_;
  return static_cast<size_t>(row) < itemOfRow.size() ? itemOfRow[static_cast<size_t>(row)] : -1;
}

int TDeviceSelection::RowOfItem(const QComboBox* list, int item) {
  return item < 0 || item >= list->count() ? -1 : list->itemData(item, kRowRole).toInt();
}

// Each entry contains the address, so equal names still lead to different rows; of identical
// entries the first wins. An entry no longer in the model selects nothing, but the box is emptied
// all the same.
void TDeviceSelection::Find(const QString& entry) {
  const int row = static_cast<int>(finderEntries_->stringList().indexOf(entry));
  // The completer puts its entry into the box after this: the box is emptied after it.
  QTimer::singleShot(0, finder_, [this] { finder_->clear(); });
  if (row < 0) return;
  Select(row);
  picked_(row);
}

}  // namespace qz::app
