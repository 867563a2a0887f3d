// The footer: the product name, its tagline and the running version.
import type { VNode } from "preact";
import { useEffect, useState } from "preact/hooks";
import { PRODUCT_NAME, PRODUCT_TAGLINE } from "../../app/brand";
import { LOGO_SRC } from "../../app/layout/MainLayout";
import { call } from "../../bridge";

export function SettingsFooter({ appVersion }: { appVersion: string }): VNode {
  const [brand, setBrand] = useState({ name: PRODUCT_NAME, tagline: PRODUCT_TAGLINE });
  useEffect(() => {
    let current = true;
    call("host.info").then(
      (info) => current && setBrand({ name: info.name || PRODUCT_NAME, tagline: info.tagline || PRODUCT_TAGLINE }),
      () => undefined,
    );
    return () => {
      current = false;
    };
  }, []);
  return (
    <footer class="settings-footer">
      <img class="settings-footer-logo" src={LOGO_SRC} alt="" />
      <span class="settings-footer-name">{brand.name}</span>
      <span class="settings-footer-tagline">{brand.tagline}</span>
      <span class="settings-footer-version">v{appVersion}</span>
    </footer>
  );
}
