// The installable-app manifest, built from the product's own constants so the
// name and tagline live in one place.
import { PRODUCT_NAME, PRODUCT_TAGLINE } from "../src/app/brand";

export function webManifest(): Record<string, unknown> {
  return {
    name: PRODUCT_NAME,
    short_name: PRODUCT_NAME,
    description: `${PRODUCT_TAGLINE} — personal finance tracker`,
    start_url: "/",
    scope: "/",
    display: "standalone",
    orientation: "portrait",
    background_color: "#EEF2F7",
    theme_color: "#081F3A",
    lang: "en",
    icons: [
      { src: "/pwa-192.png", sizes: "192x192", type: "image/png" },
      { src: "/pwa-512.png", sizes: "512x512", type: "image/png" },
      { src: "/pwa-maskable-512.png", sizes: "512x512", type: "image/png", purpose: "maskable" },
    ],
  };
}
