#pragma once
// Traps, in the window and the watcher: the receiver started on UDP 162
// where the program may listen there, else on [Traps] Port; each trap from
// a listed device has that device asked again (the window's panel
// refreshes the selected one, the fleet polls any other) at once and at
// most once more a period (TTrapRepolls), and goes into the events list
// with its bindings named by the description file. A trap from an address
// not in the list is only listed, marked unknown.
#include <QObject>
#include <functional>
#include <map>
#include <string>
#include <memory>

#include "conf_file.h"
#include "hand_over.h"
#include "trap_receiver.h"
#include "trap_repolls.h"
#include "text_rule.h"

namespace qz::app {

class TOperatorMessages;
class TReadingsSink;
class TWatchedDevices;
struct GlobalData;

class TTrapListener : public QObject {
  Q_OBJECT

 public:
  // repoll asks the device at an address again; repollGapMs: the period
  // in which a device is asked at most once more for its traps.
  TTrapListener(const GlobalData& settings, TWatchedDevices& devices, TOperatorMessages& messages,
                TReadingsSink& readings, TTextRule text, std::function<void(const std::string&)> repoll,
                int64_t repollGapMs, QObject* parent = nullptr);
  ~TTrapListener() override;
  // Binds UDP 162 on [Traps] Address of the conf (unless [Traps] Receive
  // is 0) for the listener to take at its start. The program's main calls
  // it before the application object, while it may still bind a low port,
  // so that it can give up that privilege before any plugin loads.
  static void BindTrapPortEarly(const TConfFile& conf);
  // Listens as [Traps] of the conf says: on UDP 162 bound early where the
  // address is the same, else bound now.
  void Start();
  // The device list changed: its addresses are the listed sources.
  void ListChanged();
  // The port listened on; 0 when none.
  uint16_t Port() const { return port_; }
  snmp::TTrapCounts Counts() const;

  static constexpr uint16_t kTrapPort = 162;
  static constexpr uint16_t kUnprivilegedPort = 1162;
  // Bindings an event shows of a trap at most.
  static constexpr int kMostBindingsShown = 20;

 private:
  void TakeTraps();
  using TCaptions = std::map<std::string, std::string>;  // by OID
  // The captions of a type's description file, read once for the traps taken together.
  const TCaptions& CaptionsOf(const std::string& deviceType);
  // "Mains A = 1 (1.3.6.1.4.1.98361.3.2.1.0), ..." with the captions of the device's description file.
  QString BindingsText(const snmp::TTrap& trap, const TCaptions& captions) const;

  const GlobalData& settingsInUse_;
  TWatchedDevices& devices_;
  TOperatorMessages& messages_;
  TReadingsSink& readings_;
  TTextRule textRule_;
  std::function<void(const std::string&)> repoll_;
  std::unique_ptr<snmp::TTrapReceiver> receiver_;
  uint16_t port_ = 0;
  TTrapRepolls repolls_;
  std::map<std::string, TCaptions> captions_;  // while traps are taken
  // The receiver's wake-ups, from its thread to this object's.
  THandOver handOver_;
};

}  // namespace qz::app
