#pragma once
// The panel's system group: the device's name, location and contact in
// boxes the operator may type in, read in each pass (a refresh leaves a box
// the operator typed in as it is) and written back on Enter; a name or
// location renamed on the device, or written, goes into the device list.
#include <functional>
#include <string>

#include <QCoreApplication>
#include <QObject>
#include <QStringList>

#include "text_rule.h"

class QGroupBox;
class QLineEdit;

namespace qz::app {

class TLayout;
class TDeviceListing;
class TOperatorMessages;
class TReadingsSink;
struct GlobalData;

class TSystemGroup : public QObject {
  Q_DECLARE_TR_FUNCTIONS(TSystemGroup)
 public:
  // Reads one object of the selected device into snmp::SnmpResult, as the
  // panel's pass does (evenInASilentPass for a write's read-back).
  using TRead = std::function<bool(const std::string& oid, bool evenInASilentPass)>;

  // Makes its boxes in group.
  TSystemGroup(QGroupBox* group, const TLayout& layout, const GlobalData& settings, TDeviceListing& devices,
               TOperatorMessages& messages, TReadingsSink& readings, TTextRule text, TRead read);

  // Reads the name and location, and in a fill the contact, into their boxes.
  void ReadTexts(bool fill);
  // The typed texts not written to the device: 'sysName "Hall 2b"'.
  QStringList UnsentTexts() const;
  // Says which typed texts a fill is about to replace unsent.
  void DiscardUnsentTexts();
  // Shows the device's texts again after the code page changed.
  void ShowTexts();
  void Clear();
  // The last box, after which Tab goes to the panel's parameters.
  QWidget* LastBox() const;

 private:
  void Show(QLineEdit* edit, const std::string& deviceText);
  // Typed text that differs from the device's and was not written.
  bool IsUnsent(const QLineEdit* edit) const;
  // Shows whether an edit holds unsent text, and that Enter writes it.
  void MarkUnsent(QLineEdit* edit);
  void Write(QLineEdit* edit, const char* oid, const char* objectName);

  const GlobalData& settingsInUse_;
  TDeviceListing& devices_;
  TOperatorMessages& messages_;
  TReadingsSink& readings_;
  TTextRule textRule_;
  TRead read_;
  QLineEdit* name_;
  QLineEdit* location_;
  QLineEdit* contact_;
};

}  // namespace qz::app
