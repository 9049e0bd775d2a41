#pragma once
// Device and file text (bytes) as the window shows it, and what the
// operator typed as bytes: one rule, the operator's code page as it is at
// each call (the Settings page may change it).
#include <string>

#include <QString>

#include "device_text.h"

namespace qz::app {

class TTextRule {
 public:
  explicit TTextRule(const TCodePage& codePage) : codePage_(&codePage) {}

  QString Shown(const std::string& bytes) const { return QString::fromStdString(DecodeDeviceText(bytes, *codePage_)); }
  std::string Typed(const QString& text) const { return EncodeTypedText(text.toStdString(), *codePage_); }

 private:
  const TCodePage* codePage_;
};

}  // namespace qz::app
