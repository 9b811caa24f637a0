#include "host/web/page_values.h"

#include "host/web/page_interface.h"

Adapter AdapterOfPage(int pageAdapter) {
  switch (pageAdapter) {
    case PageAdapter::Ega: return Adapter::Ega;
    case PageAdapter::Cga: return Adapter::Cga;
    case PageAdapter::Mda: return Adapter::Mda;
    default: return Adapter::Vga;
  }
}

PageKeyEvent KeyEventOfPage(int kind, int usage, int layoutKey, int modifiers, const char* text) {
  PageKeyEvent event;
  event.kind = kind == PageKeyKind::Down ? PageKeyEvent::Kind::Down
             : kind == PageKeyKind::Up   ? PageKeyEvent::Kind::Up
                                         : PageKeyEvent::Kind::Blur;
  event.key.usage = usage;
  event.key.layoutKey = char32_t(layoutKey);
  event.key.shift = modifiers & PageModifier::Shift;
  event.key.control = modifiers & PageModifier::Control;
  event.key.alt = modifiers & PageModifier::Alt;
  event.key.rightAltOnly = modifiers & PageModifier::RightAltOnly;
  event.key.numLock = modifiers & PageModifier::NumLock;
  if (event.kind == PageKeyEvent::Kind::Down) event.text = text;
  return event;
}

int PageExitStatus(const RunResult& result) { return result.ended ? result.exitCode : PageExit::Stopped; }
