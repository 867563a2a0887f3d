import { describe, expect, it } from "vitest";
import { precacheEntries } from "./pagePlugins";
import { webManifest } from "./webManifest";

describe("web manifest", () => {
  it("has exactly the installable app's fields", () => {
    expect(webManifest()).toEqual({
      name: "Quavel",
      short_name: "Quavel",
      description: "Financial Instincts — personal finance tracker",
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
    });
  });
});

describe("offline worker's file list", () => {
  const files = new Map<string, string | Uint8Array>([
    ["index.html", "<html>one</html>"],
    ["assets/index-AbC123xy.js", "code"],
    ["assets/index-ZZ99aa00.css", "css"],
    ["logo.png", new Uint8Array([1, 2, 3])],
    ["sw.js", "the worker itself"],
  ]);

  it("lists every file but the worker, hashed names without a revision", () => {
    const entries = precacheEntries(files, "assets");
    expect(entries.map((e) => e.url)).toEqual([
      "/assets/index-AbC123xy.js",
      "/assets/index-ZZ99aa00.css",
      "/index.html",
      "/logo.png",
    ]);
    expect(entries.filter((e) => e.url.startsWith("/assets/")).every((e) => e.revision === null)).toBe(true);
    expect(entries.find((e) => e.url === "/index.html")?.revision).toMatch(/^[0-9a-f]{16}$/);
  });

  it("gives a file a new revision when its content changes", () => {
    const before = precacheEntries(files, "assets").find((e) => e.url === "/index.html")?.revision;
    const changed = new Map(files).set("index.html", "<html>two</html>");
    const after = precacheEntries(changed, "assets").find((e) => e.url === "/index.html")?.revision;
    expect(after).not.toBe(before);
  });
});
