/*
 * Keeps one key's stroke and the time its next repeat falls due; the caller polls Due.
 */
#include "host/keys/typematic.h"

void Typematic::Press(int key, KeyStroke stroke, uint64_t nowUs) {
  held_ = true;
  key_ = key;
  stroke_ = stroke;
  nextUs_ = nowUs + DelayUs;
}

void Typematic::Release(int key) {
  // An earlier key let go leaves the latest one repeating.
  if (held_ && key == key_) held_ = false;
}

void Typematic::Stop() { held_ = false; }

void Typematic::Due(uint64_t nowUs, std::vector<KeyStroke>& out) {
  if (!held_ || nowUs < nextUs_) return;
  out.push_back(stroke_);
  nextUs_ += PeriodUs;
  if (nextUs_ <= nowUs) nextUs_ = nowUs + PeriodUs;
}
