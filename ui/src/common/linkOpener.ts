// Loaded on demand by openExternalLink: asks the desktop host to open an
// outside address with the system's default handler.
import { host } from "../bridge";

export function openWithHost(url: string): Promise<void> {
  return host.openUrl(url).then(() => undefined);
}
