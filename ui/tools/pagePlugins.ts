// Build steps of the page beyond bundling: the web manifest and the offline
// worker with the list of files it keeps.
import { createHash } from "node:crypto";
import { readdirSync, readFileSync, statSync } from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";
import type { Plugin } from "vite";
import { webManifest } from "./webManifest";

const here = path.dirname(fileURLToPath(import.meta.url));
const MANIFEST_FILE = "manifest.webmanifest";
const WORKER_FILE = "sw.js";

export function webManifestPlugin(): Plugin {
  const text = `${JSON.stringify(webManifest(), null, 2)}\n`;
  return {
    name: "quavel-web-manifest",
    configureServer(server) {
      server.middlewares.use(`/${MANIFEST_FILE}`, (_request, response) => {
        response.setHeader("Content-Type", "application/manifest+json");
        response.end(text);
      });
    },
    generateBundle() {
      this.emitFile({ type: "asset", fileName: MANIFEST_FILE, source: text });
    },
  };
}

export interface PrecacheEntry {
  url: string;
  // Content revision; null for files whose names carry their content hash.
  revision: string | null;
}

function digest(content: string | Uint8Array): string {
  return createHash("sha256").update(content).digest("hex").slice(0, 16);
}

function filesUnder(dir: string, base = dir): string[] {
  return readdirSync(dir).flatMap((name) => {
    const full = path.join(dir, name);
    return statSync(full).isDirectory() ? filesUnder(full, base) : [path.relative(base, full).split(path.sep).join("/")];
  });
}

export function precacheEntries(files: Map<string, string | Uint8Array>, hashedDir: string): PrecacheEntry[] {
  return [...files.entries()]
    .filter(([fileName]) => fileName !== WORKER_FILE)
    .map(([fileName, content]) => ({
      url: `/${fileName}`,
      revision: fileName.startsWith(`${hashedDir}/`) ? null : digest(content),
    }))
    .sort((a, b) => a.url.localeCompare(b.url));
}

export function serviceWorkerPlugin(): Plugin {
  let publicDir = "";
  let assetsDir = "assets";
  return {
    name: "quavel-service-worker",
    apply: "build",
    enforce: "post",
    configResolved(config) {
      publicDir = config.publicDir;
      assetsDir = config.build.assetsDir;
    },
    generateBundle(_options, bundle) {
      const files = new Map<string, string | Uint8Array>();
      if (publicDir) {
        for (const name of filesUnder(publicDir)) files.set(name, readFileSync(path.join(publicDir, name)));
      }
      for (const item of Object.values(bundle)) {
        files.set(item.fileName, item.type === "chunk" ? item.code : item.source);
      }
      if (!files.has("index.html")) this.error("the page shell is missing from the build");
      const entries = precacheEntries(files, assetsDir);
      const version = digest(JSON.stringify(entries));
      const source = readFileSync(path.join(here, "sw.template.js"), "utf8")
        .replace("__QUAVEL_PRECACHE__", JSON.stringify(entries))
        .replace("__QUAVEL_CACHE_VERSION__", JSON.stringify(version));
      this.emitFile({ type: "asset", fileName: WORKER_FILE, source });
    },
  };
}
