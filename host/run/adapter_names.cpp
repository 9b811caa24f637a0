#include "host/run/adapter_names.h"

namespace {

struct NamedAdapter {
  const char* name;
  Adapter adapter;
};

const NamedAdapter Adapters[] = {
    {"vga", Adapter::Vga}, {"ega", Adapter::Ega}, {"cga", Adapter::Cga}, {"mda", Adapter::Mda}};

}  // namespace

const char AdapterNameList[] = "vga, ega, cga or mda";

std::optional<Adapter> AdapterFromName(const std::string& name) {
  for (const NamedAdapter& known : Adapters)
    if (name == known.name) return known.adapter;
  return std::nullopt;
}
