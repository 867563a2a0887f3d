// The console's settings screen ("/admin/settings"): the AI providers and
// tasks, outgoing mail and alerts, the object store and general options.
import type { VNode } from "preact";

export function AdminSettingsScreen(): VNode {
  return <section class="admin-settings" aria-label="Settings" />;
}
