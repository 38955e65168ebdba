/*
 * Connects Form1's load and close hooks to the shared start-up code. Each hook builds a fresh
 * StartupServices from the form and the held settings, number format and registry, then calls the
 * matching free function.
 */
#include "ui/startup_form.h"

#include "ui/form1.h"
#include "ui/startup.h"

namespace brasq {
namespace {

StartupServices ServicesOf(Form1& form, SettingsStore& settings, const NumberFormat& numbers,
                           RegistryService& registry) {
  return {form.Window(), settings, numbers, registry, [&form](PathView path) {
            if (form.LoadAPIList(path)) form.GetAPIList();
          }};
}

}  // namespace

void SettingsStartup::Form_Load(Form1& form) {
  brasq::Form_Load(ServicesOf(form, settings_, numbers_, registry_), arguments_);
}

void SettingsStartup::Form_Unload(Form1& form) { brasq::Form_Unload(ServicesOf(form, settings_, numbers_, registry_)); }

}  // namespace brasq
