// Opens an outside address (web page, e-mail, telephone) outside the app: in
// the desktop host through the system's default handler, elsewhere in a new
// browser window that cannot reach back into this page.
import { isDesktopHost } from "../bridge";

const NEW_WINDOW_FEATURES = "noopener,noreferrer";

function openInNewWindow(url: string): void {
  window.open(url, "_blank", NEW_WINDOW_FEATURES);
}

export async function openExternalLink(url: string): Promise<void> {
  if (!isDesktopHost()) {
    openInNewWindow(url);
    return;
  }
  try {
    const { openWithHost } = await import("./linkOpener");
    await openWithHost(url);
  } catch {
    // The host refused the address or could not be reached: a browser window
    // is still better than nothing happening.
    openInNewWindow(url);
  }
}
